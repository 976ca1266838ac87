"""scripts/bench on one cheap benchmark: the table's shape and arithmetic, the
mark of a row over its goal, and every way a row can fail to be measured
reported on that row, with exit status 1; and rows from a script, here a small
one that writes given runs, says it cannot run, or fails.

  bench_script_test.py BUILD_DIR SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

BUILD, SOURCE = sys.argv[1], sys.argv[2]
SCRIPT = os.path.join(SOURCE, "scripts", "bench")
CHEAP = "BM_FrameFloorFlatArrays/1000"
ROW = re.compile(r"^(?P<measure>.+?)\s{2,}(?P<figure>[\d.]+) us\s+(?P<floor>[\d.]+) us\s+"
                 r"(?P<ratio>[\d.]+)x\s+(?P<goal>-|<= [\d.]+x)\s*(?P<mark>over)?$")


# Writes, for {repetitions} rounds, the runs "fix/figure" and "fix/floor" with a
# time and an "rss_mib" counter from the lists its arguments give; or, told so,
# says that it cannot run here, or fails.
FIXTURE = """import json, sys
args = dict(zip(sys.argv[1::2], sys.argv[2::2]))
if args["--mode"] == "skip":
    json.dump({"skipped": "no Xvfb"}, open(args["--json"], "w"))
    sys.exit(0)
if args["--mode"] == "fail":
    sys.exit(3)
runs = []
for i in range(int(args["--rounds"])):
    for name in ("figure", "floor"):
        value = float(args["--" + name].split(",")[i])
        runs.append({"run_name": "fix/" + name, "run_type": "iteration", "real_time": value,
                     "time_unit": "s", "rss_mib": value * 10})
json.dump({"benchmarks": runs}, open(args["--json"], "w"))
"""


def run(rows, *options):
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, "table.tsv")
        with open(table, "w", encoding="utf-8") as out:
            out.write("# measure\tprogram\tfigure\tfloor\tunit\tgoal\n")
            out.write("".join("\t".join(row) + "\n" for row in rows))
        env = dict(os.environ, QEV_BUILD_DIR=BUILD)
        done = subprocess.run([sys.executable, SCRIPT, "--quick", "--table", table, *options],
                              capture_output=True, text=True, env=env, timeout=300, check=False)
    return done


class BenchScriptTest(unittest.TestCase):
    def test_a_row_shows_figure_floor_ratio_and_goal(self):
        done = run([("flat per node", "engine_core_bench", CHEAP + " real_time 1000", CHEAP,
                     "us", "-"),
                    ("flat against itself", "engine_core_bench", CHEAP, CHEAP, "us", "0.5")])
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual(lines[0].split(), ["measure", "figure", "floor", "ratio", "goal"])
        per_node, itself = (ROW.match(line) for line in lines[1:3])
        self.assertIsNotNone(per_node, lines[1])
        self.assertIsNotNone(itself, lines[2])
        # The divisor divides the figure only; the ratio is figure / floor.
        self.assertAlmostEqual(float(per_node["figure"]) * 1000, float(per_node["floor"]),
                               delta=float(per_node["floor"]) * 0.01)
        self.assertAlmostEqual(float(per_node["ratio"]), 0.001, delta=0.0051)
        self.assertEqual((per_node["goal"], per_node["mark"]), ("-", None))
        self.assertEqual(float(itself["ratio"]), 1.0)
        self.assertEqual((itself["goal"], itself["mark"]), ("<= 0.5x", "over"))
        self.assertIn("2 row(s), 1 repetition(s) each: 1 over goal, 0 error(s)", done.stdout)

    def test_a_row_that_cannot_be_measured_says_why_and_fails_the_run(self):
        cases = [
            (("nope", "engine_core_bench", "BM_NoSuchBenchmark", CHEAP, "us", "1"),
             "error: no benchmark BM_NoSuchBenchmark in engine_core_bench"),
            (("no floor", "engine_core_bench", CHEAP, "BM_NoSuchFloor", "us", "1"),
             "error: no benchmark BM_NoSuchFloor in engine_core_bench"),
            (("no program", "no_such_bench", CHEAP, CHEAP, "us", "1"),
             "no_such_bench is not built (scripts/build no_such_bench)"),
            (("no counter", "engine_core_bench", CHEAP + " no_such_counter", CHEAP, "us", "1"),
             "error: " + CHEAP + " reports no no_such_counter"),
        ]
        for row, error in cases:
            with self.subTest(row[0]):
                done = run([row, ("measured", "engine_core_bench", CHEAP, CHEAP, "us", "-")])
                self.assertEqual(done.returncode, 1, done.stdout)
                failed = [line for line in done.stdout.splitlines() if line.startswith(row[0])]
                self.assertEqual(len(failed), 1, done.stdout)
                self.assertIn(error, failed[0])
                # The other row is measured all the same.
                measured = [line for line in done.stdout.splitlines()
                            if line.startswith("measured")]
                self.assertIsNotNone(ROW.match(measured[0]), done.stdout)
                self.assertIn("could not be measured", done.stderr)

    def test_a_row_filter_runs_only_its_rows_and_a_bad_table_is_misuse(self):
        done = run([("first", "engine_core_bench", CHEAP, CHEAP, "us", "-"),
                    ("second", "no_such_bench", CHEAP, CHEAP, "us", "-")], "FIRST")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotIn("second", done.stdout)
        for row, problem in [(("short", "engine_core_bench", CHEAP), "expected 6 tab-separated"),
                             (("bad goal", "engine_core_bench", CHEAP, CHEAP, "us", "x"),
                              "the goal 'x' is not a ratio"),
                             (("bad unit", "engine_core_bench", CHEAP, CHEAP, "parsecs", "1"),
                              "a time needs a unit")]:
            with self.subTest(row[0]):
                done = run([row])
                self.assertEqual(done.returncode, 2)
                self.assertIn(problem, done.stderr)
                self.assertIn("table.tsv:2", done.stderr)

    def test_rows_from_a_script_take_the_medians_of_its_rounds(self):
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "fixture.py")
            with open(script, "w", encoding="utf-8") as out:
                out.write(FIXTURE)
            runs = (f"{script} --rounds {{repetitions}} --json {{json}} --mode runs "
                    "--figure 0.002,0.004,0.009 --floor 0.001,0.003,0.002")
            done = run([("script time", runs, "fix/figure", "fix/floor", "ms", "1.5"),
                        ("script counter", runs, "fix/figure rss_mib", "fix/floor rss_mib",
                         "MiB", "-")], "--repetitions", "3")
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            lines = done.stdout.splitlines()
            # Medians 4 ms and 2 ms, over the goal; the counter in its own unit.
            self.assertRegex(lines[1], r"^script time\s+4 ms\s+2 ms\s+2\.00x\s+<= 1\.5x\s+over$")
            self.assertRegex(lines[2], r"^script counter\s+0\.04 MiB\s+0\.02 MiB\s+2\.00x\s+-$")
            self.assertIn("2 row(s), 3 repetition(s) each: 1 over goal, 0 error(s), 0 skipped",
                          done.stdout)

            skip = f"{script} --json {{json}} --mode skip"
            done = run([("cannot run", skip, "fix/figure", "fix/floor", "ms", "1"),
                        ("measured", "engine_core_bench", CHEAP, CHEAP, "us", "-")])
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertRegex(done.stdout,
                             r"(?m)^cannot run\s+-\s+-\s+-\s+<= 1x\s+skipped: no Xvfb$")
            self.assertIn("0 error(s), 1 skipped", done.stdout)

            for row, error in [
                (("fails", f"{script} --json {{json}} --mode fail", "fix/figure", "fix/floor",
                  "ms", "1"), "error: fixture.py failed (status 3); see the log"),
                (("no such run", runs, "fix/other", "fix/floor", "ms", "1"),
                 "error: no benchmark fix/other in fixture.py"),
                (("no script", os.path.join(folder, "none.py") + " --json {json}", "fix/figure",
                  "fix/floor", "ms", "1"), "error: no script " + os.path.join(folder, "none.py")),
            ]:
                with self.subTest(row[0]):
                    done = run([row], "--repetitions", "3")
                    self.assertEqual(done.returncode, 1, done.stdout)
                    self.assertIn(error, done.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
