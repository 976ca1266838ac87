#!/usr/bin/python3
"""The HTTP test server's own behaviour: serving, each fault, gates, rules, log, lifetime."""

import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_http_server.py")
PYTHON = "/usr/bin/python3"
BYTES = b"head\x00tail\n" + bytes(range(256))


def wait_for(condition, attempts=500, pause=0.02):
    for _ in range(attempts):
        if condition():
            return True
        time.sleep(pause)
    return condition()


def process_gone(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            return any(line.startswith("State:") and "Z" in line.split()[1] for line in status)
    except FileNotFoundError:
        return True


class Server:
    def __init__(self, work, rules, extra=()):
        self.work = work
        self.rules_path = os.path.join(work, "rules.json")
        self.gates = os.path.join(work, "gates")
        self.log_path = os.path.join(work, "log.jsonl")
        os.makedirs(self.gates, exist_ok=True)
        self.write_rules(rules)
        port_file = os.path.join(work, "port")
        self.process = subprocess.Popen(
            [PYTHON, SERVER, "--root", os.path.join(work, "root"), "--port-file", port_file,
             "--rules", self.rules_path, "--gates", self.gates, "--log", self.log_path,
             "--lifetime", "120", *extra],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if not wait_for(lambda: os.path.exists(port_file)):
            self.stop()
            raise RuntimeError("server did not start")
        with open(port_file) as handle:
            self.port = int(handle.read())

    def write_rules(self, rules):
        text = rules if isinstance(rules, str) else json.dumps(rules)
        temporary = self.rules_path + ".tmp"
        with open(temporary, "w") as handle:
            handle.write(text)
        os.replace(temporary, self.rules_path)

    def request(self, method, path, body=None, headers=None, timeout=10):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def raw(self, path, timeout):
        """Bytes received until the server closes or goes quiet for `timeout` seconds."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as conn:
            conn.sendall(("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path).encode())
            received = b""
            try:
                while True:
                    piece = conn.recv(65536)
                    if not piece:
                        return received, "closed"
                    received += piece
            except socket.timeout:
                return received, "quiet"

    def log(self):
        with open(self.log_path) as handle:
            return [json.loads(line) for line in handle if line.strip()]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


class TestHttpServer(unittest.TestCase):
    RULES = [
        {"path": "/status", "status": 404, "body": "gone"},
        {"path": "/moved/*", "redirect": "/bytes.bin"},
        {"path": "/once", "status": 503, "times": 1},
        {"path": "/post-only", "method": "POST", "status": 201},
        {"path": "/zero", "body_hex": "610062", "headers": {"X-Extra": "yes"}},
        {"path": "/cut", "body": "0123456789", "truncate": 3},
        {"path": "/pause", "body": "0123456789", "stall": 0.2, "stall_after": 2},
        {"path": "/stuck", "body": "0123456789", "stall": -1, "stall_after": 4},
        {"path": "/silent", "delay": -1},
        {"path": "/drop", "drop": True},
        {"path": "/slow.bin", "throttle": 4000},
        {"path": "/echo", "echo": True},
        {"path": "/gated", "wait_for": "go", "body": "through"},
    ]

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qev-server-test-")
        root = os.path.join(self.work, "root")
        os.makedirs(os.path.join(root, "sub"))
        with open(os.path.join(root, "bytes.bin"), "wb") as handle:
            handle.write(BYTES)
        with open(os.path.join(root, "slow.bin"), "wb") as handle:
            handle.write(b"s" * 400)
        with open(os.path.join(root, "sub", "index.html"), "wb") as handle:
            handle.write(b"<p>index</p>")
        with open(os.path.join(self.work, "secret"), "wb") as handle:
            handle.write(b"outside the root")
        self.server = Server(self.work, self.RULES)

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def test_serves_files_exactly_and_nothing_outside_the_root(self):
        cases = [
            ("GET", "/bytes.bin", 200, BYTES),
            ("GET", "/bytes.bin?t=1", 200, BYTES),
            ("POST", "/bytes.bin", 200, BYTES),
            ("GET", "/sub/", 200, b"<p>index</p>"),
            ("GET", "/../secret", 404, None),
            ("GET", "/%2e%2e/secret", 404, None),
            ("GET", "/nothing", 404, None),
        ]
        for method, path, status, body in cases:
            with self.subTest(path=path):
                got_status, _, got_body = self.server.request(method, path)
                self.assertEqual(got_status, status)
                if body is not None:
                    self.assertEqual(got_body, body)
        status, headers, body = self.server.request("HEAD", "/bytes.bin")
        self.assertEqual((status, headers["Content-Length"], body), (200, str(len(BYTES)), b""))

    def test_answers_by_rule(self):
        cases = [
            ("GET", "/status", 404, b"gone"),
            ("GET", "/once", 503, b"status 503\n"),
            ("GET", "/once", 404, None),  # spent after one use; no such file
            ("GET", "/post-only", 404, None),
            ("POST", "/post-only", 201, b"status 201\n"),
            ("GET", "/zero", 200, b"a\x00b"),
            ("GET", "/slow.bin", 200, b"s" * 400),
            ("GET", "/pause", 200, b"0123456789"),
            ("POST", "/echo", 200, b"sent\x00back"),
            ("PUT", "/__qev/echo", 200, b"sent\x00back"),
        ]
        for method, path, status, body in cases:
            with self.subTest(method=method, path=path):
                got_status, _, got_body = self.server.request(
                    method, path, body=b"sent\x00back" if "echo" in path else None)
                self.assertEqual(got_status, status)
                if body is not None:
                    self.assertEqual(got_body, body)
        self.assertEqual(self.server.request("GET", "/zero")[1]["X-Extra"], "yes")
        self.assertEqual(self.server.request("POST", "/echo", body=b"x")[1]["X-Qev-Method"], "POST")
        status, headers, _ = self.server.request("GET", "/moved/a")
        self.assertEqual((status, headers["Location"]), (302, "/bytes.bin"))

    def test_reads_chunked_request_bodies(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
        connection.request("POST", "/echo", body=iter([b"one\x00", b"two"]),
                           encode_chunked=True, headers={"Transfer-Encoding": "chunked"})
        self.assertEqual(connection.getresponse().read(), b"one\x00two")
        connection.close()

    def test_faults_on_the_wire(self):
        received, ending = self.server.raw("/cut", timeout=10)
        head, _, body = received.partition(b"\r\n\r\n")
        self.assertIn(b"Content-Length: 10", head)
        self.assertEqual((body, ending), (b"012", "closed"))

        received, ending = self.server.raw("/stuck", timeout=0.5)
        head, _, body = received.partition(b"\r\n\r\n")
        self.assertIn(b"200", head.split(b"\r\n")[0])
        self.assertEqual((body, ending), (b"0123", "quiet"))

        self.assertEqual(self.server.raw("/silent", timeout=0.5), (b"", "quiet"))
        self.assertEqual(self.server.raw("/drop", timeout=10), (b"", "closed"))

    def test_gates_hold_requests_until_opened(self):
        self.assertEqual(self.server.raw("/gated", timeout=0.3), (b"", "quiet"))
        open(os.path.join(self.server.gates, "go"), "w").close()
        self.assertEqual(self.server.request("GET", "/gated")[2], b"through")
        self.server.write_rules([{"path": "/other", "wait_for": "posted-gate", "body": "ok"}])
        self.assertEqual(self.server.raw("/other", timeout=0.3), (b"", "quiet"))
        self.assertEqual(self.server.request("POST", "/__qev/gates/posted-gate")[0], 200)
        self.assertEqual(self.server.request("GET", "/other")[2], b"ok")
        self.assertEqual(self.server.request("POST", "/__qev/gates/..%2f")[0], 400)

    def test_rules_change_while_running(self):
        self.server.write_rules([{"path": "/bytes.bin", "status": 500}])
        self.assertEqual(self.server.request("GET", "/bytes.bin")[0], 500)
        self.server.write_rules("[{not json")  # refused; the previous rules stay
        self.assertEqual(self.server.request("GET", "/bytes.bin")[0], 500)

        posted = json.dumps([{"path": "/bytes.bin", "status": 418}]).encode()
        self.assertEqual(self.server.request("POST", "/__qev/rules", body=posted)[0], 200)
        self.assertEqual(self.server.request("GET", "/bytes.bin")[0], 418)
        for bad in ([{"path": "no-slash"}], [{"path": "/x", "bogus": 1}],
                    [{"path": "/x", "status": "500"}], [{"path": "/x", "body_hex": "zz"}]):
            with self.subTest(rules=bad):
                status, _, body = self.server.request("POST", "/__qev/rules",
                                                      body=json.dumps(bad).encode())
                self.assertEqual(status, 400)
                self.assertIn(b"rule 0", body)
        self.assertEqual(self.server.request("POST", "/__qev/rules", body=b"[]")[0], 200)
        self.assertEqual(self.server.request("GET", "/bytes.bin")[0], 500)

    def test_records_every_request_before_answering(self):
        self.server.request("GET", "/bytes.bin?t=5")
        self.server.request("POST", "/status", body=b"ab")
        self.server.request("GET", "/__qev/ping")
        entries = self.server.log()
        self.assertEqual([(e["method"], e["path"], e["query"], e["body_hex"], e["rule"])
                          for e in entries],
                         [("GET", "/bytes.bin", "t=5", "", None),
                          ("POST", "/status", "", "6162", "file:0")])
        listed = json.loads(self.server.request("GET", "/__qev/requests")[2])
        self.assertEqual(listed, entries)
        self.server.request("DELETE", "/__qev/requests")
        self.assertEqual(json.loads(self.server.request("GET", "/__qev/requests")[2]), [])


class TestServerLifetime(unittest.TestCase):
    def test_exits_after_its_lifetime(self):
        process = subprocess.Popen([PYTHON, SERVER, "--lifetime", "0.5"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = process.stdout.readline().decode()
        self.assertRegex(line, r"^listening http://127\.0\.0\.1:\d+/$")
        self.assertEqual(process.wait(30), 0)
        process.stdout.close()
        process.stderr.close()

    def test_exits_when_its_parent_dies(self):
        work = tempfile.mkdtemp(prefix="qev-server-test-")
        try:
            port_file = os.path.join(work, "port")
            script = ('"%s" "%s" --parent-pid $$ --port-file "%s" --lifetime 120 >/dev/null & '
                      'echo $!; while [ ! -s "%s" ]; do sleep 0.05; done'
                      % (PYTHON, SERVER, port_file, port_file))
            parent = subprocess.run(["/bin/sh", "-c", script], capture_output=True, timeout=30)
            server_pid = int(parent.stdout)
            self.assertTrue(wait_for(lambda: process_gone(server_pid)))
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_refuses_a_bad_rules_file_at_start(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json") as rules:
            rules.write('[{"path": "/x", "stall": "long"}]')
            rules.flush()
            result = subprocess.run([PYTHON, SERVER, "--rules", rules.name, "--lifetime", "5"],
                                    capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"'stall' must be a number", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
