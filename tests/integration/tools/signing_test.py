#!/usr/bin/python3
"""qevpack keygen and release --sign as a release manager meets them, with the
signatures checked by the openssl command line, apart from our own code.

    signing_test.py QEVPACK
"""
import base64
import calendar
import hashlib
import json
import os
import stat
import subprocess
import sys
import tempfile
import time
import unittest

QEVPACK = sys.argv[1]
del sys.argv[1]


def qevpack(*args, check=True):
    result = subprocess.run([QEVPACK] + list(args), capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError("qevpack %s: %s" % (" ".join(args), result.stderr))
    return result


def utc(text):
    return calendar.timegm(time.strptime(text, "%Y-%m-%dT%H:%M:%SZ"))


class SigningTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="qev-signing-")
        cls.releases = []
        for version in ("1.0.0.0", "1.0.0.1", "1.0.0.2"):
            source = cls.path("src", version)
            for name, text in (("luaScript/main.lua", "print('%s')" % version),
                               ("config/platform.json", '{"id": "p", "params": {"platform_p": {}}}'),
                               ("img/a.png", "image " + version)):
                os.makedirs(os.path.dirname(os.path.join(source, name)), exist_ok=True)
                with open(os.path.join(source, name), "w") as f:
                    f.write(text)
            out = cls.path("out", version)
            qevpack("build", source, out, "--version", version)
            cls.releases.append(out)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    @classmethod
    def path(cls, *parts):
        return os.path.join(cls.work.name, *parts)

    def keygen(self, name):
        key = self.path(name)
        result = qevpack("keygen", key)
        return key, result

    def test_keygen_writes_a_private_key_only_its_owner_reads_and_prints_the_public_key(self):
        key, result = self.keygen("k-mode")
        self.assertEqual(stat.S_IMODE(os.stat(key).st_mode), 0o600)
        with open(key + ".pub") as f:
            public = f.read().strip()
        self.assertEqual(len(base64.b64decode(public, validate=True)), 32)
        self.assertEqual(result.stdout.splitlines()[-1], public)
        self.assertIn('"publickeys": ["%s"]' % public, result.stdout)
        with open(key) as f:
            self.assertNotIn(f.read().strip(), result.stdout + result.stderr, "no secret printed")
        # openssl reads it as an Ed25519 key whose public half is the printed one.
        der = subprocess.run(["openssl", "pkey", "-in", key, "-pubout", "-outform", "DER"],
                             check=True, capture_output=True).stdout
        self.assertEqual(base64.b64encode(der[-32:]).decode(), public)
        again = qevpack("keygen", key, check=False)
        self.assertEqual(again.returncode, 1)
        self.assertIn("never replaced", again.stderr)

    def test_release_sign_writes_signatures_hashes_and_times_openssl_verifies(self):
        first, _ = self.keygen("k-first")
        second, _ = self.keygen("k-second")
        out = self.path("server-signed")
        qevpack("release", "--out", out, "--sign", first, "--sign", second, "--expires", "2d",
                "--made", "2026-01-31T12:00:00Z", *self.releases)
        for name in ("ver.txt", "verdetail.txt"):
            manifest = os.path.join(out, name)
            with open(manifest) as f:
                data = json.load(f)
            self.assertEqual(data["made"], "2026-01-31T12:00:00Z", name)
            self.assertEqual(utc(data["expires"]) - utc(data["made"]), 2 * 24 * 3600, name)
            with open(manifest + ".sig") as f:
                lines = f.read().splitlines()
            self.assertEqual(len(lines), 2, "one line per key")
            for key, line in zip((first, second), lines):
                key_id, signature = line.split(" ")
                public_pem = self.path(os.path.basename(key) + ".pem")
                subprocess.run(["openssl", "pkey", "-in", key, "-pubout", "-out", public_pem],
                               check=True)
                der = subprocess.run(["openssl", "pkey", "-pubin", "-in", public_pem, "-outform",
                                      "DER"], check=True, capture_output=True).stdout
                self.assertEqual(key_id, hashlib.sha256(der[-32:]).hexdigest()[:16])
                sigfile = manifest + ".bin"
                with open(sigfile, "wb") as f:
                    f.write(base64.b64decode(signature, validate=True))
                verified = subprocess.run(["openssl", "pkeyutl", "-verify", "-pubin", "-inkey",
                                           public_pem, "-rawin", "-in", manifest, "-sigfile",
                                           sigfile], capture_output=True, text=True)
                self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        with open(os.path.join(out, "verdetail.txt")) as f:
            history = json.load(f)["h"]
        self.assertEqual([e["v"] for e in history], ["1.0.0.1", "1.0.0.2"])
        for element in history:
            package = os.path.join(out, element["v"].replace(".", "_") + ".dat")
            with open(package, "rb") as f:
                self.assertEqual(element["h256"], hashlib.sha256(f.read()).hexdigest())

    def test_an_unsigned_release_is_what_it_always_was(self):
        out = self.path("server-plain")
        qevpack("release", "--out", out, *self.releases)
        self.assertEqual(sorted(os.listdir(out)),
                         ["1_0_0_1.dat", "1_0_0_2.dat", "ver.txt", "verdetail.txt"])
        with open(os.path.join(out, "ver.txt")) as f:
            self.assertEqual(sorted(json.load(f)), ["min", "ver"])
        with open(os.path.join(out, "verdetail.txt")) as f:
            self.assertEqual(sorted(json.load(f)["h"][0]), ["a", "m", "s", "v"])

    def test_signing_mistakes_give_their_status_and_name_the_mistake(self):
        key, _ = self.keygen("k-cases")
        out = self.path("server-cases")
        cases = [
            (["--expires", "30d"], 2, "--expires is for signed releases; add --sign KEY"),
            (["--sign", key, "--expires", "30"], 2, "--expires: '30' is not a lifetime"),
            (["--sign", key, "--expires", "0d"], 2, "--expires: '0d' is not a lifetime"),
            (["--sign", key, "--made", "yesterday"], 2, "--made: 'yesterday' is not a UTC time"),
            (["--sign", key + ".pub"], 1, "not KEY.pub"),
            (["--sign", self.path("no-such-key")], 1, "no-such-key"),
            (["--sign", key, "--sign", key], 2, "is the same key as"),
        ]
        for options, status, text in cases:
            with self.subTest(options=options):
                result = qevpack("release", "--out", out, *options, *self.releases, check=False)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(text, result.stderr.splitlines()[0])
                self.assertFalse(os.path.exists(os.path.join(out, "ver.txt.sig")))


if __name__ == "__main__":
    unittest.main()
