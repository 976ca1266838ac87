#!/usr/bin/python3
"""Signed releases behind two HTTP caches: qevdesktop (the whole app) against
the demo's releases, signed by `qevpack release --sign` and served by an nginx
origin with the server block `qevpack release --nginx-conf` wrote, through two
nginx proxy_cache caches side by side in front of it (as a CDN's edges, and as
the fleet benchmark has them). The game asks for stable manifest addresses
("cachebust": false), so the caches keep and serve the manifests.

    signed_caches_test.py QEVDESKTOP QEVPACK SOURCE_DIR

The origin and the caches are started once for the suite. The conf keeps
manifests 60 s (max-age) at a cache, so a cache may answer with a manifest it
fetched before: every case publishes into a path of its own below the folder
the conf serves, which no cache has seen. The one case that wants a cache's old
copy (the replay) goes through cache 1, an edge that lags: it keeps what it got
for 10 minutes whatever the origin says, so the case does not hang on the clock.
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
from document_copy import run_qevpack  # noqa: E402
from nginx import Nginx, cache_block  # noqa: E402
from static_server import free_port  # noqa: E402

qevpack = functools.partial(run_qevpack, QEVPACK)
VERSIONS = ("1.0.0.0", "1.0.0.1", "1.0.0.2")


class SignedBehindCachesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="qev-signed-caches-")
        work = cls.work.name
        cls.origin_port, cls.cache_ports = free_port(), [free_port(), free_port()]
        subprocess.run(["/usr/bin/python3", os.path.join(SOURCE_DIR, "demo/tools/make_releases.py"),
                        work, "127.0.0.1:%d" % cls.cache_ports[0], QEVPACK], check=True,
                       stdout=subprocess.DEVNULL)
        cls.keys = os.path.join(work, "keys")
        os.makedirs(cls.keys)
        cls.public = {}
        for name in ("old", "new", "stranger"):
            qevpack("keygen", cls.key(name))
            with open(cls.key(name) + ".pub") as f:
                cls.public[name] = f.read().split("\n")[0]
        # The conf serves the folder rel at /rel; the cases' folders lie below it.
        cls.rel = os.path.join(work, "origin", "rel")
        conf = os.path.join(work, "origin", "rel.conf")
        qevpack("release", "--out", cls.rel, "--nginx-conf", conf, "--nginx-listen",
                "127.0.0.1:%d" % cls.origin_port, "--nginx-path", "/rel", cls.release("1.0.0.0"))
        cls.servers = []
        try:
            cls.origin = Nginx(os.path.join(work, "origin-nginx"), cls.origin_port,
                               "    include %s;" % conf)
            cls.servers.append(cls.origin)
            cls.caches = []
            for i, port in enumerate(cls.cache_ports):
                folder = os.path.join(work, "cache-%d" % i)
                os.makedirs(folder)
                block = cache_block(folder, port, cls.origin_port, keep="10m" if i == 1 else None)
                cls.caches.append(Nginx(folder, port, block))
                cls.servers.append(cls.caches[-1])
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for server in cls.servers:
            server.stop()
        cls.work.cleanup()

    @classmethod
    def key(cls, name):
        return os.path.join(cls.keys, name)

    @classmethod
    def release(cls, version):
        return os.path.join(cls.work.name, "releases", version)

    def publish(self, case, sign, versions=VERSIONS, more=(), minimum=None):
        """The case's server folder, signed by the keys in sign; without a
        minimum the update is required, so nobody is asked."""
        options = [o for name in sign for o in ("--sign", self.key(name))]
        out = os.path.join(self.rel, case)
        qevpack("release", "--out", out, "--force", "--min", minimum or versions[-1], *options,
                *more,
                *[self.release(v) for v in versions])
        return out

    def app(self, case, listed, cache=0):
        """The app's own release, asking the cache for the case's path and
        listing the public keys of listed."""
        target = os.path.join(self.work.name, "apps", "%s-%d" % (case, cache))
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(self.release("1.0.0.0"), target)
        archive = os.path.join(target, "rvqapzd.bat")
        text = qevpack("cat", archive, "config/platform.json").decode()
        server = "127.0.0.1:%d" % self.cache_ports[0]
        self.assertIn(server, text)
        keys = ", ".join('"%s"' % self.public[name] for name in listed)
        text = (text.replace(server, "127.0.0.1:%d" % self.cache_ports[cache])
                .replace('"/qevdemo"', '"/rel/%s"' % case)
                .replace('"id": "qevdemo",',
                         '"id": "qevdemo", "cachebust": false, "publickeys": [%s],' % keys))
        path = target + ".platform.json"
        with open(path, "w") as f:
            f.write(text)
        qevpack("add", archive, "config/platform.json", path)
        return target

    def launch(self, assets, writable, answers="yes"):
        result = subprocess.run(
            [QEVDESKTOP, "--assets", assets, "--writable", writable, "--answers", answers,
             "--frames", "600"], capture_output=True, text=True, timeout=240)
        return result

    def writable(self):
        return tempfile.mkdtemp(dir=self.work.name, prefix="writable-")

    def cache_requests(self, case):
        """What the caches were asked for the case's path: (cache, file, status, cache status)."""
        prefix = "/rel/%s/" % case
        found = []
        for i, cache in enumerate(self.caches):
            for uri, status, _, cached in cache.lines():
                if uri.startswith(prefix):
                    found.append((i, uri[len(prefix):], int(status), cached))
        return found

    def assert_started_on(self, result, writable, version):
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, output[-3000:])
        self.assertIn("update: finished, game started", result.stdout)
        self.assertIn("version: %s\n" % version, result.stdout)
        with open(os.path.join(writable, "demo_mark.txt")) as f:
            self.assertEqual(f.read(), version + "\n")

    def assert_refused(self, result, writable, case, reason):
        output = result.stdout + result.stderr
        self.assert_started_on(result, writable, "1.0.0.0")
        line = "update: manifest refused: " + reason
        self.assertIn(line, output)
        # The last thing the update said before the game took over is why.
        update_lines = [l for l in result.stderr.splitlines() if "update:" in l]
        self.assertTrue(update_lines and line in update_lines[-1], update_lines[-5:])
        self.assertFalse(os.path.exists(os.path.join(writable, "qevdemo", "version.txt")),
                         "nothing was applied")
        packages = [r for r in self.cache_requests(case) if r[1].endswith(".dat")]
        self.assertEqual(packages, [], "no package is asked for")

    def test_refused_manifests_leave_the_game_on_its_release(self):
        def tamper(out):
            with open(os.path.join(out, "ver.txt")) as f:
                text = f.read()
            changed = text.replace('"min" : "1.0.0.2"', '"min" : "1.0.0.0"')
            self.assertNotEqual(changed, text)
            with open(os.path.join(out, "ver.txt"), "w") as f:
                f.write(changed)

        cases = [
            ("tampered", ["new"], (), tamper,
             "signature of ver.txt does not verify with any of 2 keys"),
            ("unknown-key", ["stranger"], (), None,
             "signature of ver.txt does not verify with any of 2 keys"),
            ("expired", ["new"], ("--made", "2001-01-01T00:00:00Z", "--expires", "1d"), None,
             "ver.txt expired at 2001-01-02T00:00:00Z"),
        ]
        for case, sign, more, change, reason in cases:
            with self.subTest(case=case):
                out = self.publish(case, sign, more=more)
                if change:
                    change(out)
                writable = self.writable()
                result = self.launch(self.app(case, ["old", "new"]), writable)
                self.assert_refused(result, writable, case, reason)
                fetched = {r[1] for r in self.cache_requests(case)}
                self.assertIn("ver.txt", fetched, "the refused manifest came through a cache")

    def test_an_older_manifest_from_a_cache_that_lags_is_refused(self):
        case = "replay"
        # Another player's launch leaves 1.0.0.1's manifests at cache 1, the lagging edge.
        self.publish(case, ["new"], versions=VERSIONS[:2], minimum="1.0.0.0")
        behind = self.app(case, ["new"], cache=1)
        other = self.writable()
        result = self.launch(behind, other, answers="no")
        self.assert_started_on(result, other, "1.0.0.0")
        # The release of 1.0.0.2 reaches this player through cache 0, which has not
        # seen the path: taken (and declined).
        self.publish(case, ["new"], minimum="1.0.0.0")
        writable = self.writable()
        result = self.launch(self.app(case, ["new"], cache=0), writable, answers="no")
        self.assert_started_on(result, writable, "1.0.0.0")
        self.assertNotIn("manifest refused", result.stdout + result.stderr)
        # Then cache 1 still hands out 1.0.0.1's, validly signed: a replay.
        result = self.launch(behind, writable)
        self.assert_refused(result, writable, case,
                            "ver.txt offers 1.0.0.1, older than 1.0.0.2 accepted before")
        last = [r for r in self.cache_requests(case) if r[0] == 1 and r[1] == "ver.txt"][-1]
        self.assertEqual(last[3], "HIT", "the old copy came from the cache, not the origin")

    def test_keys_rotate_through_the_caches(self):
        cases = [
            ("rotate-new", ["old", "new"], ["new"]),
            ("rotate-both", ["old"], ["old", "new"]),
        ]
        for case, listed, sign in cases:
            with self.subTest(case=case):
                self.publish(case, sign)
                writable = self.writable()
                result = self.launch(self.app(case, listed), writable)
                self.assertNotIn("manifest refused", result.stdout + result.stderr)
                self.assert_started_on(result, writable, "1.0.0.2")
                with open(os.path.join(writable, "qevdemo", "version.txt")) as f:
                    self.assertEqual(f.read(), "1.0.0.2")
                fetched = {r[1] for r in self.cache_requests(case)}
                self.assertTrue({"ver.txt", "ver.txt.sig", "verdetail.txt", "verdetail.txt.sig",
                                 "1_0_0_1.dat", "1_0_0_2.dat"} <= fetched, sorted(fetched))


if __name__ == "__main__":
    unittest.main()
