#!/usr/bin/python3
"""scripts/api-docs: the reference names every class the scripts see.

    api_docs_test.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = sys.argv[1]
del sys.argv[1]


class ApiDocsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="qev-api-docs-")
        target = os.path.join(cls.work.name, "docs", "api.md")
        cls.result = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "api-docs"), target],
                                    capture_output=True, text=True, timeout=60)
        with open(target, encoding="utf-8") as f:
            cls.text = f.read()
        cls.headings = set(re.findall(r"^### (\w+)", cls.text, flags=re.M))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_it_says_what_it_wrote(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertRegex(self.result.stdout, r"^api-docs: wrote .*api\.md \(\d+ classes")

    def test_every_class_of_the_game_api_list_has_a_section(self):
        listed = []
        with open(os.path.join(SOURCE_DIR, "game/gameapi.list")) as f:
            for line in f:
                words = line.split("#", 1)[0].split()
                if words[:1] == ["class"]:
                    listed.append(words[1])
        self.assertGreater(len(listed), 20)
        self.assertEqual([name for name in listed if name not in self.headings], [])

    def test_the_engine_types_scripts_build_scenes_with_have_sections(self):
        for name in ("Node", "Scene", "Layer", "Sprite", "LabelTTF", "Director", "Sequence",
                     "RepeatForever", "Touch"):
            self.assertIn(name, self.headings)

    def test_members_read_as_scripts_call_them(self):
        cases = [
            ("a constant with its value", "- `CGameUtility.mbbtnYesNo` = 2"),
            ("an outside function by its script name", "- static `double random(double a, double b)`"),
            ("the state argument left out", "myUTF8_to_UNICODE(wchar_t* out"),
            ("an instance method", "- `void setTile(int kind, Point point)`"),
            ("a field", "- `int m_major`"),
            ("the base class", "inherits `AtlasNode`"),
        ]
        for what, expected in cases:
            with self.subTest(what):
                self.assertIn(expected, self.text)
        self.assertNotIn("lua_State", self.text)
        self.assertNotIn("tolua_outside", self.text)


if __name__ == "__main__":
    unittest.main()
