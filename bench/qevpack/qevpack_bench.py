#!/usr/bin/python3
"""qevpack's commands as whole processes beside their floors, interleaved.

    qevpack_bench.py QEVPACK FLOOR_DIR [--dir DIR] [--rounds N]
                     [--only create,list,diff,build] [--keep] [--tsv] [--json FILE]

FLOOR_DIR holds qevpack_create_floor, qevpack_list_floor and qevpack_measure
(this folder's C programs, built into the build's bin/). The trees are made in DIR (default: a
new folder in /dev/shm, so that the disk's noise stays out; the writers still
fsync):

  create  10,000 files of 3,300 bytes in 100 folders: qevpack create, the C
          floor writing the same archive, and tar -cf of the same folder
  list    the archive of create: qevpack list, and the C floor reading only
          the table
  build   a release source of 105 MB (luaScript/ and config/ 21 MB, img/
          84 MB): qevpack build, and cp -a of the source
  diff    two releases of that source, 10 % of the files changed (half of
          them at the same size): qevpack diff, and diff -rq of the two

Before timing, the floors' outputs are compared with qevpack's (the same
archive bytes, the same listing). Each round runs every command of a measure
once, in an order that turns from round to round; the table gives the median
wall time, the median peak RSS, and the ratio of the medians to the floor.
--tsv prints instead one line per command, tab-separated: measure, command,
median ms, floor, floor's median ms, ratio, RSS MiB, goal. --json FILE
writes every round's run to FILE in Google Benchmark's JSON shape, for
scripts/bench: "MEASURE/COMMAND" (create/qevpack_create, create/C_floor,
list/qevpack_list, build/cp_a, diff/diff_rq...) with its wall time in ms and
its peak RSS as "rss_mib"; beside them, as floors of memory, "create/data" (the
bytes archived) and "build/tables" and "diff/tables" (the largest entry plus the
archive tables held, over what qevpack --help itself takes). Not a test: it reports
figures.
"""
import argparse
import json
import os
import re
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

MIB = 1024 * 1024


MEASURE = None  # the launcher, qevpack_measure in FLOOR_DIR


def run(argv, stdout=None):
    """Wall seconds, peak RSS in bytes and exit code of one process."""
    done = subprocess.run([MEASURE, stdout or os.devnull] + argv, stderr=subprocess.PIPE,
                          check=True)
    seconds, rss, code = done.stderr.decode().split()[-3:]
    return float(seconds), int(rss) * 1024, int(code)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_create_tree(root, rng):
    for d in range(100):
        for f in range(100):
            write(os.path.join(root, "d%02d" % d, "f%03d.lua" % f), rng.randbytes(3300))


PLATFORM = b'{"id":"bench","params":{"platform_bench":{"upgradeurl":"http://127.0.0.1/"}}}'


def make_source(root, rng):
    """The files of a release source, by name."""
    files = {"config/platform.json": PLATFORM, "luaScript/main.lua": b"print('bench')\n"}
    for i in range(4000):
        files["luaScript/m%02d/s%04d.lua" % (i % 40, i)] = rng.randbytes(5000)
    for i in range(200):
        files["config/c%03d.json" % i] = rng.randbytes(2000)
    for i in range(840):
        files["img/p%02d/i%04d.png" % (i % 20, i)] = rng.randbytes(100000)
    for name, data in files.items():
        write(os.path.join(root, name), data)
    return files


def change_source(root, files, rng):
    """A tenth of the files changed: half keep their size, half do not."""
    names = sorted(n for n in files if n not in ("config/platform.json", "luaScript/main.lua"))
    for k, name in enumerate(rng.sample(names, len(names) // 10)):
        data = bytearray(files[name])
        if k % 2:
            data[rng.randrange(len(data))] ^= 0xFF
        else:
            data += b"-- changed\n"
        write(os.path.join(root, name), bytes(data))


def check(what, ok):
    if not ok:
        sys.exit("qevpack_bench: " + what)


class Measure:
    def __init__(self, name, goal, floor, commands, before=None):
        self.name, self.goal, self.floor = name, goal, floor
        self.commands = commands  # label -> argv
        self.before = before  # label -> callable run untimed before each run
        self.times = {label: [] for label in commands}
        self.rss = {label: [] for label in commands}

    def round(self, turn):
        labels = list(self.commands)
        labels = labels[turn % len(labels):] + labels[:turn % len(labels)]
        for label in labels:
            if self.before:
                self.before(label)
            wall, rss, code = run(self.commands[label])
            # diff -rq says 1 when the trees differ, as they do here.
            check("%s failed with %d" % (label, code), code == 0 or (label == "diff -rq"
                                                                     and code == 1))
            self.times[label].append(wall)
            self.rss[label].append(rss)


def entry(name, ms, rss):
    return {"run_name": name, "run_type": "iteration", "real_time": ms, "time_unit": "ms",
            "rss_mib": rss / MIB}


def write_json(path, measures, bare, base):
    runs = []
    for m in measures:
        for label in m.commands:
            name = m.name.split()[0] + "/" + re.sub(r"[^A-Za-z0-9]+", "_", label).strip("_")
            runs += [entry(name, t * 1000, r) for t, r in zip(m.times[label], m.rss[label])]
    if any(m.name.startswith("create") for m in measures):
        runs.append(entry("create/data", 0, 10000 * 3300))
    release = os.path.join(base, "r1", "rvqapzd.bat")
    if os.path.exists(release):
        # One entry at a time and the archive's table (what of the archive is not
        # the entries' bytes): all that a streaming build or diff must hold.
        source = os.path.join(base, "src1")
        sizes = {os.path.relpath(os.path.join(d, f), source): os.path.getsize(os.path.join(d, f))
                 for d, _, names in os.walk(source) for f in names}
        archived = sum(size for name, size in sizes.items()
                       if not os.path.exists(os.path.join(base, "r1", name)))
        table = max(os.path.getsize(release) - archived, 0)
        # diff holds the tables of both releases.
        for key, tables in (("build", 1), ("diff", 2)):
            runs.append(entry(key + "/tables", 0, bare + max(sizes.values()) + tables * table))
    with open(path, "w", encoding="utf-8") as out:
        json.dump({"benchmarks": runs}, out, indent=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("qevpack")
    parser.add_argument("floors")
    parser.add_argument("--dir")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--only", default="create,list,build,diff")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--tsv", action="store_true")
    parser.add_argument("--json", metavar="FILE")
    args = parser.parse_args()
    qevpack = os.path.abspath(args.qevpack)
    create_floor = os.path.join(args.floors, "qevpack_create_floor")
    list_floor = os.path.join(args.floors, "qevpack_list_floor")
    global MEASURE
    MEASURE = os.path.join(args.floors, "qevpack_measure")
    only = set(args.only.split(","))
    base = args.dir or tempfile.mkdtemp(prefix="qevpack-bench-",
                                        dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    os.makedirs(base, exist_ok=True)
    rng = random.Random(26)
    tar, cp, diff = shutil.which("tar"), shutil.which("cp"), shutil.which("diff")
    measures = []
    try:
        tree = os.path.join(base, "tree")
        archive = os.path.join(base, "tree.bat")
        if only & {"create", "list"}:
            make_create_tree(tree, rng)
            check("qevpack create failed", run([qevpack, "create", archive, tree])[2] == 0)
            floor_out = os.path.join(base, "floor.bat")
            check("create floor failed", run([create_floor, floor_out, tree])[2] == 0)
            check("the create floor writes other bytes than qevpack",
                  open(archive, "rb").read() == open(floor_out, "rb").read())
            listed, floor_listed = os.path.join(base, "list.txt"), os.path.join(base, "floor.txt")
            run([qevpack, "list", archive], listed)
            run([list_floor, archive], floor_listed)
            check("the list floor prints other lines than qevpack",
                  open(listed, "rb").read() == open(floor_listed, "rb").read())
        if "create" in only:
            measures.append(Measure(
                "create 10k x 3,300 B", "<= 1.15x the C floor, RSS <= 1.3x the data (43 MB)",
                "C floor", {
                    "qevpack create": [qevpack, "create", os.path.join(base, "c1.bat"), tree],
                    "C floor": [create_floor, os.path.join(base, "c2.bat"), tree],
                    "tar -cf": [tar, "-cf", os.path.join(base, "c3.tar"), "-C", tree, "."],
                }))
        if "list" in only:
            measures.append(Measure("list 10k entries", "<= 1.3x the C floor", "C floor", {
                "qevpack list": [qevpack, "list", archive],
                "C floor": [list_floor, archive],
            }))
        src1, src2 = os.path.join(base, "src1"), os.path.join(base, "src2")
        r1, r2 = os.path.join(base, "r1"), os.path.join(base, "r2")
        if only & {"build", "diff"}:
            files = make_source(src1, rng)
            shutil.copytree(src1, src2)
            change_source(src2, files, rng)
            for src, out, version in ((src1, r1, "1.0.0.0"), (src2, r2, "1.0.0.1")):
                check("qevpack build failed",
                      run([qevpack, "build", src, out, "--version", version])[2] == 0)
        built = {"qevpack build": os.path.join(base, "b1"), "cp -a": os.path.join(base, "b2")}

        def clear(label):
            shutil.rmtree(built[label], ignore_errors=True)

        if "build" in only:
            measures.append(Measure("build 105 MB", "<= 1.5x cp -a, RSS <= largest entry + tables",
                                    "cp -a", {
                                        "qevpack build": [qevpack, "build", src1,
                                                          built["qevpack build"], "--version",
                                                          "1.0.0.0"],
                                        "cp -a": [cp, "-a", src1, built["cp -a"]],
                                    }, clear))
        if "diff" in only:
            measures.append(Measure("diff 10 % changed", "<= 1.5x diff -rq, RSS <= largest "
                                    "entry + tables", "diff -rq", {
                                        "qevpack diff": [qevpack, "diff", r1, r2, "--version",
                                                         "1.0.0.1", "--out",
                                                         os.path.join(base, "p.dat")],
                                        "diff -rq": [diff, "-rq", r1, r2],
                                    }))
        bare = [run([qevpack, "--help"])[1] for _ in range(3)]
        for m in measures:
            m.round(0)  # warms the page cache; not counted
            for label in m.times:
                m.times[label].clear()
                m.rss[label].clear()
            for turn in range(args.rounds):
                m.round(turn)
        if args.json:
            write_json(args.json, measures, statistics.median(bare), base)
            return
        if args.tsv:
            for m in measures:
                floor = statistics.median(m.times[m.floor])
                for label in m.commands:
                    median = statistics.median(m.times[label])
                    print("\t".join([m.name, label, "%.1f" % (median * 1000), m.floor,
                                     "%.1f" % (floor * 1000), "%.2f" % (median / floor),
                                     "%.1f" % (statistics.median(m.rss[label]) / MIB),
                                     m.goal]))
            return
        print("%-22s %-16s %10s %10s %9s %8s  %s" % ("measure", "command", "median ms", "min ms",
                                                    "RSS MiB", "ratio", "goal"))
        for m in measures:
            floor = statistics.median(m.times[m.floor])
            for i, label in enumerate(m.commands):
                median = statistics.median(m.times[label])
                print("%-22s %-16s %10.1f %10.1f %9.1f %7.2fx  %s" % (
                    m.name if i == 0 else "", label, median * 1000, min(m.times[label]) * 1000,
                    statistics.median(m.rss[label]) / MIB, median / floor,
                    m.goal if i == 0 else ""))
        print("(%d rounds, interleaved; qevpack --help alone: %.1f MiB RSS; trees in %s)" % (
            args.rounds, statistics.median(bare) / MIB, base))
    finally:
        if not args.keep and not args.dir:
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
