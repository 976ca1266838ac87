#!/usr/bin/python3
"""The whole app on the desktop: qevdesktop (a real JVM, the native library,
headless GL) on the demo's first release, against the demo's update server
served on 127.0.0.1.

    desktop_test.py QEVDESKTOP QEVPACK SOURCE_DIR KILLPOINT
"""
import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

QEVDESKTOP, QEVPACK, SOURCE_DIR, KILLPOINT = sys.argv[1:5]
del sys.argv[1:5]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from static_server import free_port, serve_folder  # noqa: E402
from nginx import Nginx  # noqa: E402


def archive_entries(archive):
    """Entry name -> bytes, through qevpack."""
    names = subprocess.run([QEVPACK, "list", archive], check=True, capture_output=True,
                           text=True).stdout.split("\n")
    entries = {}
    for line in names:
        if not line.strip():
            continue
        name = line.split(" ", 1)[1]
        entries[name] = subprocess.run([QEVPACK, "cat", archive, name], check=True,
                                       capture_output=True).stdout
    return entries


def plain_files(root):
    """The plain files and folders below root, without the archive and without
    shader/, which the document copy never holds (shaders stay in the package)."""
    files = {}
    for folder, dirs, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if relative != "rvqapzd.bat" and not relative.startswith("shader/"):
                files[relative] = path
        for name in dirs:
            relative = os.path.relpath(os.path.join(folder, name), root) + "/"
            if not relative.startswith("shader/"):
                files[relative] = None
    return files


def make_releases(work, port):
    subprocess.run(["/usr/bin/python3", os.path.join(SOURCE_DIR, "demo/tools/make_releases.py"),
                    work, "127.0.0.1:%d" % port, QEVPACK], check=True, stdout=subprocess.DEVNULL)


class DesktopTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="qev-desktop-")
        port = free_port()
        make_releases(cls.work.name, port)
        directory = os.path.join(cls.work.name, "server")
        cls.server = serve_folder(directory, port)

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.work.cleanup()

    def release(self, version):
        return os.path.join(self.work.name, "releases", version)

    # Frame numbers leave the flow ample frames to finish on a busy machine; the
    # frames are counted, not timed.
    def run_app(self, *options, frames=900, writable=None, env=None):
        writable = writable or tempfile.mkdtemp(dir=self.work.name, prefix="writable-")
        shots = tempfile.mkdtemp(dir=self.work.name, prefix="shots-")
        result = subprocess.run(
            [QEVDESKTOP, "--assets", self.release("1.0.0.0"), "--writable", writable,
             "--screenshots", shots, "--frames", str(frames)] + list(options),
            capture_output=True, text=True, timeout=240, env=env)
        return result, writable, shots

    def assert_document_is_release(self, writable, version):
        document = os.path.join(writable, "qevdemo")
        newest = self.release(version)
        self.assertEqual(archive_entries(os.path.join(document, "rvqapzd.bat")),
                         archive_entries(os.path.join(newest, "rvqapzd.bat")))
        ours, theirs = plain_files(document), plain_files(newest)
        ours.pop("version.txt", None)
        theirs.pop("version.txt", None)
        self.assertEqual(sorted(ours), sorted(theirs))
        for name, path in theirs.items():
            if path:
                self.assertTrue(filecmp.cmp(ours[name], path, shallow=False), name)
        self.assertEqual(self.read(os.path.join(document, "version.txt")), version)

    def read(self, path):
        with open(path) as f:
            return f.read()

    def test_answering_yes_updates_to_the_newest_release_and_runs_its_game(self):
        result, writable, shots = self.run_app("--answers", "yes", frames=1200)
        self.assertEqual(result.returncode, 0, result.stderr[-3000:])
        self.assertEqual(self.read(os.path.join(writable, "demo_mark.txt")), "1.0.0.2\n",
                         result.stdout[-3000:])
        self.assert_document_is_release(writable, "1.0.0.2")
        self.assertIn("version: 1.0.0.2", result.stdout)
        self.assertIn("logs: ", result.stdout)
        self.assertGreaterEqual(len(os.listdir(shots)), 3, "a screenshot per status")

    def test_answering_no_starts_the_game_on_the_shipped_release(self):
        # Once the game runs, the launcher forwards the lifecycle of the device.
        events = ["pause@600", "resume@610", "lowmemory@620", "shakebegin@630", "exitmenu@640"]
        options = ["--answers", "no"]
        for event in events:
            options += ["--event", event]
        result, writable, _ = self.run_app(*options, frames=720)
        self.assertEqual(result.returncode, 0, result.stderr[-3000:])
        self.assertEqual(self.read(os.path.join(writable, "demo_mark.txt")), "1.0.0.0\n",
                         result.stdout[-3000:])
        self.assertIn("version: 1.0.0.0", result.stdout)
        self.assertEqual(self.read(os.path.join(writable, "lifecycle.log")),
                         "enterbackground\nenterforeground\nmemorywarning\nshakeit_begin\nexitmenu\n")

    def test_touching_quit_in_the_game_ends_the_app_with_status_zero(self):
        # 640 x 960: "Quit" sits in the top right corner (screen origin top left).
        result, writable, _ = self.run_app("--answers", "no", "--touch", "580,40@900", frames=3000)
        self.assertEqual(result.returncode, 0, result.stderr[-3000:])
        self.assertIn("demo: quit", result.stdout + result.stderr)
        self.assertIn("update: finished, game started", result.stdout)

    def test_the_shop_logs_in_and_pays_through_the_xy_sandbox_store_and_shows_each_outcome(self):
        # "Shop" sits at the bottom centre of the newest release's game. The first
        # login fails; the second succeeds and its payment fails with code 7; the
        # third pays.
        taps = []
        for frame in (900, 960, 1020):
            taps += ["--touch", "320,840@%d" % frame]
        result, writable, _ = self.run_app("--answers", "yes", "--store", "xy:login=fail/ok,pay=7/ok",
                                           *taps, frames=1100)
        self.assertEqual(result.returncode, 0, result.stderr[-3000:])
        self.assertEqual(self.read(os.path.join(writable, "demo_mark.txt")), "1.0.0.2\n")
        shop = [line.split("demo: shop: ", 1)[1] for line in result.stderr.splitlines()
                if "demo: shop: " in line]
        self.assertEqual(shop, [
            "Logging in to XY...", "Login failed: login failed",
            "Logging in to XY...", "Logged in as xy_user_10001, paying...", "Payment failed, code 7",
            "Logging in to XY...", "Logged in as xy_user_10001, paying...",
            "Bought a gem, order XY-20261224-000001",
        ], result.stdout[-3000:])
        # Every call reached the sandbox, which logs it, the card password hidden.
        self.assertEqual(result.stdout.count("[store xy] doLogin()"), 3)
        self.assertEqual(result.stdout.count("[store xy] doXYPay()"), 2)
        self.assertIn("[store xy] setCardPass(hidden)", result.stdout)

    def test_a_misspelt_store_outcome_is_refused_before_the_app_starts(self):
        result = subprocess.run([QEVDESKTOP, "--store", "xy:pay=maybe"], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertIn("xy.pay=maybe is not ok, fail or an error code", result.stderr)


    def test_an_app_killed_while_updating_finishes_the_update_on_the_next_launch(self):
        # Where the kill lands: the first package's download, the archive save
        # (one for both packages), just after it (before the version is
        # recorded), and a plain file the first package writes.
        points = ["write:/upgrade/1_0_0_1.dat", "write:rvqapzd.bat.saving",
                  "renamed:rvqapzd.bat", "write:/qevdemo/img/"]
        for point in points:
            with self.subTest(point=point):
                env = dict(os.environ, LD_PRELOAD=KILLPOINT, QEV_KILL_AT=point)
                # A sanitizer runtime must otherwise come first.
                env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
                killed, writable, _ = self.run_app("--answers", "yes", frames=1200, env=env)
                self.assertIn(killed.returncode, (-9, 137), killed.stdout[-2000:])
                result, _, _ = self.run_app("--answers", "yes", frames=1200, writable=writable)
                self.assertEqual(result.returncode, 0, result.stderr[-3000:])
                self.assertEqual(self.read(os.path.join(writable, "demo_mark.txt")), "1.0.0.2\n",
                                 result.stdout[-3000:])
                self.assert_document_is_release(writable, "1.0.0.2")
                leftovers = [name for folder, _, names in os.walk(writable) for name in names
                             if ".saving-" in name]
                self.assertEqual(leftovers, [])


class NginxDesktopTest(DesktopTest):
    """The update against a production web server instead of Python's."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="qev-desktop-nginx-")
        port = free_port()
        make_releases(cls.work.name, port)
        cls.nginx = Nginx(os.path.join(cls.work.name, "nginx"), port,
                          "    server { listen 127.0.0.1:%d; root %s; }"
                          % (port, os.path.join(cls.work.name, "server")))

    @classmethod
    def tearDownClass(cls):
        cls.nginx.stop()
        cls.work.cleanup()

    # Only the update itself is the server's business.
    test_answering_no_starts_the_game_on_the_shipped_release = None
    test_touching_quit_in_the_game_ends_the_app_with_status_zero = None
    test_an_app_killed_while_updating_finishes_the_update_on_the_next_launch = None


if __name__ == "__main__":
    unittest.main()
