"""nginx on 127.0.0.1 for Python tests and benchmarks: one server in the
foreground, a child of the caller, with its files in a folder of its own, and
the http block of a caching proxy (proxy_cache) in front of another port.

    origin = Nginx(folder, port, "    include %s;" % conf)
    cache = Nginx(cache_folder, cache_port, cache_block(cache_folder, cache_port, port))
    ...
    cache.stop(); origin.stop()

Each access log line is "URI STATUS BYTES_SENT CACHE_STATUS" (CACHE_STATUS is
"-" where nothing is cached: HIT, MISS, REVALIDATED, EXPIRED... at a cache).
"""
import os
import signal
import socket
import subprocess
import time

NGINX = "/usr/sbin/nginx"


def wait_listening(port, process, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.05)
    return False


class Nginx:
    """One nginx in the foreground with its files in folder; stopped by stop()."""

    def __init__(self, folder, port, http_body):
        self.folder = folder
        self.log = os.path.join(folder, "access.log")
        os.makedirs(os.path.join(folder, "temp"), exist_ok=True)
        conf = os.path.join(folder, "nginx.conf")
        with open(conf, "w") as f:
            f.write("""daemon off;
master_process off;
worker_processes 1;
pid %(dir)s/nginx.pid;
error_log %(dir)s/error.log warn;
events { worker_connections 4096; }
http {
    log_format qev '$request_uri $status $bytes_sent $upstream_cache_status';
    access_log %(dir)s/access.log qev;
    client_body_temp_path %(dir)s/temp/body;
    proxy_temp_path %(dir)s/temp/proxy;
    fastcgi_temp_path %(dir)s/temp/fastcgi;
    uwsgi_temp_path %(dir)s/temp/uwsgi;
    scgi_temp_path %(dir)s/temp/scgi;
%(body)s
}
""" % {"dir": folder, "body": http_body})
        self.process = subprocess.Popen([NGINX, "-c", conf, "-p", folder, "-e",
                                         os.path.join(folder, "error.log")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if not wait_listening(port, self.process):
            self.stop()
            raise RuntimeError("nginx did not start on port %d: %s" % (port, self.errors()))

    def errors(self):
        try:
            with open(os.path.join(self.folder, "error.log"), errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGQUIT)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stderr.close()

    def lines(self):
        """The access log so far, each line split into its fields."""
        try:
            with open(self.log) as f:
                return [line.split() for line in f if line.strip()]
        except FileNotFoundError:
            return []


def cache_block(folder, port, upstream_port, keep=None):
    """An http block body: a cache on port in front of upstream_port, keeping
    what the upstream's Cache-Control allows and revalidating it by ETag; with
    keep (an nginx time, "10m"), keeping every 200 that long whatever the
    upstream says, as an edge that lags behind."""
    lag = ("\n            proxy_ignore_headers Cache-Control Expires;"
           "\n            proxy_cache_valid 200 %s;" % keep) if keep else ""
    return """    proxy_cache_path %(dir)s/cache levels=1:2 keys_zone=edge:10m max_size=1g inactive=60m
                     use_temp_path=off;
    server {
        listen 127.0.0.1:%(port)d;
        location / {
            proxy_pass http://127.0.0.1:%(upstream)d;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
            proxy_cache edge;
            # One request per file goes on while the others wait for it.
            proxy_cache_lock on;
            proxy_cache_lock_timeout 30s;
            proxy_cache_revalidate on;
            proxy_cache_use_stale updating;
            proxy_cache_background_update on;%(lag)s
        }
    }""" % {"dir": folder, "port": port, "upstream": upstream_port, "lag": lag}
