#!/usr/bin/python3
"""The demo's frame time in a window on Xvfb beside the same frames headless
(a pbuffer), from the loop's own count of each frame's work (QEV_LOG=qev=debug;
QEV_FRAME_FINISH=1 counts a pbuffer's frame to its last pixel), and the floor
of a window: window_floor_bench drawing and swapping the same way in both.
The window is shown as qevdesktop shows it (GLX where it has an ES profile);
the rows "on EGL" force SDL's EGL path (SDL_VIDEO_X11_FORCE_EGL=1), whose
frames go down the X socket, for comparison. Prints one line per run and the
ratios.

    window_frame.py BUILD [FRAMES [ROUNDS]] [--json FILE]
        (BUILD: the build folder, e.g. build; 600 frames, 5 rounds)

--json FILE also writes each run's median frame time to FILE in Google
Benchmark's JSON shape, for scripts/bench: window/qevdesktop_window,
window/qevdesktop_headless, window/floor_window and window/floor_pbuffer;
without Xvfb it writes only {"skipped": "no Xvfb"}.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(ROOT, "demo", "tools"))
from xserver import Xvfb  # noqa: E402
from make_releases import stage_release  # noqa: E402

WORK = re.compile(r"frame work over (\d+) frames .*median ([\d.]+) ms, 90th percentile ([\d.]+) ms, "
                  r"mean ([\d.]+) ms")
# What the window's context is on, as qevdesktop and the floor say it.
BINDING = re.compile(r"window \d+x\d+ \((?:surface \d+x\d+, )?(GLX|EGL)\)")


def measured(name, args, env, extra):
    run = subprocess.run(args, env=dict(env, **extra.get("env", {})), capture_output=True, text=True, timeout=600,
                         start_new_session=True)
    found = WORK.search(run.stderr)
    if run.returncode != 0 or not found:
        sys.exit("%s failed (status %d):\n%s" % (name, run.returncode, run.stderr[-3000:]))
    binding = BINDING.search(run.stdout + run.stderr)
    expect = extra.get("expect")
    if expect and (not binding or binding[1] != expect):
        sys.exit("%s: the window is not on %s:\n%s" % (name, expect, run.stderr[-3000:]))
    frames, median, p90, mean = int(found[1]), float(found[2]), float(found[3]), float(found[4])
    print("%-28s %6d frames  median %7.3f ms  p90 %7.3f ms  mean %7.3f ms" % (
        name, frames, median, p90, mean))
    return median


def main():
    json_out = None
    if "--json" in sys.argv[:-1]:
        at = sys.argv.index("--json")
        json_out = sys.argv[at + 1]
        del sys.argv[at:at + 2]
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    if json_out and not shutil.which("Xvfb"):
        with open(json_out, "w", encoding="utf-8") as out:
            json.dump({"skipped": "no Xvfb"}, out)
        print("window_frame.py: skipped: no Xvfb (the xvfb package)", file=sys.stderr)
        return
    build = os.path.abspath(sys.argv[1])
    frames = sys.argv[2] if len(sys.argv) > 2 else "600"
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    x = Xvfb()
    medians = {}
    try:
        with tempfile.TemporaryDirectory(prefix="qev-window-bench-") as work:
            game = os.path.join(work, "demo")
            stage_release(game, "1.0.0.2", "127.0.0.1:9")
            env = x.env()
            env["QEV_LOG"] = "qev=debug"
            env["QEV_FRAME_FINISH"] = "1"
            env.setdefault("SDL_AUDIODRIVER", "dummy")
            app = [os.path.join(build, "bin", "qevdesktop"), "--game", game, "--offline",
                   "--frames", frames, "--mute", "--writable", work + "/writable"]
            floor = [os.path.join(build, "bin", "window_floor_bench"), "--frames", frames]
            egl = {"env": {"SDL_VIDEO_X11_FORCE_EGL": "1"}, "expect": "EGL"}
            glx = {"expect": "GLX"}
            runs = [("qevdesktop, window", app, glx),
                    ("qevdesktop --headless", app + ["--headless"], {}),
                    ("qevdesktop, window on EGL", app, egl),
                    ("floor, window", floor, glx), ("floor, pbuffer", floor + ["--headless"], {}),
                    ("floor, window on EGL", floor, egl)]
            # Taken in turns, so that the machine's load falls on all alike.
            for _ in range(rounds):
                for name, args, extra in runs:
                    medians.setdefault(name, []).append(measured(name, args, env, extra))
    finally:
        x.stop()
    if json_out:
        runs = [{"run_name": "window/" + re.sub(r"[^A-Za-z0-9]+", "_", name).strip("_"),
                 "run_type": "iteration", "real_time": value, "time_unit": "ms"}
                for name, values in medians.items() for value in values]
        with open(json_out, "w", encoding="utf-8") as out:
            json.dump({"benchmarks": runs}, out, indent=1)
    middle = {name: statistics.median(values) for name, values in medians.items()}
    for name, value in middle.items():
        print("%-28s median of %d runs' medians: %.3f ms" % (name, rounds, value))
    window, headless = middle["qevdesktop, window"], middle["qevdesktop --headless"]
    floor_window, floor_headless = middle["floor, window"], middle["floor, pbuffer"]
    print("window / headless: %.2f (the app), %.2f (the floor)" % (
        window / headless, floor_window / floor_headless))
    print("window over headless: %.3f ms (the app), %.3f ms (the floor)" % (
        window - headless, floor_window - floor_headless))
    print("window on EGL / headless: %.2f (the app), %.2f (the floor)" % (
        middle["qevdesktop, window on EGL"] / headless,
        middle["floor, window on EGL"] / floor_headless))


if __name__ == "__main__":
    main()
