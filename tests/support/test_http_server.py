#!/usr/bin/python3
"""Static HTTP server for tests, on 127.0.0.1 only, with faults injected per path.

Usage and the rule format are in README.md beside this file. Standard library only.
"""

import argparse
import fnmatch
import json
import os
import re
import signal
import socketserver
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer

CONTROL_PREFIX = "/__qev/"
GATE_NAME = re.compile(r"^[A-Za-z0-9_.-]+$")

RULE_KEYS = {
    "path", "method", "times", "drop", "delay", "wait_for", "status", "redirect", "body",
    "body_hex", "echo", "headers", "content_type", "truncate", "stall", "stall_after",
    "throttle",
}

stop_event = threading.Event()


class RuleError(ValueError):
    pass


def check_rule(index, rule):
    where = "rule %d" % index
    if not isinstance(rule, dict):
        raise RuleError("%s: expected an object, got %s" % (where, type(rule).__name__))
    unknown = sorted(set(rule) - RULE_KEYS)
    if unknown:
        raise RuleError("%s: unknown key(s) %s" % (where, ", ".join(unknown)))
    if not isinstance(rule.get("path"), str) or not rule["path"].startswith("/"):
        raise RuleError("%s: 'path' must be a text starting with '/'" % where)
    numbers = {
        "times": int, "status": int, "truncate": int, "stall_after": int, "throttle": int,
        "delay": (int, float), "stall": (int, float),
    }
    for key, kind in numbers.items():
        if key in rule and (isinstance(rule[key], bool) or not isinstance(rule[key], kind)):
            raise RuleError("%s: '%s' must be a number" % (where, key))
    for key in ("method", "redirect", "body", "body_hex", "content_type", "wait_for"):
        if key in rule and not isinstance(rule[key], str):
            raise RuleError("%s: '%s' must be a text" % (where, key))
    if "body_hex" in rule:
        try:
            bytes.fromhex(rule["body_hex"])
        except ValueError:
            raise RuleError("%s: 'body_hex' is not hexadecimal" % where) from None
    if "wait_for" in rule and not GATE_NAME.match(rule["wait_for"]):
        raise RuleError("%s: 'wait_for' must be a plain gate name" % where)
    if "headers" in rule and not (isinstance(rule["headers"], dict) and all(
            isinstance(k, str) and isinstance(v, str) for k, v in rule["headers"].items())):
        raise RuleError("%s: 'headers' must map texts to texts" % where)
    if "throttle" in rule and rule["throttle"] <= 0:
        raise RuleError("%s: 'throttle' must be above 0" % where)
    return rule


def parse_rules(text):
    try:
        value = json.loads(text) if text.strip() else []
    except json.JSONDecodeError as error:
        raise RuleError("rules are not JSON: %s" % error) from None
    if isinstance(value, dict):
        value = value.get("rules", [])
    if not isinstance(value, list):
        raise RuleError("rules must be a list of objects")
    return [check_rule(i, rule) for i, rule in enumerate(value)]


class RuleBook:
    """Rules posted to the control endpoint come first, then those of the rules file.

    The file is read before every request; a change resets the use counts of its rules.
    """

    def __init__(self, path):
        self.lock = threading.Lock()
        self.path = path
        self.file_text = None
        self.file_rules = []
        self.posted_rules = []
        self.uses = {}
        if path:
            self.reload_file(force=True)

    def reload_file(self, force=False):
        # Compared by content: a rename can reuse an inode within one timestamp tick.
        try:
            with open(self.path, encoding="utf-8") as handle:
                text = handle.read()
        except FileNotFoundError:
            text = None
        if text == self.file_text and not force:
            return
        try:
            rules = parse_rules(text) if text is not None else []
        except RuleError as error:
            if force:
                raise
            print("test_http_server: %s: %s; keeping the previous rules" % (self.path, error),
                  file=sys.stderr, flush=True)
            self.file_text = text
            return
        self.file_text = text
        self.file_rules = rules
        self.uses = {key: n for key, n in self.uses.items() if key[0] == "posted"}

    def set_posted(self, rules):
        with self.lock:
            self.posted_rules = rules
            self.uses = {key: n for key, n in self.uses.items() if key[0] == "file"}

    def match(self, method, path):
        """The first live rule for this request, counted as used, and its label."""
        with self.lock:
            if self.path:
                self.reload_file()
            for source, rules in (("posted", self.posted_rules), ("file", self.file_rules)):
                for index, rule in enumerate(rules):
                    if not fnmatch.fnmatchcase(path, rule["path"]):
                        continue
                    if "method" in rule and rule["method"].upper() != method:
                        continue
                    key = (source, index)
                    if "times" in rule and self.uses.get(key, 0) >= rule["times"]:
                        continue
                    self.uses[key] = self.uses.get(key, 0) + 1
                    return rule, "%s:%d" % key
        return None, None


class Gates:
    """Named gates that held requests wait for; open when posted or when a file of
    that name exists in the gate folder."""

    def __init__(self, folder):
        self.folder = folder
        self.opened = set()
        self.lock = threading.Lock()

    def open(self, name):
        with self.lock:
            self.opened.add(name)

    def is_open(self, name):
        with self.lock:
            if name in self.opened:
                return True
        return bool(self.folder) and os.path.exists(os.path.join(self.folder, name))

    def wait(self, name):
        while not self.is_open(name):
            if stop_event.wait(0.02):
                return False
        return True


class RequestLog:
    def __init__(self, path):
        self.lock = threading.Lock()
        self.entries = []
        self.path = path
        if path:
            open(path, "w").close()

    def add(self, entry):
        with self.lock:
            entry["seq"] = len(self.entries) + 1
            self.entries.append(entry)
            if self.path:
                # One write a line, so a reader never sees half of one.
                fd = os.open(self.path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
                try:
                    os.write(fd, (json.dumps(entry) + "\n").encode("utf-8"))
                finally:
                    os.close(fd)

    def snapshot(self):
        with self.lock:
            return list(self.entries)

    def clear(self):
        with self.lock:
            self.entries = []
            if self.path:
                open(self.path, "w").close()


def sleep_or_stop(seconds):
    """False when the server is stopping. A negative time waits until then."""
    if seconds < 0:
        stop_event.wait()
        return False
    return not stop_event.wait(seconds)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "qev-test-server/1"

    def handle(self):
        # A client that gave up (a time-out) is no error of the server's.
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, format, *args):
        if self.server.verbose:
            sys.stderr.write("test_http_server: %s\n" % (format % args))

    def do_GET(self):
        self.handle_any()

    def do_HEAD(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def do_DELETE(self):
        self.handle_any()

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            parts = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(parts)
                parts.append(self.rfile.read(size))
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(url.path)
        body = self.read_body()
        if path.startswith(CONTROL_PREFIX):
            self.handle_control(path[len(CONTROL_PREFIX):], url.query, body)
            return
        rule, label = self.server.rules.match(self.command, path)
        self.server.log.add({
            "method": self.command, "path": path, "query": url.query,
            "body_size": len(body), "body_hex": body[:1024].hex(), "rule": label,
        })
        if rule is None:
            self.serve_file(path)
        else:
            self.apply_rule(rule, path, body)

    # Control endpoint: rules, gates, the request log, an echo.
    def handle_control(self, action, query, body):
        if action == "ping":
            self.answer(200, b"ok\n")
        elif action == "echo":
            self.answer(200, body, headers={"X-Qev-Method": self.command})
        elif action == "rules" and self.command == "POST":
            try:
                self.server.rules.set_posted(parse_rules(body.decode("utf-8")))
            except (RuleError, UnicodeDecodeError) as error:
                self.answer(400, ("%s\n" % error).encode())
                return
            self.answer(200, b"ok\n")
        elif action == "requests" and self.command == "GET":
            self.answer(200, json.dumps(self.server.log.snapshot()).encode(),
                        content_type="application/json")
        elif action == "requests" and self.command == "DELETE":
            self.server.log.clear()
            self.answer(200, b"ok\n")
        elif action.startswith("gates/") and self.command == "POST":
            name = action[len("gates/"):]
            if not GATE_NAME.match(name):
                self.answer(400, b"bad gate name\n")
                return
            self.server.gates.open(name)
            self.answer(200, b"ok\n")
        else:
            self.answer(404, ("no control action %s %s\n" % (self.command, action)).encode())

    def file_bytes(self, path):
        root = self.server.root
        if not root:
            return None
        relative = path.lstrip("/")
        full = os.path.realpath(os.path.join(root, relative))
        if full != root and not full.startswith(root + os.sep):
            return None
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        try:
            with open(full, "rb") as handle:
                return handle.read()
        except OSError:
            return None

    def serve_file(self, path):
        data = self.file_bytes(path)
        if data is None:
            self.answer(404, ("not found: %s\n" % path).encode())
        else:
            self.answer(200, data)

    def apply_rule(self, rule, path, request_body):
        if "wait_for" in rule and not self.server.gates.wait(rule["wait_for"]):
            self.close_connection = True
            return
        if "delay" in rule and not sleep_or_stop(rule["delay"]):
            self.close_connection = True
            return
        if rule.get("drop"):
            self.close_connection = True
            return
        headers = dict(rule.get("headers", {}))
        if "redirect" in rule:
            headers["Location"] = rule["redirect"]
            status = rule.get("status", 302)
            body = rule.get("body", "redirecting to %s\n" % rule["redirect"]).encode()
        else:
            status = rule.get("status", 200)
            if rule.get("echo"):
                body = request_body
                headers.setdefault("X-Qev-Method", self.command)
            elif "body_hex" in rule:
                body = bytes.fromhex(rule["body_hex"])
            elif "body" in rule:
                body = rule["body"].encode("utf-8")
            elif "status" in rule and rule["status"] != 200:
                body = ("status %d\n" % status).encode()
            else:
                body = self.file_bytes(path)
                if body is None:
                    status, body = 404, ("not found: %s\n" % path).encode()
        self.answer(status, body, headers=headers,
                    content_type=rule.get("content_type", "application/octet-stream"),
                    truncate=rule.get("truncate"), stall=rule.get("stall"),
                    stall_after=rule.get("stall_after"), throttle=rule.get("throttle"))

    def answer(self, status, body, headers=None, content_type="application/octet-stream",
               truncate=None, stall=None, stall_after=None, throttle=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        faulty = truncate is not None or stall is not None
        if faulty:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command == "HEAD":
            return
        if truncate is not None:
            body = body[:max(0, truncate)]
        if stall is not None:
            cut = len(body) // 2 if stall_after is None else max(0, min(stall_after, len(body)))
            self.send_bytes(body[:cut], throttle)
            if not sleep_or_stop(stall):
                return
            body = body[cut:]
        self.send_bytes(body, throttle)

    def send_bytes(self, data, throttle):
        try:
            if not throttle:
                self.wfile.write(data)
                self.wfile.flush()
                return
            step = max(1, throttle // 20)
            for start in range(0, len(data), step):
                piece = data[start:start + step]
                self.wfile.write(piece)
                self.wfile.flush()
                if not sleep_or_stop(len(piece) / throttle):
                    return
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def watch(parent_pid, deadline):
    while not stop_event.wait(0.2):
        if time.monotonic() >= deadline:
            print("test_http_server: lifetime over, exiting", file=sys.stderr, flush=True)
            break
        if parent_pid and os.getppid() != parent_pid:
            break
    stop_event.set()


def write_atomically(path, text):
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "w", encoding="utf-8") as handle:
        handle.write(text)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description="Static HTTP test server on 127.0.0.1.")
    parser.add_argument("--root", help="folder served as /")
    parser.add_argument("--port", type=int, default=0, help="0 (default) picks a free port")
    parser.add_argument("--port-file", help="the port is written here once listening")
    parser.add_argument("--rules", help="JSON rules file, read again when it changes")
    parser.add_argument("--gates", help="folder whose file names are open gates")
    parser.add_argument("--log", help="one JSON line per request is appended here")
    parser.add_argument("--lifetime", type=float, default=300,
                        help="seconds until the server exits by itself (default 300)")
    parser.add_argument("--parent-pid", type=int, default=0,
                        help="exit when this process is no longer the parent")
    parser.add_argument("--verbose", action="store_true", help="log each request on stderr")
    args = parser.parse_args()

    try:
        rules = RuleBook(args.rules)
    except (RuleError, OSError) as error:
        print("test_http_server: %s" % error, file=sys.stderr)
        return 2

    server = Server(("127.0.0.1", args.port), Handler)
    server.root = os.path.realpath(args.root) if args.root else None
    server.rules = rules
    server.gates = Gates(args.gates)
    server.log = RequestLog(args.log)
    server.verbose = args.verbose

    signal.signal(signal.SIGTERM, lambda *_: stop_event.set())
    signal.signal(signal.SIGINT, lambda *_: stop_event.set())
    port = server.server_address[1]
    if args.port_file:
        write_atomically(args.port_file, "%d\n" % port)
    print("listening http://127.0.0.1:%d/" % port, flush=True)

    serving = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                               daemon=True)
    serving.start()
    watcher = threading.Thread(target=watch,
                               args=(args.parent_pid, time.monotonic() + args.lifetime),
                               daemon=True)
    watcher.start()
    while not stop_event.wait(0.5):
        pass
    server.shutdown()
    server.server_close()
    # Handler threads may sit in a socket write; they are daemons and die with us.
    os._exit(0)


if __name__ == "__main__":
    sys.exit(main())
