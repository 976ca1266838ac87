#!/usr/bin/python3
"""qevpack built for one processor writes archives and update packages byte for
byte as qevpack built for another does, and each reads what the other wrote.

    cross_tool_test.py HOST_QEVPACK QEVPACK [ARGS...]

HOST_QEVPACK is the host build's tool; QEVPACK [ARGS...] runs this build's,
under its emulator. With no host tool the test is skipped (exit status 77).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SKIPPED = 77

HOST = sys.argv[1]
TARGET = sys.argv[2:]
del sys.argv[1:]


def pattern(size, seed):
    return bytes((i * 131 + seed * 7 + (i >> 8)) & 0xFF for i in range(size))


# The archives: names sorted as bytes differ from names sorted as signed chars,
# an empty entry, every byte value, sizes around the transform's block size.
OLD_ENTRIES = {
    "luaScript/main.lua": b"print('old')\n",
    "config/platform.json": b'{"id": "x"}\n',
    "empty.txt": b"",
    "bytes.bin": bytes(range(256)) * 3 + bytes(range(255, -1, -1)),
    "donn\u00e9es/\u00e9t\u00e9.txt": "\u00e9t\u00e9\n".encode(),
    "\u03a9/\u03c9.dat": pattern(4099, 1),
    "a/b/c/deep.txt": pattern(17, 2),
    "zz.txt": pattern(15, 3),
}
NEW_ENTRIES = dict(OLD_ENTRIES)
NEW_ENTRIES["luaScript/main.lua"] = b"print('new')\n"
NEW_ENTRIES["\u03a9/\u03c9.dat"] = pattern(4099, 1)[:4000] + b"\xff" + pattern(4099, 1)[4001:]
NEW_ENTRIES["\u65b0\u3057\u3044/\u30d5\u30a1\u30a4\u30eb.lua"] = pattern(33, 4)
NEW_ENTRIES["empty2"] = b""
del NEW_ENTRIES["zz.txt"]

# The files beside the archive.
OLD_PLAIN = {
    "img/hero.png": pattern(1000, 5),
    "sounds/\u00e9.ogg": pattern(33, 6),
    "gone/old.txt": b"x",
    "keep.bin": bytes(range(128, 256)),
}
NEW_PLAIN = {
    "img/hero.png": pattern(1001, 7),
    "sounds/\u00e9.ogg": pattern(33, 6),
    "nouveau/\u00fc.bin": bytes(range(255, 127, -1)),
    "empty.plain": b"",
    "keep.bin": bytes(range(128, 256)),
}
# What the package must say, worked out by hand from the trees above.
EXPECTED_INDEX = {
    ("modified", "archive", "file", "luaScript/main.lua"),
    ("modified", "archive", "file", "\u03a9/\u03c9.dat"),
    ("added", "archive", "file", "\u65b0\u3057\u3044/\u30d5\u30a1\u30a4\u30eb.lua"),
    ("added", "archive", "file", "empty2"),
    ("deleted", "archive", "file", "zz.txt"),
    ("modified", "plain", "file", "img/hero.png"),
    ("added", "plain", "folder", "nouveau"),
    ("added", "plain", "file", "nouveau/\u00fc.bin"),
    ("added", "plain", "file", "empty.plain"),
    ("deleted", "plain", "folder", "gone"),
}


def write_tree(root, files):
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def read_tree(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files


def read(path):
    with open(path, "rb") as f:
        return f.read()


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "first difference at byte %d: %#04x against %#04x" % (i, x, y)
    return "sizes %d and %d" % (len(a), len(b))


class Tool:
    def __init__(self, name, command):
        self.name = name
        self.command = command

    def run(self, *args):
        result = subprocess.run(self.command + list(args), capture_output=True)
        if result.returncode != 0:
            raise AssertionError("%s qevpack %s: exit %d: %s" % (
                self.name, " ".join(args), result.returncode,
                result.stderr.decode(errors="replace")))
        return result.stdout.decode()


class CrossToolTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="qev-cross-")
        cls.tools = [Tool("target", TARGET), Tool("host", [HOST])]
        write_tree(cls.path("src", "old"), OLD_ENTRIES)
        write_tree(cls.path("src", "new"), NEW_ENTRIES)
        for tool in cls.tools:
            for version, entries, plain in (("1.0.0.0", "old", OLD_PLAIN),
                                            ("1.0.0.1", "new", NEW_PLAIN)):
                release = cls.path(tool.name, entries)
                write_tree(release, plain)
                with open(os.path.join(release, "version.txt"), "w") as f:
                    f.write(version)
                tool.run("create", os.path.join(release, "rvqapzd.bat"), cls.path("src", entries))
            tool.run("diff", cls.path(tool.name, "old"), cls.path(tool.name, "new"),
                     "--version", "1.0.0.1", "--out", cls.path(tool.name, "package"))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    @classmethod
    def path(cls, *parts):
        return os.path.join(cls.work.name, *parts)

    def written(self, tool, *parts):
        return self.path(tool.name, *parts)

    def assertSameBytes(self, *parts):
        target, host = (read(self.written(tool, *parts)) for tool in self.tools)
        self.assertTrue(target == host, "%s: %s" % ("/".join(parts), first_difference(target, host)))

    def pairs(self):
        # (writer, reader): each tool reads what the other wrote.
        return [(self.tools[0], self.tools[1]), (self.tools[1], self.tools[0])]

    def test_archives_are_the_same_bytes(self):
        self.assertSameBytes("old", "rvqapzd.bat")
        self.assertSameBytes("new", "rvqapzd.bat")

    def test_packages_are_the_same_bytes(self):
        self.assertSameBytes("package")

    def test_each_tool_lists_the_others_archives(self):
        for writer, reader in self.pairs():
            for release, entries in (("old", OLD_ENTRIES), ("new", NEW_ENTRIES)):
                archive = self.written(writer, release, "rvqapzd.bat")
                listed = reader.run("list", archive)
                self.assertEqual(listed, writer.run("list", archive))
                self.assertEqual(sorted(listed.splitlines()),
                                 sorted("%d %s" % (len(data), name)
                                        for name, data in entries.items()),
                                 "%s lists %s's %s archive" % (reader.name, writer.name, release))

    def test_each_tool_extracts_the_others_archives(self):
        for writer, reader in self.pairs():
            for release, entries in (("old", OLD_ENTRIES), ("new", NEW_ENTRIES)):
                out = self.path("extracted", reader.name, writer.name, release)
                reader.run("extract", self.written(writer, release, "rvqapzd.bat"), out)
                self.assertEqual(read_tree(out), entries,
                                 "%s extracts %s's %s archive" % (reader.name, writer.name, release))
                shutil.rmtree(out)

    def test_each_tool_indexes_the_others_packages(self):
        for writer, reader in self.pairs():
            package = self.written(writer, "package")
            for options in ([], ["--numeric"]):
                self.assertEqual(reader.run("index", package, *options),
                                 writer.run("index", package, *options))
            self.assertEqual(reader.run("list", package), writer.run("list", package))
            index = {tuple(line.split(None, 3)) for line in reader.run("index", package).splitlines()}
            self.assertEqual(index, EXPECTED_INDEX,
                             "%s indexes %s's package" % (reader.name, writer.name))


if __name__ == "__main__":
    if not HOST or not os.access(HOST, os.X_OK):
        print("cross_tool_test: skipped: no qevpack of the host build to compare with (%s)" %
              ("QEV_HOST_QEVPACK is not set" if not HOST else HOST + " is not an executable"))
        sys.exit(SKIPPED)
    unittest.main()
