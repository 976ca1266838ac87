#!/usr/bin/python3
"""A release that fails to start is rolled back where the game asks for it
("rollback": true in config/platform.json): qevdesktop launched again and again
on one writable folder against the demo's releases, served on 127.0.0.1 from a
folder that a test swaps between launches.

    rollback_test.py QEVDESKTOP QEVPACK SOURCE_DIR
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
KEPT = "previouscopy"
BAD = "badreleases.txt"
RAISES_AT_START = '\nerror("the release raises at start")\n'
EXITS_IN_ITS_FIRST_FRAMES = """
Director:getInstance():getScheduler():scheduleScriptFunc(function()
    os.exit(3)
end, 0, false)
"""
READY_THEN_FAILS = """
AutoUpdateServ:markGameStarted()
Director:getInstance():getScheduler():scheduleScriptFunc(function()
    error("an error once the game has started")
end, 0, false)
"""


qevpack = functools.partial(run_qevpack, QEVPACK)
archive_entries = functools.partial(document_copy.archive_entries, QEVPACK)


class RollbackTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="qev-rollback-")
        port = free_port()
        subprocess.run(["/usr/bin/python3", os.path.join(SOURCE_DIR, "demo/tools/make_releases.py"),
                        cls.work.name, "127.0.0.1:%d" % port, QEVPACK], check=True,
                       stdout=subprocess.DEVNULL)
        cls.servers = os.path.join(cls.work.name, "servers")
        os.makedirs(cls.servers)
        # The same releases, from a game that asks for rollback.
        for version in ("1.0.0.0", "1.0.0.1", "1.0.0.2"):
            cls.variant(cls.release(version), cls.tree("rb-" + version), rollback=True)
        cls.variant(cls.tree("rb-1.0.0.2"), cls.tree("rb-raises"), main=RAISES_AT_START)
        cls.variant(cls.tree("rb-1.0.0.2"), cls.tree("rb-exits"), main=EXITS_IN_ITS_FIRST_FRAMES)
        cls.variant(cls.tree("rb-1.0.0.2"), cls.tree("rb-ready"), main=READY_THEN_FAILS)
        cls.variant(cls.release("1.0.0.2"), cls.tree("exits"), main=EXITS_IN_ITS_FIRST_FRAMES)
        cls.variant(cls.tree("rb-1.0.0.2"), cls.tree("rb-1.0.0.3"), version="1.0.0.3")
        cls.variant(cls.tree("rb-1.0.0.3"), cls.tree("rb-raises-3"), main=RAISES_AT_START)
        base = ["rb-1.0.0.0", "rb-1.0.0.1"]
        cls.publish("up-to-1", base)
        for bad in ("raises", "exits", "ready"):
            cls.publish(bad, base + ["rb-" + bad])
            # The fixed release after it, on top of the bad one.
            cls.publish(bad + "-then-3", base + ["rb-" + bad, "rb-1.0.0.3"])
        # A good release, then a bad one on top of it.
        cls.publish("good-then-raises", base + ["rb-1.0.0.2", "rb-raises-3"])
        cls.publish("default-exits", [cls.release("1.0.0.0"), cls.release("1.0.0.1"),
                                      cls.tree("exits")])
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
    def tree(cls, name):
        return os.path.join(cls.work.name, "trees", name)

    @classmethod
    def variant(cls, source, target, rollback=False, main=None, version=None):
        shutil.copytree(source, target)
        archive = os.path.join(target, "rvqapzd.bat")

        def rewrite(entry, change):
            path = os.path.join(cls.work.name, "entry")
            with open(path, "wb") as f:
                f.write(change(qevpack("cat", archive, entry)))
            qevpack("add", archive, entry, path)

        if rollback:
            rewrite("config/platform.json",
                    lambda text: text.replace(b'"id": "qevdemo",', b'"id": "qevdemo", "rollback": true,'))
        if main:
            rewrite("luaScript/main.lua", lambda text: text + main.encode())
        if version:
            rewrite("luaScript/main.lua", lambda text: text.replace(
                b'local VERSION = "1.0.0.2"', ('local VERSION = "%s"' % version).encode()))
            with open(os.path.join(target, "version.txt"), "w") as f:
                f.write(version)

    @classmethod
    def publish(cls, name, trees):
        trees = [t if os.path.isabs(t) else cls.tree(t) for t in trees]
        qevpack("release", "--out", os.path.join(cls.servers, name, "qevdemo"), *trees)

    served = 0

    def serve(self, name):
        shutil.rmtree(self.live, ignore_errors=True)
        shutil.copytree(os.path.join(self.servers, name), self.live)
        # Each swap newer than the last by the clock a kept manifest's
        # If-Modified-Since is checked against, however fast the swaps come.
        RollbackTest.served += 1
        stamp = 1_700_000_000 + 100 * RollbackTest.served
        for folder, _, names in os.walk(self.live):
            for file in names:
                os.utime(os.path.join(folder, file), (stamp, stamp))

    # Frames are counted, not timed: enough for the flow on a busy machine.
    def launch(self, writable, assets=None, frames=1200):
        result = subprocess.run(
            [QEVDESKTOP, "--assets", assets or self.tree("rb-1.0.0.0"), "--writable", writable,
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
        self.assertIn("version: %s\n" % version, result.stdout)
        self.assertFalse(os.path.exists(os.path.join(writable, STATE)),
                         "a start that worked leaves no state behind")
        self.assertFalse(os.path.exists(os.path.join(writable, KEPT)),
                         "a release that started needs no way back")

    def assert_did_not_start(self, result, bad):
        self.assertNotEqual(result.returncode, 0, result.stdout[-3000:])
        if bad == "raises":
            self.assertIn("the release raises at start", result.stdout + result.stderr)
        else:
            self.assertEqual(result.returncode, 3, result.stdout[-3000:] + result.stderr[-3000:])

    def assert_document_is(self, writable, tree, version):
        document = os.path.join(writable, "qevdemo")
        self.assertEqual(archive_entries(os.path.join(document, "rvqapzd.bat")),
                         archive_entries(os.path.join(tree, "rvqapzd.bat")))
        self.assertEqual(plain_files(document), plain_files(tree))
        self.assertEqual(self.read(os.path.join(document, "version.txt")), version)

    def test_a_release_that_fails_to_start_twice_is_rolled_back_and_a_newer_one_applied(self):
        for bad in ("raises", "exits"):
            with self.subTest(release=bad):
                writable = self.writable()
                self.serve("up-to-1")
                result, _ = self.launch(writable)
                self.assert_started(result, writable, "1.0.0.1")

                self.serve(bad)
                result, log = self.launch(writable, frames=300)
                self.assertIn("rollback: the copy of 1.0.0.1 is kept", log)
                self.assert_did_not_start(result, bad)

                # The first failure rebuilds the copy (it may be damage), the second is
                # the release's.
                result, log = self.launch(writable, frames=300)
                self.assertIn("upgrade need reset document version", log)
                self.assertIn("rollback: the rebuilt copy goes back to the copy kept before", log)
                self.assert_did_not_start(result, bad)
                self.assertTrue(os.path.isdir(os.path.join(writable, KEPT)))

                result, log = self.launch(writable)
                self.assertIn("rollback: 1.0.0.2 failed to start 2 times", log)
                self.assertIn("rollback: 1.0.0.2 failed to start 2 times (", result.stdout)
                self.assertIn("rolled back to 1.0.0.1", result.stdout)
                self.assert_started(result, writable, "1.0.0.1")
                self.assert_document_is(writable, self.tree("rb-1.0.0.1"), "1.0.0.1")
                self.assertEqual(self.read(os.path.join(writable, BAD)), "1.0.0.2\n")

                # Still served: not applied again.
                result, log = self.launch(writable)
                self.assertIn("rollback: the server's 1.0.0.2 was rolled back here", log)
                self.assertNotIn("upgrade version", log)
                self.assert_started(result, writable, "1.0.0.1")

                self.serve(bad + "-then-3")
                result, log = self.launch(writable)
                self.assertIn("rollback: the copy of 1.0.0.1 is kept", log)
                self.assert_started(result, writable, "1.0.0.3")
                self.assert_document_is(writable, self.tree("rb-1.0.0.3"), "1.0.0.3")

    def test_past_a_rolled_back_release_the_update_stops_at_the_newest_good_one(self):
        writable = self.writable()
        self.serve("up-to-1")
        result, _ = self.launch(writable)
        self.assert_started(result, writable, "1.0.0.1")

        # 1.0.0.1 -> 1.0.0.2 (good) -> 1.0.0.3 (raises): the update goes to 1.0.0.3.
        self.serve("good-then-raises")
        for _ in (1, 2):
            result, log = self.launch(writable, frames=300)
            self.assertIn("upgrade version 1.0.0.3 end", log)
            self.assert_did_not_start(result, "raises")

        # Rolled back to the copy kept before the update, then the chain is applied
        # as far as 1.0.0.2 only, in the same launch.
        result, log = self.launch(writable)
        self.assertIn("rollback: 1.0.0.3 failed to start 2 times", log)
        self.assertIn("rollback: the server's 1.0.0.3 was rolled back here; updating 1.0.0.1 to "
                      "1.0.0.2", log)
        self.assertIn("upgrade version 1.0.0.2 end", log)
        self.assertNotIn("upgrade version 1.0.0.3", log)
        self.assertIn("rolled back to 1.0.0.1; then updating 1.0.0.1 to 1.0.0.2", result.stdout)
        self.assert_started(result, writable, "1.0.0.2")
        self.assert_document_is(writable, self.tree("rb-1.0.0.2"), "1.0.0.2")
        self.assertEqual(self.read(os.path.join(writable, BAD)), "1.0.0.3\n")

        # Nothing newer: it stays on 1.0.0.2 and applies nothing.
        result, log = self.launch(writable)
        self.assertIn("rollback: the server's 1.0.0.3 was rolled back here; staying on 1.0.0.2",
                      log)
        self.assertNotIn("upgrade version", log)
        self.assertIn("rollback: the server's 1.0.0.3 was rolled back here", result.stdout)
        self.assert_started(result, writable, "1.0.0.2")

    def test_a_release_that_fails_on_a_fresh_copy_goes_back_to_the_app_and_stays_away(self):
        writable = self.writable()
        self.serve("raises")
        result, log = self.launch(writable, frames=300)
        self.assertIn("rollback: the rebuilt copy goes back to the app's own resources", log)
        self.assert_did_not_start(result, "raises")
        result, log = self.launch(writable, frames=300)
        self.assertIn("the copy is not rebuilt again", log)
        self.assert_did_not_start(result, "raises")

        # Back to the app's own release, and from there as far as the release
        # before the bad one, which the server still offers.
        result, log = self.launch(writable)
        self.assertIn("rolled back to the app's own release; then updating 1.0.0.0 to 1.0.0.1",
                      result.stdout)
        self.assertNotIn("upgrade version 1.0.0.2", log)
        self.assert_started(result, writable, "1.0.0.1")
        self.assert_document_is(writable, self.tree("rb-1.0.0.1"), "1.0.0.1")
        self.assertEqual(self.read(os.path.join(writable, BAD)), "1.0.0.2\n")

        # The same version served again is not applied again.
        result, log = self.launch(writable)
        self.assertIn("rollback: the server's 1.0.0.2 was rolled back here; staying on 1.0.0.1",
                      log)
        self.assertNotIn("upgrade version", log)
        self.assert_started(result, writable, "1.0.0.1")

    def test_a_game_that_says_it_is_ready_has_started(self):
        writable = self.writable()
        self.serve("up-to-1")
        result, _ = self.launch(writable)
        self.assert_started(result, writable, "1.0.0.1")
        self.serve("ready")
        for launch in (1, 2):
            result, log = self.launch(writable, frames=300)
            self.assertIn("an error once the game has started", result.stdout + result.stderr)
            self.assertNotIn("rollback: 1.0.0.2", log, "launch %d" % launch)
            self.assertNotIn("upgrade need reset document version", log, "launch %d" % launch)
            self.assertFalse(os.path.exists(os.path.join(writable, STATE)), "launch %d" % launch)
            self.assertEqual(self.read(os.path.join(writable, "demo_mark.txt")), "1.0.0.2\n")

    def test_a_game_without_rollback_keeps_nothing_and_counts_no_crash(self):
        writable = self.writable()
        self.serve("default-exits")
        assets = self.release("1.0.0.0")
        for launch in (1, 2, 3):
            result, log = self.launch(writable, assets=assets, frames=300)
            self.assertEqual(result.returncode, 3, "launch %d" % launch)
            if launch > 1:
                self.assertIn("not counted as a failure", log)
                self.assertNotIn("upgrade need reset document version", log)
            self.assertFalse(os.path.exists(os.path.join(writable, KEPT)), "launch %d" % launch)
            self.assertFalse(os.path.exists(os.path.join(writable, BAD)), "launch %d" % launch)
            self.assertEqual(self.read(os.path.join(writable, "demo_mark.txt")), "1.0.0.2\n")
        self.assertEqual(self.read(os.path.join(writable, "qevdemo", "version.txt")), "1.0.0.2")


if __name__ == "__main__":
    unittest.main()
