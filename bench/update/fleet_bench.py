#!/usr/bin/python3
"""A fleet of update clients on one machine: qevdesktop processes (the whole
app: the controller, its downloads and the upgrade service), each with its own
writable folder, update the demo from 1.0.0.0 to 1.0.0.2 through two nginx
proxy_cache caches in front of an nginx origin that serves the folder qevpack
release wrote with the server block of --nginx-conf. All on 127.0.0.1; nginx
is started and stopped here. Not a test: it reports figures.

    fleet_bench.py QEVDESKTOP QEVPACK SOURCE_DIR [--clients N] [--parallel P]
                   [--time-limit S] [--frames F] [--gzip] [--keep]

Every client must end on 1.0.0.2 with a document copy equal to a clean update
(the release's archive entries and plain files, byte for byte); the report
gives p50/p99 time per client (the whole process: JVM start, update, first
frames), bytes per client at the caches, and the requests that reached the
origin, from its access log.
"""
import argparse
import concurrent.futures
import hashlib
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "support"))
from nginx import Nginx, cache_block  # noqa: E402

NEWEST = "1.0.0.2"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def qevpack(args, *more, **kwargs):
    return subprocess.run([args.qevpack] + list(more), check=True, capture_output=True,
                          **kwargs).stdout


def with_platform(args, source, target, server):
    """The app's release with its update server set and the manifests at stable
    addresses ("cachebust": false), so that the caches can hold them."""
    shutil.copytree(source, target)
    archive = os.path.join(target, "rvqapzd.bat")
    text = qevpack(args, "cat", archive, "config/platform.json").decode()
    start = text.index('"upgradeserver"')
    end = text.index(",", start)
    text = (text[:start] + '"upgradeserver": "%s"' % server + text[end:]).replace(
        '"id": "qevdemo",', '"id": "qevdemo", "cachebust": false,')
    path = target + ".platform.json"
    with open(path, "w") as f:
        f.write(text)
    qevpack(args, "add", archive, "config/platform.json", path)


def digest_tree(root):
    """Relative name -> SHA-256 of every file, without the logs of a run."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = hashlib.sha256(f.read()).hexdigest()
    return found


def archive_entries(args, archive):
    entries = {}
    for line in qevpack(args, "list", archive, text=True).splitlines():
        if line.strip():
            name = line.split(" ", 1)[1]
            entries[name] = qevpack(args, "cat", archive, name)
    return entries


def clean_update_problem(args, document, release, assets):
    """Why document is not a clean update of release (the app's own
    config/platform.json aside, which no package changes); None when it is."""
    entries = archive_entries(args, os.path.join(document, "rvqapzd.bat"))
    expected = archive_entries(args, os.path.join(release, "rvqapzd.bat"))
    expected["config/platform.json"] = qevpack(args, "cat", os.path.join(assets, "rvqapzd.bat"),
                                               "config/platform.json")
    if entries != expected:
        differ = sorted(set(entries) ^ set(expected)) or sorted(
            n for n in entries if entries[n] != expected[n])
        return "archive entries differ: %s" % differ[:5]
    plain = {n: d for n, d in digest_tree(document).items() if n not in ("rvqapzd.bat",)}
    wanted = {n: d for n, d in digest_tree(release).items()
              if n != "rvqapzd.bat" and not n.startswith("shader/")}
    if plain != wanted:
        return "plain files differ: %s" % sorted(set(plain.items()) ^ set(wanted.items()))[:5]
    return None


def run_client(args, assets, writable):
    started = time.monotonic()
    result = subprocess.run([args.qevdesktop, "--assets", assets, "--writable", writable,
                             "--answers", "yes", "--frames", str(args.frames)],
                            capture_output=True, text=True, timeout=args.client_timeout)
    elapsed = time.monotonic() - started
    problem = None
    mark = os.path.join(writable, "demo_mark.txt")
    if result.returncode != 0 or "update: finished, game started" not in result.stdout:
        problem = "status %d: %s" % (result.returncode, (result.stdout + result.stderr)[-400:])
    elif not os.path.exists(mark) or open(mark).read() != NEWEST + "\n":
        problem = "not on %s" % NEWEST
    return elapsed, problem


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("qevdesktop")
    parser.add_argument("qevpack")
    parser.add_argument("source_dir")
    parser.add_argument("--clients", type=int, default=100)
    parser.add_argument("--parallel", type=int, default=6)
    parser.add_argument("--time-limit", type=float, default=600,
                        help="no client starts after this many seconds")
    parser.add_argument("--client-timeout", type=float, default=120)
    parser.add_argument("--frames", type=int, default=240)
    parser.add_argument("--gzip", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    args.qevpack = os.path.abspath(args.qevpack)

    work = tempfile.mkdtemp(prefix="qev-fleet-")
    servers = []
    try:
        origin_port, ports = free_port(), [free_port(), free_port()]
        subprocess.run(["/usr/bin/python3",
                        os.path.join(args.source_dir, "demo/tools/make_releases.py"), work,
                        "127.0.0.1:%d" % ports[0], args.qevpack], check=True,
                       stdout=subprocess.DEVNULL)
        releases = [os.path.join(work, "releases", v) for v in ("1.0.0.0", "1.0.0.1", NEWEST)]
        folder = os.path.join(work, "origin", "qevdemo")
        conf = os.path.join(work, "origin", "qevdemo.conf")
        qevpack(args, "release", "--out", folder, *(["--gzip"] if args.gzip else []),
                "--nginx-conf", conf, "--nginx-listen", "127.0.0.1:%d" % origin_port,
                "--nginx-path", "/qevdemo", *releases)
        apps = []
        for i, port in enumerate(ports):
            assets = os.path.join(work, "app-%d" % i)
            with_platform(args, releases[0], assets, "127.0.0.1:%d" % port)
            apps.append(assets)
        origin = Nginx(os.path.join(work, "origin-nginx"), origin_port,
                       "    include %s;" % conf)
        servers.append(origin)
        caches = []
        for i, port in enumerate(ports):
            cache_dir = os.path.join(work, "cache-%d" % i)
            os.makedirs(cache_dir)
            caches.append(Nginx(cache_dir, port, cache_block(cache_dir, port, origin_port)))
        servers.extend(caches)

        deadline = time.monotonic() + args.time_limit
        times, problems, skipped = [], [], 0
        writables = []

        def client(i):
            if time.monotonic() > deadline:
                return None
            writable = os.path.join(work, "clients", "%04d" % i)
            os.makedirs(writable)
            writables.append((i, writable))
            return run_client(args, apps[i % 2], writable)

        began = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(args.parallel) as pool:
            for outcome in pool.map(client, range(args.clients)):
                if outcome is None:
                    skipped += 1
                    continue
                times.append(outcome[0])
                if outcome[1]:
                    problems.append(outcome[1])
        wall = time.monotonic() - began

        # One client of each cache checked entry by entry, the rest against it file by file.
        references = {}
        for i, writable in sorted(writables):
            document = os.path.join(writable, "qevdemo")
            if not os.path.isdir(document):
                continue
            group = i % 2
            tree = digest_tree(document)
            if group not in references:
                problem = clean_update_problem(args, document, releases[2], apps[group])
                if problem:
                    problems.append("client %d: %s" % (i, problem))
                references[group] = tree
            elif tree != references[group]:
                problems.append("client %d: its document copy differs from client %d's" %
                                (i, group))

        for server in servers:
            server.stop()
        servers = []
        origin_lines = origin.lines()
        by_file = {}
        for uri, status, *_ in origin_lines:
            key = "%s %s" % (uri.split("?")[0], status)
            by_file[key] = by_file.get(key, 0) + 1
        cache_lines = [line for c in caches for line in c.lines()]
        cache_bytes = sum(int(line[2]) for line in cache_lines)
        statuses = {}
        for line in cache_lines:
            statuses[line[3]] = statuses.get(line[3], 0) + 1
        ran = len(times)
        print("clients: %d ran, %d skipped at the time limit, %d in parallel, %.1f s in all" %
              (ran, skipped, args.parallel, wall))
        print("on %s with a clean document copy: %d of %d" % (NEWEST, ran - len(problems), ran))
        if times:
            print("time per client: p50 %.2f s, p99 %.2f s, max %.2f s" %
                  (percentile(times, 0.5), percentile(times, 0.99), max(times)))
            print("bytes per client at the caches: %.0f (%d requests in all, cache status %s)" %
                  (cache_bytes / ran, len(cache_lines), statuses))
        print("requests that reached the origin: %d" % len(origin_lines))
        for key in sorted(by_file):
            print("    %4d  %s" % (by_file[key], key))
        for problem in problems[:10]:
            print("problem: " + problem)
        return 1 if problems or skipped else 0
    finally:
        for server in servers:
            server.stop()
        if args.keep:
            print("work folder: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
