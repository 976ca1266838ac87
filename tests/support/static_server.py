"""A folder served over HTTP on 127.0.0.1 from a thread of the test process,
without request lines on stderr. For tests that need plain files only; faults
need test_http_server.py."""
import http.server
import socket
import threading


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve_folder(directory, port):
    """The running server; end it with shutdown()."""
    handler = lambda *a, **k: _QuietHandler(*a, directory=directory, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server
