#!/usr/bin/python3
"""The desktop session as both front ends share it, on real processes: one
instance per writable folder, SIGINT and SIGTERM ending a run between frames,
a frame time limit, and the private writable folder removed at the end.

    session_test.py QEVDESKTOP QEVRUN
"""
import glob
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

QEVDESKTOP, QEVRUN = sys.argv[1:3]
del sys.argv[1:3]

# A safety net against a hung process, not a measure of speed.
PATIENCE = 120

LOOPING = "print('looping')\nwhile true do end\n"
# Blocked in a read that the first signal does not end.
READING = "print('looping')\nio.read()\n"
SHORT = "print('second ran')\n"


class Run:
    """A started front end whose stdout and stderr are read line by line as
    they come, so a test can wait for a line instead of sleeping."""

    def __init__(self, command, cwd):
        self.process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = {"stdout": [], "stderr": []}
        self.arrived = queue.Queue()
        self.readers = [threading.Thread(target=self._read, args=(name, stream), daemon=True)
                        for name, stream in (("stdout", self.process.stdout),
                                             ("stderr", self.process.stderr))]
        for reader in self.readers:
            reader.start()

    def _read(self, name, stream):
        for line in stream:
            self.lines[name].append(line.rstrip("\n"))
            self.arrived.put(name)
        self.arrived.put(None)

    def wait_for(self, pattern, where="stderr"):
        """Returns once a line of `where` matches; fails if the process ends first."""
        ended = 0
        while True:
            if any(re.search(pattern, line) for line in self.lines[where]):
                return
            try:
                item = self.arrived.get(timeout=PATIENCE)
            except queue.Empty:
                self.kill()
                raise AssertionError("no line matches %r\n%s" % (pattern, self.shown()))
            if item is None:
                ended += 1
                if ended == 2 and not any(re.search(pattern, l) for l in self.lines[where]):
                    self.finish()
                    raise AssertionError("ended before a line matched %r\n%s" % (pattern, self.shown()))

    def signal(self, number):
        self.process.send_signal(number)

    def finish(self):
        try:
            self.process.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            self.kill()
        for reader in self.readers:
            reader.join()
        self.process.stdin.close()
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def stdout(self):
        return "\n".join(self.lines["stdout"])

    def stderr(self):
        return "\n".join(self.lines["stderr"])

    def shown(self):
        return "status %s\nstdout:\n%s\nstderr:\n%s" % (
            self.process.returncode, self.stdout()[-2000:], self.stderr()[-2000:])


class SessionTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qev-session-")
        # The JVM writes its crash reports into the current folder.
        self.cwd = os.path.join(self.work, "cwd")
        os.makedirs(self.cwd)
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.kill()
            run.finish()
        shutil.rmtree(self.work)

    def game(self, main, name="game"):
        folder = os.path.join(self.work, name)
        os.makedirs(os.path.join(folder, "luaScript"), exist_ok=True)
        os.makedirs(os.path.join(folder, "config"), exist_ok=True)
        with open(os.path.join(folder, "luaScript", "main.lua"), "w") as f:
            f.write(main)
        with open(os.path.join(folder, "config", "platform.json"), "w") as f:
            f.write('{"id": "t", "params": {"platform_t": {}}}\n')
        return folder

    def command(self, tool, game, *options):
        if tool == "qevdesktop":
            return [QEVDESKTOP, "--game", game, "--offline"] + list(options)
        return [QEVRUN, "--game", game, "--timeout", "600"] + list(options)

    def start(self, tool, game, *options):
        run = Run(self.command(tool, game, *options), self.cwd)
        self.runs.append(run)
        return run

    def assert_no_crash_report(self):
        self.assertEqual(glob.glob(os.path.join(self.cwd, "hs_err_pid*")), [])

    def private_folder(self, run, tool):
        """The temporary writable folder the run names."""
        for line in run.lines["stdout"]:
            made = re.match(r"%s: writable folder (/\S+)$" % tool, line)
            if made:
                return made.group(1)
        self.fail("no 'writable folder' line\n" + run.shown())

    def tree(self, folder):
        found = {}
        for root, dirs, names in os.walk(folder):
            for name in dirs + names:
                path = os.path.join(root, name)
                found[os.path.relpath(path, folder)] = None if os.path.isdir(path) else os.path.getsize(path)
        return found

    # Signals used to reach the JVM's own handlers while the loop thread was in
    # a frame: a SIGSEGV in nativeRender and an hs_err_pid*.log left behind.
    def test_a_signal_ends_a_looping_script_between_frames_with_its_status(self):
        cases = [("qevdesktop", signal.SIGINT, 130), ("qevdesktop", signal.SIGTERM, 143),
                 ("qevrun", signal.SIGINT, 130), ("qevrun", signal.SIGTERM, 143)]
        game = self.game(LOOPING)
        for tool, number, status in cases:
            with self.subTest(tool=tool, signal=number.name):
                # qevrun names its private folder only when kept; qevdesktop always.
                writable = ["--writable", os.path.join(self.work, "w-" + tool)] if tool == "qevrun" else []
                run = self.start(tool, game, *writable)
                run.wait_for(r"^I/lua: looping$")
                run.signal(number)
                self.assertEqual(run.finish(), status, run.shown())
                self.assertIn("%s: %s: the run ends after this frame" % (tool, number.name),
                              run.stderr())
                if tool == "qevdesktop":
                    self.assertRegex(run.stdout(), r"qevdesktop: stopped after \d+ frames: "
                                                   r"interrupted by %s" % number.name)
                    self.assertRegex(run.stdout(), r"(?m)^lua errors: 1 \(first: .*interrupted\)$")
                    self.assertFalse(os.path.exists(self.private_folder(run, tool)),
                                     "the temporary folder is removed after a signal")
                else:
                    self.assertIn("qevrun: stopped: interrupted by %s" % number.name, run.stderr())
                self.assert_no_crash_report()

    def test_a_second_signal_ends_the_run_at_once(self):
        game = self.game(READING)
        for tool, number, status, keep in [("qevdesktop", signal.SIGINT, 130, False),
                                           ("qevrun", signal.SIGTERM, 143, True)]:
            with self.subTest(tool=tool):
                run = self.start(tool, game, *(["--keep"] if keep else []))
                run.wait_for(r"^I/lua: looping$")
                run.signal(number)
                run.wait_for(r"%s: the run ends after this frame" % number.name)
                run.signal(number)
                self.assertEqual(run.finish(), status, run.shown())
                self.assertNotIn("stopped after", run.stdout())
                folder = self.private_folder(run, tool)
                self.assertEqual(os.path.exists(folder), keep, "removed unless kept")
                if keep:
                    shutil.rmtree(folder)
                self.assert_no_crash_report()

    def test_a_script_past_the_timeout_is_named_and_fails_the_run(self):
        run = self.start("qevdesktop", self.game(LOOPING), "--writable",
                         os.path.join(self.work, "w"), "--timeout", "1")
        self.assertEqual(run.finish(), 1, run.shown())
        self.assertEqual(run.lines["stderr"][-1],
                         "qevdesktop: luaScript/main.lua did not return within 1 s")
        self.assertRegex(run.stdout(), r"stopped after \d+ frames: luaScript/main\.lua did not return")
        self.assert_no_crash_report()

    # Two instances on one folder: one's reset deleted the document copy while
    # the other applied packages into it.
    def test_two_instances_started_together_on_one_folder_leave_it_to_one(self):
        game = self.game(LOOPING)
        for tool in ("qevdesktop", "qevrun"):
            with self.subTest(tool=tool):
                writable = os.path.join(self.work, "together-" + tool)
                both = [self.start(tool, game, "--writable", writable) for _ in range(2)]
                deadline = time.monotonic() + PATIENCE
                while all(run.process.poll() is None for run in both):
                    self.assertLess(time.monotonic(), deadline, "neither instance was refused")
                    time.sleep(0.05)
                loser, winner = both if both[0].process.poll() is not None else both[::-1]
                self.assertEqual(loser.finish(), 1, loser.shown())
                self.assertEqual(loser.lines["stderr"][-1],
                                 "%s: another instance is using %s; end it, or pass --wait to start "
                                 "when it ends" % (tool, writable))
                winner.wait_for(r"^I/lua: looping$")
                before = self.tree(writable)
                winner.signal(signal.SIGTERM)
                self.assertEqual(winner.finish(), 143, winner.shown())
                # The refused one made nothing and did not restart the winner's log.
                self.assertEqual(sorted(self.tree(writable)), sorted(before))
                if tool == "qevdesktop":
                    with open(os.path.join(writable, "logs", "engine.log")) as f:
                        self.assertIn("looping", f.read())

    def test_wait_starts_the_second_instance_when_the_first_ends(self):
        looping, short = self.game(LOOPING), self.game(SHORT, "short")
        for tool in ("qevdesktop", "qevrun"):
            with self.subTest(tool=tool):
                writable = os.path.join(self.work, "waiting-" + tool)
                first = self.start(tool, looping, "--writable", writable)
                first.wait_for(r"^I/lua: looping$")
                second = self.start(tool, short, "--writable", writable, "--wait",
                                    *(["--frames", "5"] if tool == "qevdesktop" else []))
                second.wait_for(r"waiting for another instance to leave " + re.escape(writable))
                first.signal(signal.SIGTERM)
                self.assertEqual(first.finish(), 143, first.shown())
                self.assertEqual(second.finish(), 0, second.shown())
                lines = second.lines["stderr"]
                waited = [i for i, l in enumerate(lines) if "waiting for another instance" in l]
                ran = [i for i, l in enumerate(lines) if l == "I/lua: second ran"]
                self.assertTrue(waited and ran and waited[0] < ran[0], second.shown())

    def test_the_temporary_writable_folder_is_removed_unless_kept(self):
        game = self.game(SHORT)
        for tool, keep in [("qevdesktop", False), ("qevdesktop", True), ("qevrun", True)]:
            with self.subTest(tool=tool, keep=keep):
                frames = ["--frames", "5"] if tool == "qevdesktop" else []
                run = self.start(tool, game, *(frames + (["--keep"] if keep else [])))
                self.assertEqual(run.finish(), 0, run.shown())
                folder = self.private_folder(run, tool)
                self.assertEqual(os.path.exists(folder), keep, run.shown())
                if keep:
                    self.assertIn("%s: kept the writable folder %s" % (tool, folder), run.stdout())
                    shutil.rmtree(folder)

    def test_both_front_ends_read_and_deliver_scheduled_input_alike(self):
        game = self.game(SHORT)
        misuses = [("--touch", "a,b@5", "--touch: 'a' in 'a,b@5' is not a number of pixels"),
                   ("--event", "explode@5", "--event: 'explode' is not an event (pause, resume, "),
                   ("--screenshot", "shot.png@x", "--screenshot: 'x' in 'shot.png@x' is not a "
                                                  "frame number (0 or more)")]
        for tool in ("qevdesktop", "qevrun"):
            for option, value, message in misuses:
                with self.subTest(tool=tool, option=option):
                    run = self.start(tool, game, "--writable", os.path.join(self.work, "w"),
                                     option, value)
                    self.assertEqual(run.finish(), 2, run.shown())
                    self.assertTrue(run.lines["stderr"][0].startswith("%s: %s" % (tool, message)),
                                    run.shown())
            with self.subTest(tool=tool, option="a screenshot"):
                shot = os.path.join(self.work, tool + ".png")
                run = self.start(tool, game, "--writable", os.path.join(self.work, "w"),
                                 "--frames", "4", "--screenshot", shot + "@2")
                self.assertEqual(run.finish(), 0, run.shown())
                with open(shot, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    unittest.main()
