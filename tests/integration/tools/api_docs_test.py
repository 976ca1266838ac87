#!/usr/bin/python3
"""scripts/api-docs: the reference names every class and member the scripts see,
with words, Lua types and editor definitions.

    api_docs_test.py SOURCE_DIR
"""
import os
import re
import shutil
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
        target = os.path.join(cls.work.name, "docs")
        cls.result = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "api-docs"), target],
                                    capture_output=True, text=True, timeout=60)
        with open(os.path.join(target, "api.md"), encoding="utf-8") as f:
            cls.text = f.read()
        with open(os.path.join(target, "qev.lua"), encoding="utf-8") as f:
            cls.lua = f.read()
        with open(os.path.join(target, "api.html"), encoding="utf-8") as f:
            cls.html = f.read()
        cls.headings = set(re.findall(r"^### (\w+)", cls.text, flags=re.M))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_it_says_what_it_wrote(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertRegex(self.result.stdout, r"^api-docs: wrote .*api\.md, api\.html and qev\.lua "
                                             r"\(\d+ classes, \d+ members\)")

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
            ("a constant where scripts find it", "- `CGameUtility.mbbtnYesNo` = 2"),
            ("a #define constant with its value", "- `CZSprite.sstGray` = 1"),
            ("an outside function by its script name, Lua types",
             "`CGameUtility:random(a: number, b: number) → number`"),
            ("the state argument left out", "CGameUtility:myUTF8_to_UNICODE(out: userdata"),
            ("an instance method", "`CZBattleFog:setTile(kind: number, point: Point)`"),
            ("a field", "- `m_major`: number"),
            ("the base class", "inherits [`AtlasNode`]"),
            ("a handler with its arguments",
             "handler: fun(event: string, code: number, total: number, received: number)"),
            ("nil on failure", "CZSprite:create(file: string) → CZSprite|nil"),
            ("a plain function with a dot", "`AppUniqueID.ccc4Fromcolorref(value: number)"),
        ]
        for what, expected in cases:
            with self.subTest(what):
                self.assertIn(expected, self.text)
        for hidden in ("lua_State", "tolua_outside", "#define", "const char*", "std::string",
                       "table handler", "~CZSprite", "CZScale9Sprite:visit", "CZScale9Sprite:init("):
            with self.subTest(hidden=hidden):
                self.assertNotIn(hidden, self.text)

    def test_the_pages_around_the_api_are_there(self):
        for words in ('"began"', '"cancelled"', "luaScript/enterbackground.lua",
                      'require("luaScript.util")', "cjson.decode", "setTileSpritePos",
                      "Row 0 is the bottom row", "setPayCheckScriptHandler"):
            with self.subTest(words):
                self.assertIn(words, self.text)

    def test_html_is_one_searchable_page_with_anchors(self):
        self.assertIn('id="CZSprite-setGrayed"', self.html)
        self.assertIn('<input id="filter"', self.html)
        self.assertIn('<section class="entry" data-name="CZBattleFog">', self.html)

    def test_luals_definitions_give_every_overload_its_parameter_count(self):
        self.assertTrue(self.lua.startswith("---@meta"))
        cases = [
            ("CZSprite", "create", 2, [1, 0]),
            ("CGameUtility", "MessageBox", 5, [3, 2]),
            ("CHttpNetWork", "Get", 3, []),
            ("CZBattleFog", "setTileRange", 4, []),
            ("Node", "addChild", 3, [2, 1]),
        ]
        for cls, name, count, overloads in cases:
            with self.subTest(member=cls + "." + name):
                match = re.search(r"((?:---[^\n]*\n)+)function %s:%s\(([^)]*)\) end" %
                                  (cls, name), self.lua)
                self.assertIsNotNone(match)
                params = [p for p in match.group(2).split(",") if p.strip()]
                self.assertEqual(len(params), count)
                found = [len([p for p in o.split(",") if p.strip()])
                         for o in re.findall(r"---@overload fun\(([^)]*)\)", match.group(1))]
                self.assertEqual(found, overloads)
        self.assertIn("---@class CZSprite : Sprite", self.lua)
        self.assertIn("---@param handler fun(succeeded: boolean, tag: number", self.lua)


    def test_luals_definitions_load_and_define_every_function_of_the_reference(self):
        luajit = shutil.which("luajit")
        self.assertIsNotNone(luajit, "luajit is missing: scripts/setup installs it")
        path = os.path.join(self.work.name, "docs", "qev.lua")
        parsed = subprocess.run([luajit, "-bl", path], capture_output=True, text=True, timeout=60)
        self.assertEqual(parsed.returncode, 0, parsed.stderr)
        anchors = [(cls, name) for cls, name in
                   re.findall(r'<a id="([A-Za-z_]\w*)-(\w+)"></a>', self.text)
                   if cls in self.headings]
        self.assertGreater(len(anchors), 500)
        missing = [cls + "." + name for cls, name in anchors
                   if not re.search(r'^(function %s[:.]%s\(|%s\["%s"\] = function\()' %
                                    (cls, name, cls, name), self.lua, flags=re.M)]
        self.assertEqual(missing, [])


class MissingWordsTest(unittest.TestCase):
    """A bound member without words, or words for nothing bound, fail the check."""

    def setUp(self):
        self.fresh()

    def fresh(self):
        self.work = tempfile.TemporaryDirectory(prefix="qev-api-docs-words-")
        for folder in ("game", "engine", "libCore", "app", "stores", "scripts"):
            shutil.copytree(os.path.join(SOURCE_DIR, folder), os.path.join(self.work.name, folder),
                            ignore=shutil.ignore_patterns("build"))

    def tearDown(self):
        self.work.cleanup()

    def check(self):
        return subprocess.run([os.path.join(self.work.name, "scripts", "api-docs"), "--check"],
                              capture_output=True, text=True, timeout=60)

    def edit(self, relative, old, new):
        path = os.path.join(self.work.name, relative)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))

    def test_the_tree_as_it_is_passes(self):
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_each_kind_of_gap_fails_naming_the_file(self):
        cases = [
            ("a method without words", "libCore/classes/nodes/CZSprite.doc", "## setGrayed\n",
             "## setGrayedRenamed\n", "CZSprite.setGrayed has no words"),
            ("a newly bound member", "libCore/classes/nodes/CZBattleFog.pkg",
             "    void setTile(", "    void setFog(int kind);\n    void setTile(",
             "CZBattleFog.setFog has no words"),
            ("a handler without its arguments", "stores/SDKXYServ.doc",
             "@param handler fun(ok: boolean, userId", "@param handler function(ok: boolean, userId",
             "say what the handler receives"),
        ]
        for what, relative, old, new, message in cases:
            with self.subTest(what):
                self.work.cleanup()
                self.fresh()
                self.edit(relative, old, new)
                result = self.check()
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertIn(relative.replace(".pkg", ".doc"), result.stderr)


if __name__ == "__main__":
    unittest.main()
