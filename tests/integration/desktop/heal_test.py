#!/usr/bin/python3
"""A document copy that breaks the game heals: qevdesktop launched again and
again on one writable folder, against the demo's update server on 127.0.0.1
(a folder whose content a test swaps between launches).

    heal_test.py QEVDESKTOP QEVPACK SOURCE_DIR
"""
import functools
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

QEVDESKTOP, QEVPACK, SOURCE_DIR = sys.argv[1:4]
del sys.argv[1:4]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from static_server import free_port, serve_folder  # noqa: E402
import document_copy  # noqa: E402
from document_copy import plain_files, run_qevpack  # noqa: E402

STATE = "startstate.txt"
# A script error in every frame once the game's scene runs.
FAILS_IN_ITS_FIRST_FRAMES = """
Director:getInstance():getScheduler():scheduleScriptFunc(function()
    error("the release fails in its first frames")
end, 0, false)
"""


qevpack = functools.partial(run_qevpack, QEVPACK)
archive_entries = functools.partial(document_copy.archive_entries, QEVPACK)


class HealTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="qev-heal-")
        port = free_port()
        subprocess.run(["/usr/bin/python3", os.path.join(SOURCE_DIR, "demo/tools/make_releases.py"),
                        cls.work.name, "127.0.0.1:%d" % port, QEVPACK], check=True,
                       stdout=subprocess.DEVNULL)
        cls.servers = os.path.join(cls.work.name, "servers")
        os.makedirs(cls.servers)
        shutil.copytree(os.path.join(cls.work.name, "server"), os.path.join(cls.servers, "good"))
        cls.publish("up-to-1", ["1.0.0.0", "1.0.0.1"])
        # Hostile releases of 1.0.0.2 that the server lists with their true MD5.
        cls.hostile("deletes-main", lambda tree: qevpack("rm", os.path.join(tree, "rvqapzd.bat"),
                                                          "luaScript/main.lua"))
        cls.hostile("fails-in-its-first-frames", cls.append_to_main)
        cls.live = os.path.join(cls.work.name, "live")
        cls.server = serve_folder(cls.live, port)

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.work.cleanup()

    @classmethod
    def release(cls, version):
        return os.path.join(cls.work.name, "releases", version)

    @classmethod
    def publish(cls, name, versions, trees=None):
        trees = trees or [cls.release(v) for v in versions]
        qevpack("release", "--out", os.path.join(cls.servers, name, "qevdemo"), *trees)

    @classmethod
    def hostile(cls, name, damage):
        tree = os.path.join(cls.work.name, "hostile-" + name)
        shutil.copytree(cls.release("1.0.0.2"), tree)
        damage(tree)
        cls.publish(name, None, [cls.release("1.0.0.0"), cls.release("1.0.0.1"), tree])

    @classmethod
    def append_to_main(cls, tree):
        archive = os.path.join(tree, "rvqapzd.bat")
        script = os.path.join(cls.work.name, "hostile-main.lua")
        with open(script, "wb") as f:
            f.write(qevpack("cat", archive, "luaScript/main.lua") +
                    FAILS_IN_ITS_FIRST_FRAMES.encode())
        qevpack("add", archive, "luaScript/main.lua", script)

    served = 0

    def serve(self, name):
        shutil.rmtree(self.live, ignore_errors=True)
        shutil.copytree(os.path.join(self.servers, name), self.live)
        # Each swap newer than the last by the clock a kept manifest's
        # If-Modified-Since is checked against, however fast the swaps come.
        HealTest.served += 1
        stamp = 1_700_000_000 + 100 * HealTest.served
        for folder, _, names in os.walk(self.live):
            for file in names:
                os.utime(os.path.join(folder, file), (stamp, stamp))

    # Frames are counted, not timed: enough for the flow on a busy machine.
    def launch(self, writable, frames=1200):
        result = subprocess.run(
            [QEVDESKTOP, "--assets", self.release("1.0.0.0"), "--writable", writable,
             "--answers", "yes", "--frames", str(frames)],
            capture_output=True, text=True, timeout=240)
        with open(os.path.join(writable, "logs", "autoupgrade.log"), errors="replace") as f:
            log = f.read()
        return result, log

    def writable(self):
        return tempfile.mkdtemp(dir=self.work.name, prefix="writable-")

    def read(self, path):
        with open(path) as f:
            return f.read()

    def assert_started(self, result, writable, version):
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
        self.assertEqual(self.read(os.path.join(writable, "demo_mark.txt")), version + "\n")
        self.assertIn("update: finished, game started", result.stdout)
        self.assertFalse(os.path.exists(os.path.join(writable, STATE)),
                         "a start that worked leaves no state behind")

    def assert_failed(self, result, writable, reason):
        self.assertNotEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn(reason, result.stdout + result.stderr)
        self.assertIn("state failed", self.read(os.path.join(writable, STATE)))

    def assert_document_is_release(self, writable, version):
        document = os.path.join(writable, "qevdemo")
        self.assertEqual(archive_entries(os.path.join(document, "rvqapzd.bat")),
                         archive_entries(os.path.join(self.release(version), "rvqapzd.bat")))
        self.assertEqual(plain_files(document), plain_files(self.release(version)))
        self.assertEqual(self.read(os.path.join(document, "version.txt")), version)

    # Guards against damage the loader can still read, which failed the game on
    # every launch after it.
    def test_a_document_copy_that_fails_the_game_is_rebuilt_on_the_next_launch(self):
        def cut_hero(document):
            with open(os.path.join(document, "img/game/hero.png"), "r+b") as f:
                f.truncate(10)

        def scramble_main(document):
            archive = os.path.join(document, "rvqapzd.bat")
            script = qevpack("cat", archive, "luaScript/main.lua")
            scrambled = os.path.join(document, "..", "scrambled.lua")
            with open(scrambled, "wb") as f:
                f.write(bytes(b ^ 0x3f for b in script))
            qevpack("add", archive, "luaScript/main.lua", scrambled)

        cases = [("hero.png cut to 10 bytes", cut_hero, "main.lua:34: attempt to index local 'hero'"),
                 ("main.lua scrambled in an intact archive", scramble_main, "luaScript/main.lua:")]
        self.serve("good")
        for name, damage, reason in cases:
            with self.subTest(damage=name):
                writable = self.writable()
                result, _ = self.launch(writable)
                self.assert_started(result, writable, "1.0.0.2")
                damage(os.path.join(writable, "qevdemo"))

                result, _ = self.launch(writable, frames=300)
                self.assert_failed(result, writable, reason)

                result, log = self.launch(writable)
                self.assertIn("the last start of 1.0.0.2 failed: ", log)
                self.assertIn("; resetting the document copy", log)
                self.assertIn("upgrade need reset document version", log)
                self.assert_started(result, writable, "1.0.0.2")
                self.assert_document_is_release(writable, "1.0.0.2")

    def test_the_game_recovers_from_hostile_packages_once_the_good_server_returns(self):
        cases = [("deletes-main", "luaScript/main.lua: not in the main archive"),
                 ("fails-in-its-first-frames", "the release fails in its first frames")]
        for hostile, reason in cases:
            with self.subTest(hostile=hostile):
                writable = self.writable()
                self.serve("up-to-1")
                result, _ = self.launch(writable)
                self.assert_started(result, writable, "1.0.0.1")

                self.serve(hostile)
                result, _ = self.launch(writable)
                self.assert_failed(result, writable, reason)

                self.serve("good")
                result, log = self.launch(writable)
                self.assertIn("; resetting the document copy", log)
                self.assert_started(result, writable, "1.0.0.2")
                self.assert_document_is_release(writable, "1.0.0.2")

    def test_a_failure_on_a_freshly_rebuilt_copy_is_not_rebuilt_again(self):
        writable = self.writable()
        self.serve("fails-in-its-first-frames")
        result, log = self.launch(writable)
        self.assertIn("upgrade need reset document version", log)
        self.assert_failed(result, writable, "the release fails in its first frames")
        for launch in (2, 3):
            result, log = self.launch(writable, frames=300)
            self.assertIn("failed on a freshly rebuilt document copy", log, "launch %d" % launch)
            self.assertNotIn("upgrade need reset document version", log, "launch %d" % launch)
            self.assert_failed(result, writable, "the release fails in its first frames")

    def test_a_start_that_did_not_finish_is_not_counted_as_a_failure(self):
        writable = self.writable()
        self.serve("good")
        result, _ = self.launch(writable)
        self.assert_started(result, writable, "1.0.0.2")
        # As a kill during the start leaves it.
        with open(os.path.join(writable, STATE), "w") as f:
            f.write("state pending\nversion 1.0.0.2\nfresh 0\n")
        result, log = self.launch(writable, frames=300)
        self.assertIn("not counted as a failure", log)
        self.assertNotIn("upgrade need reset document version", log)
        self.assert_started(result, writable, "1.0.0.2")


if __name__ == "__main__":
    unittest.main()
