#!/usr/bin/env python3
"""scripts/check-layers over small source trees, one table of cases.

Every case starts from a clean tree (CLEAN: engine areas base, nodes, script,
actions, script/bindings; libCore areas util, storage, update; a top room;
includes that run downwards, one beside its includer) and adds or replaces
files; the expected findings are (file:line, rule) pairs.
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

CORE_AREAS = """set(QEV_CORE_AREAS
    util
    storage  # archives
    update)
"""

CLEAN = {
    "engine/CMakeLists.txt": AREAS,
    "libCore/classes/CMakeLists.txt": CORE_AREAS,
    "libCore/classes/storage/FilePacker.h": '#pragma once\n#include "util/CZLogger.h"\n',
    "libCore/classes/update/CZVersion.h": '#pragma once\n#include "../storage/FilePacker.h"\n',
    "libCore/classes/update/CZVersion.cpp": '#include "CZVersion.h"\n#include "util/CZLogger.h"\n',
    "app/CMakeLists.txt": "add_library(qev_app STATIC MutualJava.cpp)  # linked into qevgame\n",
    "game/CMakeLists.txt": "add_library(qevgame SHARED qevgame.cpp)\n",
    "game/GameApi.h": '#pragma once\n#include "app/MutualJava.h"\n',
    "tools/qevrun/main.cpp": '#include "game/GameApi.h"\n',
    "tests/unit/game/ApiTest.cpp": '#include "game/GameApi.h"\n',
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
    ("the engine including the host fails",
     {"engine/nodes/Node.cpp": '#include "app/MutualJava.h"\n'},
     [("engine/nodes/Node.cpp:1", "engine-above")], 1),
    ("a lower libCore area including a higher one by its short path fails",
     {"libCore/classes/util/CZLogger.cpp": '#include "util/CZLogger.h"\n#include "update/CZVersion.h"\n'},
     [("libCore/classes/util/CZLogger.cpp:2", "core-order")], 1),
    ("a lower libCore area including a higher one by its full or relative path fails",
     {"libCore/classes/storage/FilePacker.cpp":
      '#include "libCore/classes/update/CZVersion.h"\n#include "../update/CZVersion.h"\n'},
     [("libCore/classes/storage/FilePacker.cpp:1", "core-order"),
      ("libCore/classes/storage/FilePacker.cpp:2", "core-order")], 1),
    ("a folder of libCore outside the list is no area and is not ordered",
     {"libCore/classes/extra/Helper.h": '#pragma once\n#include "update/CZVersion.h"\n'}, [], 0),
    ("headers of one area that include each other are a circle, reported once",
     {"libCore/classes/update/A.h": '#pragma once\n#include "update/B.h"\n',
      "libCore/classes/update/B.h": '#pragma once\n#include "C.h"\n',
      "libCore/classes/update/C.h": '#pragma once\n\n#include "update/A.h"\n'},
     [("libCore/classes/update/A.h:2", "core-circle")], 1),
    ("a header that includes itself is a circle",
     {"libCore/classes/util/Self.h": '#pragma once\n#include "util/Self.h"\n'},
     [("libCore/classes/util/Self.h:2", "core-circle")], 1),
    ("a circle across areas is reported beside the include that runs up",
     {"libCore/classes/util/CZLogger.h": '#pragma once\n#include "storage/FilePacker.h"\n'},
     [("libCore/classes/util/CZLogger.h:2", "core-order"),
      ("libCore/classes/storage/FilePacker.h:2", "core-circle")], 1),
    ("the app, a store, libCore or the engine including the top room fails",
     {"app/GameApplication.cpp": '#include "game/GameApi.h"\n',
      "stores/SDK91Serv.cpp": '#include "../game/GameApi.h"\n',
      "libCore/classes/script/CZLuaEngine.cpp": '#include "game/GameApi.h"\n',
      "engine/script/Stack.cpp": '#include "game/GameApi.h"\n'},
     [("app/GameApplication.cpp:1", "top-room"), ("stores/SDK91Serv.cpp:1", "top-room"),
      ("libCore/classes/script/CZLuaEngine.cpp:1", "libcore-above"),
      ("libCore/classes/script/CZLuaEngine.cpp:1", "top-room"),
      ("engine/script/Stack.cpp:1", "engine-above"), ("engine/script/Stack.cpp:1", "top-room")],
     1),
    ("a CMake list below the top room naming its targets fails, not in a comment",
     {"stores/CMakeLists.txt": "target_link_libraries(qevgame PRIVATE qev_stores)\n",
      "libCore/classes/script/CMakeLists.txt":
      "# the game API is generated in game/\nadd_library(qev_gameapi STATIC api.cpp)\n"},
     [("stores/CMakeLists.txt:1", "top-room"),
      ("libCore/classes/script/CMakeLists.txt:2", "top-room")], 1),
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

    def test_a_missing_core_list_is_a_usage_error_that_names_it(self):
        result = self.run_on({"libCore/classes/CMakeLists.txt": "add_subdirectory(util)\n"})
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertIn("QEV_CORE_AREAS", result.stderr)
        self.assertIn("libCore/classes/CMakeLists.txt", result.stderr)

    def test_a_finding_names_the_areas_and_the_list(self):
        result = self.run_on({"engine/base/Ref.cpp": '#include "engine/nodes/Node.h"\n'})
        self.assertIn('area "base" includes "engine/nodes/Node.h" of area "nodes"', result.stdout)
        self.assertIn("engine/CMakeLists.txt", result.stdout)

    def test_a_core_finding_names_the_areas_and_the_list(self):
        result = self.run_on({"libCore/classes/storage/Md5.cpp": '#include "update/CZVersion.h"\n'})
        self.assertIn('area "storage" includes "update/CZVersion.h" of area "update"', result.stdout)
        self.assertIn("libCore/classes/CMakeLists.txt", result.stdout)

    def test_a_circle_is_named_file_by_file(self):
        result = self.run_on({
            "libCore/classes/update/A.h": '#include "update/B.h"\n',
            "libCore/classes/update/B.h": '#include "update/A.h"\n'})
        self.assertIn("libCore/classes/update/A.h -> libCore/classes/update/B.h -> "
                      "libCore/classes/update/A.h", result.stdout)


if __name__ == "__main__":
    unittest.main()
