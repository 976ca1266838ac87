#!/usr/bin/env python3
"""scripts/check-layers over small source trees, one table of cases.

Every case starts from a clean tree (CLEAN: areas base, nodes, script, actions,
script/bindings; includes that run downwards, one beside its includer) and adds
or replaces files; the expected findings are (file:line, rule) pairs.
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts", "check-layers")

AREAS = """# comment lines and comments inside the list are not areas
set(QEV_ENGINE_AREAS
    base
    nodes  # the node tree
    script
    actions
    script/bindings)
"""

CLEAN = {
    "engine/CMakeLists.txt": AREAS,
    "engine/base/Ref.h": "#pragma once\n",
    "engine/nodes/Node.h": '#pragma once\n#include "engine/base/Ref.h"\n',
    "engine/actions/Action.h": '#pragma once\n#include "engine/nodes/Node.h"\n#include <vector>\n',
    "engine/actions/Action.cpp": '#include "Action.h"\n',
    "libCore/classes/util/CZLogger.h": "#pragma once\n",
    "libCore/classes/util/CZLogger.cpp": '#include "util/CZLogger.h"\n#include "engine/base/Ref.h"\n',
    "app/MutualJava.h": '#pragma once\n#include "util/CZLogger.h"\n',
    "stores/SDK91Serv.h": "#pragma once\n",
}

# (what it guards against, extra files, expected findings, expected status)
CASES = [
    ("a tree whose includes run one way passes", {}, [], 0),
    ("libCore including the host fails",
     {"libCore/classes/util/CGameUtility.cpp": '#include <string>\n\n#include "app/MutualJava.h"\n'},
     [("libCore/classes/util/CGameUtility.cpp:3", "libcore-above")], 1),
    ("libCore including a store fails, in a .pkg too",
     {"libCore/classes/script/pkg/SDK91Serv.pkg": '$#include "stores/SDK91Serv.h"\n'},
     [("libCore/classes/script/pkg/SDK91Serv.pkg:1", "libcore-above")], 1),
    ("the engine including libCore by its full path fails",
     {"engine/nodes/Label.cpp": '#include "libCore/classes/util/CZLogger.h"\n'},
     [("engine/nodes/Label.cpp:1", "engine-libcore")], 1),
    ("the engine including a libCore header by its short path fails",
     {"engine/base/Log.cpp": '#include "engine/base/Ref.h"\n#include "util/CZLogger.h"\n'},
     [("engine/base/Log.cpp:2", "engine-libcore")], 1),
    ("a lower area including a higher one fails",
     {"engine/nodes/Node.cpp": '#include "engine/nodes/Node.h"\n#include "engine/actions/Action.h"\n'},
     [("engine/nodes/Node.cpp:2", "engine-order")], 1),
    ("a relative include into a higher area fails",
     {"engine/base/Ref.cpp": '#include "../nodes/Node.h"\n'},
     [("engine/base/Ref.cpp:1", "engine-order")], 1),
    ("an area below the bindings including them fails, by the longest area path",
     {"engine/script/Stack.cpp": '#include "engine/script/bindings/Types.h"\n',
      "engine/script/bindings/Types.h": '#include "engine/actions/Action.h"\n'},
     [("engine/script/Stack.cpp:1", "engine-order")], 1),
    ("an area list that is missing is a usage error, not a pass",
     {"engine/CMakeLists.txt": "add_subdirectory(base)\n"}, [], 2),
]


class CheckLayersTest(unittest.TestCase):
    def run_on(self, extra):
        with tempfile.TemporaryDirectory() as root:
            for name, text in {**CLEAN, **extra}.items():
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            return subprocess.run([sys.executable, SCRIPT, "--root", root],
                                  capture_output=True, text=True, timeout=60)

    def test_cases(self):
        for guard, extra, expected, status in CASES:
            with self.subTest(guard):
                result = self.run_on(extra)
                found = []
                for line in result.stdout.splitlines():
                    place, rule = line.split(": ", 2)[:2]
                    found.append((place, rule))
                self.assertEqual(sorted(found), sorted(expected), result.stdout + result.stderr)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                if status == 2:
                    self.assertIn("QEV_ENGINE_AREAS", result.stderr)

    def test_a_finding_names_the_areas_and_the_list(self):
        result = self.run_on({"engine/base/Ref.cpp": '#include "engine/nodes/Node.h"\n'})
        self.assertIn('area "base" includes "engine/nodes/Node.h" of area "nodes"', result.stdout)
        self.assertIn("engine/CMakeLists.txt", result.stdout)


if __name__ == "__main__":
    unittest.main()
