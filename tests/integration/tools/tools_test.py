#!/usr/bin/python3
"""What a game developer meets around the tools, end to end: each mistake gives
its exit status and a first line that names it. The fixture is the demo's
releases and update server (served on 127.0.0.1); each case changes one thing.

    tools_test.py QEVDESKTOP QEVRUN QEVPACK SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

QEVDESKTOP, QEVRUN, QEVPACK, SOURCE_DIR = sys.argv[1:5]
del sys.argv[1:5]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from static_server import free_port, serve_folder  # noqa: E402


# A touch handler that fails on its first touch, below a label so the scene draws.
TOUCH_ERROR = """local layer = Layer:create()
local scene = Scene:create()
scene:addChild(layer)
layer:registerScriptTouchHandler(function(event, x, y)
    if event == "began" then
        local nothing = nil
        return nothing.field
    end
end)
layer:setTouchEnabled(true)
Director:getInstance():replaceScene(scene)
"""


# The faulty server cuts the first package after its first 1000 bytes.
FAULTS = '[{"path": "/qevdemo/1_0_0_1.dat", "truncate": 1000}]'
# The slow server sends packages at 10,000 bytes a second: the demo's take
# seconds, long enough for progress to show.
SLOW = '[{"path": "/qevdemo/*.dat", "throttle": 10000}]'
# And cuts the second package part of the way through.
SLOW_CUT = ('[{"path": "/qevdemo/1_0_0_2.dat", "throttle": 10000, "truncate": 12000}, '
            '{"path": "/qevdemo/*.dat", "throttle": 10000}]')


class Fixture:
    """Releases and the server; variants are copies with one change."""

    def __init__(self):
        self.work = tempfile.TemporaryDirectory(prefix="qev-tools-")
        port = free_port()
        subprocess.run(["/usr/bin/python3", os.path.join(SOURCE_DIR, "demo/tools/make_releases.py"),
                        self.work.name, "127.0.0.1:%d" % port, QEVPACK], check=True,
                       stdout=subprocess.DEVNULL)
        directory = os.path.join(self.work.name, "server")
        self.port = port
        self.server = serve_folder(directory, port)
        self.count = 0
        self.rule_servers = {}

    def close(self):
        self.server.shutdown()
        for process, _ in self.rule_servers.values():
            process.terminate()
            process.wait()
        self.work.cleanup()

    def faulty_port(self):
        return self.rule_port(FAULTS)

    def rule_port(self, rules):
        """A second server of the same folder applying the test server's rules
        (a JSON list); one process per list."""
        if rules not in self.rule_servers:
            name = self.fresh("rules")
            with open(name + ".json", "w") as f:
                f.write(rules)
            process = subprocess.Popen(
                ["/usr/bin/python3", os.path.join(SOURCE_DIR, "tests/support/test_http_server.py"),
                 "--root", self.path("server"), "--rules", name + ".json", "--port-file",
                 name + ".port", "--parent-pid", str(os.getpid())], stdout=subprocess.DEVNULL)
            deadline = time.monotonic() + 30
            while not os.path.exists(name + ".port") and time.monotonic() < deadline:
                time.sleep(0.05)
            with open(name + ".port") as f:
                self.rule_servers[rules] = (process, int(f.read()))
        return self.rule_servers[rules][1]

    def platform(self, server, path="/qevdemo"):
        """The first release with its update server changed."""
        return self.variant(config__platform_json=(
            '{"id": "qevdemo", "params": {"platform_qevdemo": '
            '{"upgradeserver": "%s", "upgradepath": "%s"}}}' % (server, path)))

    def path(self, *parts):
        return os.path.join(self.work.name, *parts)

    def release(self):
        return self.path("releases", "1.0.0.0")

    def fresh(self, name):
        self.count += 1
        return self.path("%s-%d" % (name, self.count))

    def variant(self, **entries):
        """A copy of the first release whose archive has entries replaced
        (text) or removed (None)."""
        copy = self.fresh("variant")
        shutil.copytree(self.release(), copy)
        archive = os.path.join(copy, "rvqapzd.bat")
        for name, text in entries.items():
            name = name.replace("__", "/").replace("_lua", ".lua").replace("_json", ".json")
            if text is None:
                subprocess.run([QEVPACK, "rm", archive, name], check=True, capture_output=True)
            else:
                source = copy + ".entry"
                with open(source, "w") as f:
                    f.write(text)
                subprocess.run([QEVPACK, "add", archive, name, source], check=True,
                               capture_output=True)
        return copy

    def served_from(self, folder, change):
        """A release whose update server path is a copy of the demo's with a
        change made to it."""
        served = self.path("server", folder)
        if not os.path.exists(served):
            shutil.copytree(self.path("server", "qevdemo"), served)
            change(served)
        platform = ('{"id": "qevdemo", "params": {"platform_qevdemo": '
                    '{"upgradeserver": "127.0.0.1:%d", "upgradepath": "/%s"}}}' % (self.port, folder))
        return self.variant(config__platform_json=platform)

    def script(self, text):
        path = self.fresh("script") + ".lua"
        with open(path, "w") as f:
            f.write(text)
        return path

    def stores(self, text):
        path = self.fresh("stores") + ".properties"
        with open(path, "w") as f:
            f.write(text)
        return path

    def main_script(self):
        """The demo's main.lua as a file, for qevrun."""
        text = subprocess.run([QEVPACK, "cat", os.path.join(self.release(), "rvqapzd.bat"),
                               "luaScript/main.lua"], check=True, capture_output=True).stdout
        path = self.fresh("main") + ".lua"
        with open(path, "wb") as f:
            f.write(text)
        return path

    def folder_with_file(self):
        folder = self.fresh("full")
        os.makedirs(folder)
        with open(os.path.join(folder, "stale.txt"), "w") as f:
            f.write("left over")
        return folder

    def sources(self, platform='{"id": "t", "params": {"platform_t": {}}}\n', big=None):
        """Release sources; platform None leaves config/platform.json out, big
        names a plain file of 33 MiB (sparse: nothing is written)."""
        folder = self.fresh("src")
        os.makedirs(os.path.join(folder, "luaScript"))
        os.makedirs(os.path.join(folder, "config"))
        with open(os.path.join(folder, "luaScript", "main.lua"), "w") as f:
            f.write("print('hello')\n")
        if platform is not None:
            with open(os.path.join(folder, "config", "platform.json"), "w") as f:
                f.write(platform)
        if big:
            os.makedirs(os.path.dirname(os.path.join(folder, big)), exist_ok=True)
            with open(os.path.join(folder, big), "wb") as f:
                f.truncate(33 * 1024 * 1024)
        return folder

    def big_sources(self):
        """Release sources of 1,500 small images (1,502 files): past the file
        count at which qevpack shows its progress."""
        if not hasattr(self, "big"):
            self.big = self.sources()
            os.makedirs(os.path.join(self.big, "img"))
            for i in range(1500):
                with open(os.path.join(self.big, "img", "f%04d.png" % i), "w") as f:
                    f.write("image %d\n" % i * 10)
        return self.big

    def big_releases(self):
        """Releases 1.0.0.0 and 1.0.0.1 of the big sources, one image changed."""
        if not hasattr(self, "big_built"):
            newer = self.fresh("big-newer")
            shutil.copytree(self.big_sources(), newer)
            with open(os.path.join(newer, "img", "f0001.png"), "w") as f:
                f.write("changed\n")
            self.big_built = [self.fresh("big-release"), self.fresh("big-release")]
            for source, out, version in ((self.big_sources(), self.big_built[0], "1.0.0.0"),
                                         (newer, self.big_built[1], "1.0.0.1")):
                subprocess.run([QEVPACK, "build", source, out, "--version", version], check=True,
                               capture_output=True)
        return self.big_built

    def stale_server(self):
        """A server folder holding a file from before, for release --force."""
        self.forced = self.folder_with_file()
        return self.forced


F = None


def desktop(*options, frames=240, private=False):
    """A run with its writable folder inside the fixture, unless the case is
    about the private one qevdesktop makes."""
    writable = [] if private else ["--writable", F.fresh("writable")]
    return [QEVDESKTOP, "--frames", str(frames), "--answers", "no"] + writable + list(options)


def slow_download(rules):
    """The demo's update from a server applying rules, answering yes."""
    return desktop("--answers", "yes", "--mute", "--assets",
                   F.platform("127.0.0.1:%d" % F.rule_port(rules)), frames=400)


PROGRESS = re.compile(r"^download(ing|ed) 1_0_0_[12]\.dat \([12] of 2\)  ")


def on_terminal(command):
    """Runs command with stdout and stderr on a pseudo-terminal: the status and
    what the terminal received, its line ends as the program wrote them."""
    import pty
    master, slave = pty.openpty()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave)
    os.close(slave)
    received = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the other end closed
            break
        if not chunk:
            break
        received += chunk
    os.close(master)
    status = process.wait(timeout=120)
    return status, received.decode("utf-8", "replace").replace("\r\n", "\n")


def corrupt(served):
    path = os.path.join(served, "1_0_0_1.dat")
    with open(path, "r+b") as f:
        f.seek(100)
        byte = f.read(1)
        f.seek(100)
        f.write(bytes([byte[0] ^ 0xFF]))


def remove_package(served):
    os.remove(os.path.join(served, "1_0_0_1.dat"))


def archive(release):
    return os.path.join(release, "rvqapzd.bat")


# (what was seen, command maker, exit status, pattern of the telling line, where)
# "where" is "stderr-last" (the tool's own closing line), "stderr-first",
# "stdout-first" or "stdout" (any line: the summary).
CASES = [
    ("desktop: a syntax error in the main script",
     lambda: desktop("--assets", F.variant(luaScript__main_lua="local x = \n")),
     1, r"^qevdesktop: the game did not start: the main script failed: luaScript/main\.lua:2: ",
     "stderr-last"),
    ("desktop: the main script raises",
     lambda: desktop("--assets", F.variant(luaScript__main_lua="\n\nerror('no start')\n")),
     1, r"^qevdesktop: the game did not start: the main script failed: luaScript/main\.lua:3: no start",
     "stderr-last"),
    ("desktop: no main script",
     lambda: desktop("--assets", F.variant(luaScript__main_lua=None)),
     1, r"^qevdesktop: the game did not start: luaScript/main\.lua: not in the main archive",
     "stderr-last"),
    ("desktop: a JSON syntax error in config/platform.json",
     lambda: desktop("--assets", F.variant(config__platform_json='{"id": "qevdemo",\n "params": {]\n')),
     1, r"^qevdesktop: the game did not start: config/platform\.json: Line 2, Column 13: Missing '}'",
     "stderr-last"),
    ("desktop: config/platform.json whose params are no object",
     lambda: desktop("--assets", F.variant(config__platform_json='{"id": "qevdemo", "params": "oops"}')),
     1, r"^qevdesktop: the game did not start: config/platform\.json: params is a string; an object expected$",
     "stderr-last"),
    ("desktop: an assets folder that is not a release",
     lambda: desktop("--assets", F.path("server")),
     2, r"^qevdesktop: --assets: '.*server' is not a release folder \(no rvqapzd\.bat\)",
     "stderr-first"),
    ("desktop: a run-time error in a touch handler has a traceback",
     lambda: desktop("--assets", F.variant(luaScript__main_lua=TOUCH_ERROR), "--touch", "100,100@40",
                     frames=60),
     0, r"^lua errors: 1 \(first: luaScript/main\.lua:7: attempt to index local 'nothing'", "stdout"),
    ("desktop: a damaged package names its URL, sizes and both MD5s",
     lambda: desktop("--answers", "yes", "--assets", F.served_from("damaged", corrupt), frames=300),
     1, r"^E/update: package 127\.0\.0\.1:\d+/damaged/1_0_0_1\.dat is damaged: expected \d+ bytes "
        r"with MD5 [0-9a-f]{32}, got \d+ bytes with MD5 [0-9a-f]{32}", "stderr"),
    ("desktop: a package the server does not have names its URL",
     lambda: desktop("--answers", "yes", "--assets", F.served_from("missing", remove_package),
                     frames=300),
     1, r"^E/update: (download of )?package 127\.0\.0\.1:\d+/missing/1_0_0_1\.dat ", "stderr"),
    ("desktop: an update server that is down names the URL and the refusal",
     lambda: desktop("--assets", F.platform("127.0.0.1:%d" % free_port())),
     1, r"^qevdesktop: the game did not start: it stayed on the update screen: "
        r"http://127\.0\.0\.1:\d+/qevdemo/ver\.txt: connection refused \(", "stderr-last"),
    ("desktop: a 404 on ver.txt names the URL and the status",
     lambda: desktop("--assets", F.platform("127.0.0.1:%d" % F.port, "/nothere")),
     1, r"^qevdesktop: the game did not start: it stayed on the update screen: "
        r"http://127\.0\.0\.1:\d+/nothere/ver\.txt: HTTP 404 \(", "stderr-last"),
    ("desktop: a 404 on ver.txt is said on the console",
     lambda: desktop("--assets", F.platform("127.0.0.1:%d" % F.port, "/nothere")),
     1, r"^E/update: http://127\.0\.0\.1:\d+/nothere/ver\.txt: HTTP 404$", "stderr"),
    ("desktop: a ver.txt that is not JSON names the line",
     lambda: desktop("--assets", F.served_from("notjson", lambda served: open(
         os.path.join(served, "ver.txt"), "w").write("ver = 1.0.0.2\n"))),
     1, r"^qevdesktop: the game did not start: it stayed on the update screen: "
        r"http://127\.0\.0\.1:\d+/notjson/ver\.txt: not JSON at line 1 ", "stderr-last"),
    ("desktop: a scheme in upgradeserver is refused when the file is read",
     lambda: desktop("--assets", F.platform("http://127.0.0.1:%d" % F.port)),
     1, r"^qevdesktop: the game did not start: config/platform\.json: "
        r"params\.platform_qevdemo\.upgradeserver is \"http://127\.0\.0\.1:\d+\": "
        r"scheme in upgradeserver \(write host\[:port\] only\)$", "stderr-last"),
    ("desktop: a cut download gives the bytes on disk",
     lambda: desktop("--answers", "yes", "--assets", F.platform("127.0.0.1:%d" % F.faulty_port()),
                     frames=300),
     1, r"^qevdesktop: the game did not start: it stayed on the update screen: download of "
        r"package 127\.0\.0\.1:\d+/qevdemo/1_0_0_1\.dat failed: .*\(1000 of [1-9]\d* bytes "
        r"on disk", "stderr-last"),
    ("desktop: piped, a download's progress is plain lines on stderr",
     lambda: slow_download(SLOW), 0,
     r"^downloading 1_0_0_2\.dat \(2 of 2\)  \d+\.\d of \d+\.\d KiB  \d+%$", "stderr"),
    ("desktop: piped, a download's last line says it arrived",
     lambda: slow_download(SLOW), 0, r"^downloaded 1_0_0_2\.dat \(2 of 2\)  \d+\.\d KiB$",
     "stderr"),
    ("desktop: --game without --offline on a source folder says to add --offline",
     lambda: desktop("--game", F.sources('{"id": "t", "params": {"platform_t": '
                                         '{"upgradeserver": "127.0.0.1:9"}}}')),
     1, r"^qevdesktop: the game did not start: .*src-\d+: a game folder has no version\.txt for "
        r"the update check; add --offline", "stderr-last"),
    ("desktop: a missing dofile target is a warning that names it",
     lambda: desktop("--assets", F.variant(luaScript__main_lua=
                     "CZLuaEngine:defaultEngine():dofile('luaScript/nothere.lua')\n")),
     0, r"^W/lua: can not get file data of luaScript/nothere\.lua$", "stderr"),
    ("desktop: --help",
     lambda: [QEVDESKTOP, "--help"], 0, r"^Usage: qevdesktop \(--assets DIR \| --game DIR\) \[OPTIONS\]$",
     "stdout"),
    ("desktop: -h",
     lambda: [QEVDESKTOP, "-h"], 0, r"^Usage: qevdesktop \(--assets DIR \| --game DIR\) \[OPTIONS\]$",
     "stdout"),
    ("desktop: --help lists its options as the other tools do",
     lambda: [QEVDESKTOP, "--help"], 0, r"^  -h,--help {19}Print this help message and exit$", "stdout"),
    ("desktop: an option without its value does not take the next option as one",
     lambda: desktop("--assets", F.release(), "--screenshots", "--mute"),
     2, r"^qevdesktop: --screenshots needs a value: DIR$", "stderr-first"),
    ("desktop: a touch beyond --frames is misuse",
     lambda: desktop("--assets", F.release(), "--touch", "10,10@7", frames=5),
     2, r"^qevdesktop: --touch: frame 7 is beyond --frames 5 \(frames 0 to 4; a tap ends a frame "
        r"later\)$", "stderr-first"),
    ("desktop: a tap that ends after the last frame is misuse",
     lambda: desktop("--assets", F.release(), "--touch", "10,10@4", frames=5),
     2, r"^qevdesktop: --touch: frame 4 is beyond --frames 5", "stderr-first"),
    ("desktop: a screenshot beyond --frames is misuse",
     lambda: desktop("--assets", F.release(), "--screenshot", F.fresh("shot") + ".png@5", frames=5),
     2, r"^qevdesktop: --screenshot: frame 5 is beyond --frames 5 \(frames 0 to 4\)$", "stderr-first"),
    ("desktop: an event beyond --frames is misuse",
     lambda: desktop("--assets", F.release(), "--event", "pause@9", frames=5),
     2, r"^qevdesktop: --event: frame 9 is beyond --frames 5", "stderr-first"),
    ("desktop: a touch off the surface is misuse",
     lambda: desktop("--assets", F.release(), "--touch", "700,100@1", frames=5),
     2, r"^qevdesktop: --touch: 700,100 is off the 640x960 surface$", "stderr-first"),
    ("desktop: a touch off a surface of --size is misuse",
     lambda: desktop("--assets", F.release(), "--size", "320x480", "--touch", "100,480@1", frames=5),
     2, r"^qevdesktop: --touch: 100,480 is off the 320x480 surface$", "stderr-first"),
    ("desktop: an unwritable screenshot path is misuse before the game runs",
     lambda: desktop("--assets", F.release(), "--screenshot", "/nonexistent/x.png@5", frames=10),
     2, r"^qevdesktop: --screenshot: cannot write '/nonexistent/x\.png': no folder /nonexistent$",
     "stderr-first"),
    ("desktop: misuse of scheduled input ends with where to look",
     lambda: desktop("--assets", F.release(), "--event", "pause@9", frames=5),
     2, r"^run 'qevdesktop --help' for usage$", "stderr-last"),
    ("desktop: --help gives the exit statuses",
     lambda: [QEVDESKTOP, "--help"], 0, r"^Exit status: 0 done, 1 failed, 2 misuse\.$", "stdout"),
    ("desktop: --opt=value",
     lambda: desktop("--assets=" + F.release(), "--touch=a,b@5"),
     2, r"^qevdesktop: --touch: 'a' in 'a,b@5' is not a number of pixels", "stderr-first"),
    ("desktop: misuse ends with where to look",
     lambda: desktop("--assets", F.release(), "--bogus"),
     2, r"^run 'qevdesktop --help' for usage$", "stderr-last"),
    ("desktop: --version",
     lambda: [QEVDESKTOP, "--version"], 0, r"^qevdesktop \d+\.\d+\.\d+$", "stdout-first"),
    ("desktop: no arguments",
     lambda: [QEVDESKTOP], 2, r"^qevdesktop: --assets DIR or --game DIR is required", "stderr-first"),
    ("desktop: a touch that is not numbers",
     lambda: desktop("--assets", F.release(), "--touch", "a,b@5"),
     2, r"^qevdesktop: --touch: 'a' in 'a,b@5' is not a number of pixels", "stderr-first"),
    ("desktop: an unknown event",
     lambda: desktop("--assets", F.release(), "--event", "explode@5"),
     2, r"^qevdesktop: --event: 'explode' is not an event \(pause, ", "stderr-first"),
    ("desktop: no writable folder makes a private one and says where",
     lambda: desktop("--assets", F.release(), frames=60, private=True),
     0, r"^qevdesktop: writable folder /.*qevdesktop-", "stdout-first"),
    ("run: --version",
     lambda: [QEVRUN, "--version"], 0, r"^qevrun \d+\.\d+\.\d+$", "stdout-first"),
    ("run: the demo's main script with its looping animation ends",
     lambda: [QEVRUN, "--assets", F.release(), "--timeout", "20", F.main_script()],
     0, r"^I/lua: demo: main\.lua of release 1\.0\.0\.0$", "stderr-first"),
    ("run: --frames ends whatever is scheduled",
     lambda: [QEVRUN, "--assets", F.release(), "--frames", "5",
              F.script("Director:getInstance():getScheduler():scheduleScriptFunc("
                       "function() print('tick') end, 0, false)\n")],
     0, r"^I/lua: tick$", "stderr-first"),
    ("run: -h",
     lambda: [QEVRUN, "-h"], 0, r"^Usage: qevrun \[OPTIONS\] SCRIPT\.lua \[ARGS\.\.\.\]$", "stdout"),
    ("run: --help gives the exit statuses",
     lambda: [QEVRUN, "--help"], 0, r"^Exit status: 0 done, 1 failed, 2 misuse; ", "stdout"),
    ("run: --opt=value",
     lambda: [QEVRUN, "--assets=" + F.release(), "--frames=3",
              F.script("print('equals')\n")], 0, r"^I/lua: equals$", "stderr-first"),
    ("run: misuse is one line, not the whole help",
     lambda: [QEVRUN, "--frames", "many", F.script("")],
     2, r"^qevrun: --frames: 'many' is not a frame number \(0 or more\)$", "stderr-first"),
    ("run: misuse ends with where to look",
     lambda: [QEVRUN, "--frames", "many", F.script("")],
     2, r"^run 'qevrun --help' for usage$", "stderr-last"),
    ("run: an unknown option is misuse",
     lambda: [QEVRUN, "--bogus", F.script("")],
     2, r"^qevrun: unknown option '--bogus'$", "stderr-first"),
    ("run: a misspelt --stores file is one line of misuse, not a Java stack trace",
     lambda: [QEVRUN, "--assets", F.release(), "--stores", F.stores("xy.pay=maybe\n"),
              F.script("")],
     2, r"^qevrun: --stores: .*stores-\d+\.properties: xy\.pay=maybe is not ok, fail or an error "
        r"code$", "stderr-first"),
    ("run: an unknown event",
     lambda: [QEVRUN, "--assets", F.release(), "--event", "explode@5", F.script("")],
     2, r"^qevrun: --event: 'explode' is not an event", "stderr-first"),
    ("run: a touch beyond --frames is misuse",
     lambda: [QEVRUN, "--assets", F.release(), "--frames", "5", "--touch", "10,10@7", F.script("")],
     2, r"^qevrun: --touch: frame 7 is beyond --frames 5 \(frames 0 to 4; a tap ends a frame later\)$",
     "stderr-first"),
    ("run: a screenshot beyond --frames is misuse",
     lambda: [QEVRUN, "--assets", F.release(), "--frames", "5", "--screenshot",
              F.fresh("shot") + ".png@5", F.script("")],
     2, r"^qevrun: --screenshot: frame 5 is beyond --frames 5 \(frames 0 to 4\)$", "stderr-first"),
    ("run: an event beyond --frames is misuse",
     lambda: [QEVRUN, "--assets", F.release(), "--frames", "5", "--event", "pause@9", F.script("")],
     2, r"^qevrun: --event: frame 9 is beyond --frames 5", "stderr-first"),
    ("run: a touch off the surface is misuse",
     lambda: [QEVRUN, "--assets", F.release(), "--frames", "5", "--touch", "700,100@1",
              F.script("")],
     2, r"^qevrun: --touch: 700,100 is off the 640x960 surface$", "stderr-first"),
    ("run: an unwritable screenshot path is misuse before the script runs",
     lambda: [QEVRUN, "--assets", F.release(), "--frames", "10", "--screenshot",
              "/nonexistent/x.png@5", F.script("print('ran')\n")],
     2, r"^qevrun: --screenshot: cannot write '/nonexistent/x\.png': no folder /nonexistent$",
     "stderr-first"),
    ("pack: --version",
     lambda: [QEVPACK, "--version"], 0, r"^qevpack \d+\.\d+\.\d+$", "stdout-first"),
    ("pack: build --help",
     lambda: [QEVPACK, "build", "--help"], 0, r"^Usage: qevpack build \[OPTIONS\] SRC OUT$",
     "stdout"),
    ("pack: -h",
     lambda: [QEVPACK, "-h"], 0, r"^Usage: qevpack \[OPTIONS\] SUBCOMMAND$", "stdout"),
    ("pack: --help gives the exit statuses",
     lambda: [QEVPACK, "--help"], 0, r"^Exit status: 0 done, 1 failed, 2 misuse\.$", "stdout"),
    ("pack: release --help explains --test",
     lambda: [QEVPACK, "release", "--help"], 0,
     r"^\s+--test\s+write the test-mode manifests ver_test\.txt", "stdout"),
    ("pack: release --help explains --min",
     lambda: [QEVPACK, "release", "--help"], 0,
     r"^\s+--min V\s+the lowest version that may go on without a mandatory update", "stdout"),
    ("pack: release --help explains --app-build",
     lambda: [QEVPACK, "release", "--help"], 0,
     r"^\s+--app-build V=URL \.\.\.\s+a new app build V that resources cannot deliver", "stdout"),
    ("pack: --opt=value",
     lambda: [QEVPACK, "build", F.sources(), F.fresh("out"), "--version=1.0.0.0"],
     0, r"^qevpack: wrote release 1\.0\.0\.0 to ", "stdout-first"),
    ("pack: an unknown option is misuse in one line",
     lambda: [QEVPACK, "list", "--bogus", archive(F.release())],
     2, r"^qevpack: The following argument was not expected: --bogus$", "stderr-first"),
    ("pack: misuse ends with where to look",
     lambda: [QEVPACK, "list", "--bogus", archive(F.release())],
     2, r"^run 'qevpack list --help' for usage$", "stderr-last"),
    ("pack: an unknown command is misuse",
     lambda: [QEVPACK, "pack", "x"], 2, r"^qevpack: unknown command 'pack'$", "stderr-first"),
    ("pack: index of an archive that is not a package",
     lambda: [QEVPACK, "index", archive(F.release())],
     1, r"^qevpack: .*rvqapzd\.bat: not an update package", "stderr-first"),
    ("pack: build into a folder that is not empty",
     lambda: [QEVPACK, "build", F.sources(), F.folder_with_file(), "--version", "1.0.0.0"],
     1, r"^qevpack: .*: not empty; a release holds only what its sources hold", "stderr-first"),
    ("pack: release --min that is not a version writes nothing",
     lambda: [QEVPACK, "release", "--out", F.path("unwritten"), "--min", "2",
              F.path("releases", "1.0.0.0"), F.path("releases", "1.0.0.1")],
     2, r"^qevpack: --min: '2' is not a version", "stderr-first"),
    ("pack: build says what it wrote",
     lambda: [QEVPACK, "build", F.sources(), F.fresh("out"), "--version", "1.0.0.0"],
     0, r"^qevpack: wrote release 1\.0\.0\.0 to .*: 2 entries in rvqapzd\.bat", "stdout-first"),
    ("pack: build of sources whose platform file has params of the wrong type",
     lambda: [QEVPACK, "build", F.sources('{"id": "t", "params": "oops"}'), F.fresh("out"),
              "--version", "1.0.0.0"],
     1, r"^qevpack: .*: not a game's release source: config/platform\.json: params is a string; "
        r"an object expected$", "stderr-first"),
    ("pack: list of a folder",
     lambda: [QEVPACK, "list", F.release()],
     1, r"^qevpack: .*1\.0\.0\.0: is a folder, not an archive", "stderr-first"),
    ("pack: check of sources without config/platform.json",
     lambda: [QEVPACK, "check", F.sources(platform=None)],
     1, r"^missing: config/platform\.json \(the platform id and update server", "stdout-first"),
    ("pack: build of sources whose platform key does not match the id",
     lambda: [QEVPACK, "build", F.sources('{"id": "mygame", "params": {"platform_mygam": {}}}'),
              F.fresh("out"), "--version", "1.0.0.0"],
     1, r"^qevpack: .*: not a game's release source: config/platform\.json has no object "
        r"\"params\"\.\"platform_mygame\" for its \"id\" \"mygame\" \(params has: "
        r"\"platform_mygam\"\)$", "stderr-first"),
    ("pack: check of sources with a scheme in upgradeserver",
     lambda: [QEVPACK, "check", F.sources('{"id": "t", "params": {"platform_t": '
                                          '{"upgradeserver": "http://127.0.0.1:8000"}}}')],
     1, r"^missing: config/platform\.json: params\.platform_t\.upgradeserver is "
        r"\"http://127\.0\.0\.1:8000\": scheme in upgradeserver", "stdout-first"),
    ("pack: check keeps what is optional apart from what is missing",
     lambda: [QEVPACK, "check", F.sources()],
     0, r"^optional: config/language/lang\.json \(the update screen shows a plain default\)$",
     "stdout-first"),
    ("pack: build names a file that no update package could hold",
     lambda: [QEVPACK, "build", F.sources(big="img/big.png"), F.fresh("out"), "--version", "1.0.0.0"],
     1, r"^qevpack: .*: not a game's release source: img/big\.png: 34603008 bytes; an update "
        r"package holds at most 33554432 bytes", "stderr-first"),
    ("pack: build names the largest file of an archive over its limit",
     lambda: [QEVPACK, "build", F.sources(big="luaScript/big.lua"), F.fresh("out"), "--version",
              "1.0.0.0"],
     1, r"^qevpack: .*: not a game's release source: luaScript/ and config/: \d+ bytes in "
        r"rvqapzd\.bat; an archive holds at most 33554432 bytes \(32 MiB\) \(largest: "
        r"luaScript/big\.lua, 34603008 bytes\)$", "stderr-first"),
    ("pack: release into a folder that is not empty",
     lambda: [QEVPACK, "release", "--out", F.folder_with_file(), F.path("releases", "1.0.0.0"),
              F.path("releases", "1.0.0.1")],
     1, r"^qevpack: .*: not empty; a server folder holds only its release's files \(use --force",
     "stderr-first"),
    ("pack: release --force removes what the new release does not hold",
     lambda: [QEVPACK, "release", "--force", "--out", F.stale_server(),
              F.path("releases", "1.0.0.0"), F.path("releases", "1.0.0.1")],
     0, r"^qevpack: removed .*stale\.txt \(not part of this release\)$", "stdout"),
    ("pack: piped, create of a big tree shows its progress in plain lines on stderr",
     lambda: [QEVPACK, "create", F.fresh("big") + ".bat", F.big_sources()],
     0, r"^qevpack: create  \d+ of 1502 files  \d+\.\d of \d+\.\d KiB  \d+%$", "stderr-first"),
    ("pack: piped, create's last progress line is the whole tree",
     lambda: [QEVPACK, "create", F.fresh("big") + ".bat", F.big_sources()],
     0, r"^qevpack: create  1502 of 1502 files  (\d+\.\d) of \1 KiB  100%$", "stderr-last"),
    ("pack: build of a big tree shows its progress",
     lambda: [QEVPACK, "build", F.big_sources(), F.fresh("out"), "--version", "1.0.0.0"],
     0, r"^qevpack: build  \d+ of 1502 files  ", "stderr-first"),
    ("pack: release of big releases shows its progress by package",
     lambda: [QEVPACK, "release", "--out", F.fresh("server")] + F.big_releases(),
     0, r"^qevpack: release 1\.0\.0\.0 -> 1\.0\.0\.1 \(1 of 1\)  \d+ of 3004 files  ", "stderr"),
    ("pack: check of sources without a main script",
     lambda: [QEVPACK, "check", F.path("releases")],
     1, r"^missing: luaScript/main\.lua", "stdout-first"),
]


def telling_line(result, where):
    lines = {"stdout": result.stdout, "stderr": result.stderr}[where.split("-")[0]]
    lines = [line for line in lines.splitlines() if line.strip()]
    if where.endswith("-first"):
        return lines[:1]
    if where.endswith("-last"):
        return lines[-1:]
    return lines


class ToolCasesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global F
        F = Fixture()

    @classmethod
    def tearDownClass(cls):
        F.close()

    def test_every_case_gives_its_status_and_names_the_mistake(self):
        for name, command, status, pattern, where in CASES:
            with self.subTest(name):
                result = subprocess.run(command(), capture_output=True, text=True, timeout=120)
                shown = "status %d\nstdout:\n%s\nstderr:\n%s" % (
                    result.returncode, result.stdout[-2000:], result.stderr[-2000:])
                self.assertEqual(result.returncode, status, shown)
                made = re.match(r"qevdesktop: writable folder (/\S+)", result.stdout)
                if made:
                    shutil.rmtree(made.group(1), ignore_errors=True)
                lines = telling_line(result, where)
                self.assertTrue(any(re.search(pattern, line) for line in lines),
                                "no %s line matches %r\n%s" % (where, pattern, shown))
        self.assertFalse(os.path.exists(F.path("unwritten")),
                         "a refused release leaves no server folder behind")
        self.assertEqual(sorted(os.listdir(F.forced)),
                         ["1_0_0_1.dat", "ver.txt", "verdetail.txt"],
                         "a forced release keeps only its own files")

    def test_piped_progress_is_whole_lines_at_coarse_steps_and_a_last_one(self):
        result = subprocess.run(slow_download(SLOW), capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        self.assertNotIn("\r", result.stderr)
        lines = result.stderr.splitlines()
        for name, least in (("1_0_0_1.dat", 2), ("1_0_0_2.dat", 5)):
            shown = [line for line in lines if name in line]
            self.assertTrue(all(PROGRESS.match(line) for line in shown), shown)
            self.assertGreaterEqual(len(shown), least, shown)
            self.assertRegex(shown[-1], r"^downloaded ")
            tenths = [int(re.search(r"(\d+)%$", line).group(1)) // 10 for line in shown[:-1]]
            self.assertEqual(tenths, sorted(set(tenths)), "one line a tenth at most: %s" % shown)
        self.assertIn("I/lua: demo: main.lua of release 1.0.0.2", lines)

    def test_on_a_terminal_the_progress_is_one_line_redrawn_in_place(self):
        status, text = on_terminal(slow_download(SLOW))
        self.assertEqual(status, 0, text[-2000:])
        lines = text.split("\n")
        drawn = [line for line in lines if "\r" in line]
        self.assertEqual(len(drawn), 2, "one line a package:\n%s" % text[-3000:])
        for line in drawn:
            states = [part.rstrip() for part in line.split("\r") if part.strip()]
            self.assertTrue(all(PROGRESS.match(state) for state in states), repr(line))
            self.assertRegex(states[-1], r"^downloaded ")
        self.assertGreaterEqual(len(drawn[1].split("\r")), 4, "redrawn: %r" % drawn[1])
        self.assertFalse([line for line in lines if "\r" not in line and "download" in line])
        self.assertIn("I/lua: demo: main.lua of release 1.0.0.2", lines)

    def test_on_a_terminal_a_cut_download_ends_its_line_before_the_error(self):
        status, text = on_terminal(slow_download(SLOW_CUT))
        self.assertEqual(status, 1, text[-2000:])
        lines = text.split("\n")
        errors = [line for line in lines if "E/update: download of package" in line]
        self.assertTrue(errors, text[-3000:])
        for line in errors:
            self.assertRegex(line, r"^E/update: download of package 127\.0\.0\.1:\d+/qevdemo/"
                                   r"1_0_0_2\.dat failed: ")
        for line in lines:
            if "\r" in line:
                states = [part for part in line.split("\r") if part.strip()]
                self.assertTrue(all(PROGRESS.match(state) for state in states), repr(line))
        self.assertRegex([line for line in lines if line.strip()][-1],
                         r"^qevdesktop: the game did not start: ")

    def test_qevpack_progress_shows_for_big_trees_only_and_redraws_on_a_terminal(self):
        small = subprocess.run([QEVPACK, "create", F.fresh("small") + ".bat", F.sources()],
                               capture_output=True, text=True, timeout=120)
        self.assertEqual((small.returncode, small.stderr), (0, ""))
        piped = subprocess.run([QEVPACK, "create", F.fresh("big") + ".bat", F.big_sources()],
                               capture_output=True, text=True, timeout=120)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        tenths = [int(re.search(r"(\d+)%$", line).group(1)) // 10
                  for line in piped.stderr.splitlines()]
        self.assertEqual(tenths, sorted(set(tenths)), "one line a tenth at most")
        self.assertRegex(piped.stdout, r"^qevpack: wrote ")
        status, text = on_terminal([QEVPACK, "create", F.fresh("big") + ".bat", F.big_sources()])
        self.assertEqual(status, 0, text)
        lines = text.split("\n")
        states = lines[0].split("\r")
        self.assertEqual(states[0], "", "the line begins with its first redraw: %r" % lines[0])
        self.assertGreaterEqual(len(states), 3, "redrawn in place: %r" % lines[0])
        for state in states[1:]:
            self.assertRegex(state.rstrip(), r"^qevpack: create  \d+ of 1502 files  .*%$")
        self.assertRegex(states[-1], r" 100%$")
        self.assertRegex(lines[1], r"^qevpack: wrote .*: 1502 entries$")

    def test_a_touch_handler_error_is_logged_at_error_level_with_a_traceback(self):
        result = subprocess.run(desktop("--assets", F.variant(luaScript__main_lua=TOUCH_ERROR),
                                        "--touch", "100,100@40", frames=60),
                                capture_output=True, text=True, timeout=120)
        self.assertIn("E/lua: [LUA ERROR] luaScript/main.lua:7: attempt to index local 'nothing'",
                      result.stderr)
        self.assertIn("stack traceback:", result.stderr)

    def test_a_three_file_game_runs_on_the_update_screens_defaults_with_one_warning(self):
        source = F.fresh("three")
        os.makedirs(os.path.join(source, "luaScript"))
        os.makedirs(os.path.join(source, "config"))
        os.makedirs(os.path.join(source, "img"))
        with open(os.path.join(source, "luaScript", "main.lua"), "w") as f:
            f.write("local scene = Scene:create()\n"
                    "local hero = Sprite:create('img/hero.png')\n"
                    "hero:setPosition(Point(320, 480))\n"
                    "scene:addChild(hero)\n"
                    "Director:getInstance():replaceScene(scene)\n"
                    "print('three files')\n")
        with open(os.path.join(source, "config", "platform.json"), "w") as f:
            f.write('{"id": "qevdemo", "params": {"platform_qevdemo": '
                    '{"upgradeserver": "127.0.0.1:%d", "upgradepath": "/qevdemo"}}}' % F.port)
        shutil.copyfile(os.path.join(F.release(), "img", "game", "hero.png"),
                        os.path.join(source, "img", "hero.png"))
        release = F.fresh("three-release")
        subprocess.run([QEVPACK, "build", source, release, "--version", "1.0.0.0"], check=True,
                       capture_output=True)
        result = subprocess.run(desktop("--assets", release, frames=200), capture_output=True,
                                text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr[-3000:])
        self.assertIn("update: finished, game started", result.stdout)
        self.assertIn("I/lua: three files", result.stderr)
        warnings = [l for l in result.stderr.splitlines() if l.startswith("W/")]
        self.assertEqual(len(warnings), 1, result.stderr[-3000:])
        for lacking in ("config/language/lang.json", "font/hbgz.TTF", "img/ui/startgame/bkgrnd.jpg",
                        "img/ui/loadingform.plist"):
            self.assertIn(lacking, warnings[0])
        self.assertTrue(warnings[0].startswith(
            "W/update: the update screen uses plain defaults for what the release lacks: "))
        self.assertEqual([l for l in result.stderr.splitlines() if l.startswith("E/")], [])

    def test_a_game_without_font_or_sound_folders_updates(self):
        # The first update copies the app's img/, font/ and sound_ios/; a game that
        # has no fonts or sounds of its own must still update.
        port = free_port()
        source = F.fresh("bare")
        for folder in ("luaScript", "config", "img"):
            os.makedirs(os.path.join(source, folder))
        with open(os.path.join(source, "config", "platform.json"), "w") as f:
            f.write('{"id": "bare", "params": {"platform_bare": '
                    '{"upgradeserver": "127.0.0.1:%d", "upgradepath": "/bare"}}}' % port)
        shutil.copyfile(os.path.join(F.release(), "img", "game", "hero.png"),
                        os.path.join(source, "img", "hero.png"))
        releases = []
        for version in ("1.0.0.0", "1.0.0.1"):
            with open(os.path.join(source, "luaScript", "main.lua"), "w") as f:
                f.write("print('bare %s')\n" % version)
            releases.append(F.fresh("bare-" + version))
            subprocess.run([QEVPACK, "build", source, releases[-1], "--version", version],
                           check=True, capture_output=True)
        served = F.fresh("bare-server")
        subprocess.run([QEVPACK, "release", "--out", os.path.join(served, "bare")] + releases,
                       check=True, capture_output=True)
        server = serve_folder(served, port)
        try:
            result = subprocess.run(desktop("--answers", "yes", "--assets", releases[0],
                                            frames=300), capture_output=True, text=True,
                                    timeout=120)
        finally:
            server.shutdown()
        self.assertEqual(result.returncode, 0, result.stderr[-3000:])
        self.assertIn("I/lua: bare 1.0.0.1", result.stderr, result.stderr[-3000:])
        self.assertNotIn("I/lua: bare 1.0.0.0", result.stderr)

    def test_the_console_shows_the_games_output_and_not_the_engines_tracing(self):
        writable = F.fresh("writable")
        result = subprocess.run(desktop("--assets", F.release(), "--writable", writable, frames=120),
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        self.assertIn("I/lua: demo: main.lua of release 1.0.0.0", result.stderr)
        self.assertNotIn("D/", result.stderr)
        with open(os.path.join(writable, "logs", "engine.log")) as f:
            trace = f.read()
        self.assertIn("D/qev: dofile luaScript/main.lua", trace)
        # Per-tag levels bring one tag's tracing back to the console.
        result = subprocess.run(desktop("--assets", F.release(), frames=120),
                                capture_output=True, text=True, timeout=120,
                                env=dict(os.environ, QEV_LOG="qev=debug"))
        self.assertIn("D/qev: dofile luaScript/main.lua", result.stderr)
        result = subprocess.run(desktop("--assets", F.release(), frames=120),
                                capture_output=True, text=True, timeout=120,
                                env=dict(os.environ, QEV_LOG="lua=warn"))
        self.assertNotIn("I/lua: demo:", result.stderr)
        # One area's tracing alone: the update's, not the bridge's or the engine's.
        result = subprocess.run(desktop("--assets", F.release(), frames=120),
                                capture_output=True, text=True, timeout=120,
                                env=dict(os.environ, QEV_LOG="update=debug"))
        tags = {line.split(":", 1)[0] for line in result.stderr.splitlines()
                if line.startswith("D/")}
        self.assertEqual(tags, {"D/update"}, result.stderr[-2000:])


MARKING_MAIN = """local path = FileUtils:getInstance():getWritablePath() .. "mark.txt"
local mark = io.open(path, "w")
mark:write("%s")
mark:close()
print("marked %s")
%s
"""


def wait_for(predicate, process, seconds=60):
    """Until predicate() holds or the process ends; a deadline, not a measure."""
    end = time.monotonic() + seconds
    while time.monotonic() < end and process.poll() is None:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


class GameFolderTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="qev-game-")
        self.game = os.path.join(self.work.name, "game")
        self.writable = os.path.join(self.work.name, "writable")
        os.makedirs(os.path.join(self.game, "luaScript"))
        os.makedirs(os.path.join(self.game, "config"))
        with open(os.path.join(self.game, "config", "platform.json"), "w") as f:
            f.write('{"id": "g", "params": {"platform_g": {"upgradeserver": "127.0.0.1:9"}}}\n')

    def tearDown(self):
        self.work.cleanup()

    def write_main(self, text):
        # Written beside and renamed, as editors save.
        path = os.path.join(self.game, "luaScript", "main.lua")
        with open(path + ".new", "w") as f:
            f.write(text)
        os.replace(path + ".new", path)

    def mark(self):
        try:
            with open(os.path.join(self.writable, "mark.txt")) as f:
                return f.read()
        except OSError:
            return None

    def test_watch_runs_the_main_script_again_after_an_edit(self):
        self.write_main(MARKING_MAIN % ("1", "1", ""))
        process = subprocess.Popen(
            [QEVDESKTOP, "--game", self.game, "--offline", "--watch", "--writable", self.writable,
             "--frames", "6000"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            self.assertTrue(wait_for(lambda: self.mark() == "1", process), "the first run marks 1")
            self.write_main(MARKING_MAIN % ("2", "2", "CGameUtility:exitgame(0)"))
            out, err = process.communicate(timeout=120)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()
        self.assertEqual(self.mark(), "2", err[-2000:])
        self.assertEqual(process.returncode, 0, err[-2000:])
        self.assertRegex(err, r"I/qev: watch: .*luaScript/main\.lua changed; luaScript/main\.lua runs again")
        self.assertIn("stopped after", out)

    def test_qevrun_delivers_touches_events_and_screenshots_by_frame(self):
        self.write_main("""local scene = Scene:create()
local layer = Layer:create()
scene:addChild(layer)
layer:registerScriptTouchHandler(function(event, x, y)
    if event == "began" then print(string.format("touched %d,%d", x, y)) end
    return true
end)
layer:setTouchEnabled(true)
Director:getInstance():replaceScene(scene)
""")
        with open(os.path.join(self.game, "luaScript", "enterbackground.lua"), "w") as f:
            f.write("print('to the background')\n")
        shot = os.path.join(self.work.name, "shot.png")
        result = subprocess.run([QEVRUN, "--game", self.game, "--frames", "8", "--touch", "100,200@2",
                                 "--event", "pause@4", "--screenshot", shot + "@5"],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        # Screen pixels, origin top left: y 200 of 960 is 760 up from the bottom.
        lines = [l for l in result.stderr.splitlines() if l.startswith("I/lua: ")]
        self.assertEqual(lines, ["I/lua: touched 100,760", "I/lua: to the background"])
        with open(shot, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_a_game_folder_needs_its_main_script(self):
        result = subprocess.run([QEVDESKTOP, "--game", self.game, "--offline", "--writable",
                                 self.writable, "--frames", "5"],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 2)
        self.assertRegex(result.stderr.splitlines()[0],
                         r"^qevdesktop: --game: '.*game' is not a game folder \(no luaScript/main\.lua\)")

    # Guards against jsoncpp's exception on a value of the wrong type, which
    # ended the run with an abort (status 134).
    def test_a_platform_file_of_the_wrong_shape_ends_the_run_naming_it(self):
        self.write_main(MARKING_MAIN % ("1", "1", ""))
        with open(os.path.join(self.game, "config", "platform.json"), "w") as f:
            f.write('{"id": "g", "params": "oops"}\n')
        result = subprocess.run([QEVDESKTOP, "--game", self.game, "--writable", self.writable,
                                 "--frames", "30"], capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 1, result.stderr[-2000:])
        self.assertRegex(result.stderr.splitlines()[-1],
                         r"^qevdesktop: the game did not start: .*game/config/platform\.json: "
                         r"params is a string; an object expected$")
        self.assertIsNone(self.mark(), "the game did not run")

    def test_offline_reads_the_folders_scripts_without_an_update_check(self):
        self.write_main(MARKING_MAIN % ("folder", "folder", "require('luaScript.helper')"))
        with open(os.path.join(self.game, "luaScript", "helper.lua"), "w") as f:
            f.write("print('helper from the folder')\n")
        result = subprocess.run([QEVDESKTOP, "--game", self.game, "--offline", "--writable",
                                 self.writable, "--frames", "30"],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        self.assertEqual(self.mark(), "folder")
        self.assertIn("I/lua: helper from the folder", result.stderr)
        self.assertIn("update: finished, game started", result.stdout)


class ReleaseForCachesTest(unittest.TestCase):
    """qevpack release for a server behind caches: gzip twins, the nginx server
    block, and package names that keep their bytes."""

    @classmethod
    def setUpClass(cls):
        cls.fixture = Fixture()

    @classmethod
    def tearDownClass(cls):
        cls.fixture.close()

    def release(self, out, *releases, extra=()):
        return subprocess.run([QEVPACK, "release", "--out", out] + list(extra) +
                              [self.fixture.path("releases", v) for v in releases],
                              capture_output=True, text=True, timeout=120)

    def test_gzip_twins_and_the_nginx_block_fit_the_folder(self):
        import gzip
        out = self.fixture.fresh("gz")
        conf = self.fixture.fresh("conf")
        result = self.release(out, "1.0.0.0", "1.0.0.1", "1.0.0.2", extra=[
            "--gzip", "--nginx-conf", conf, "--nginx-listen", "127.0.0.1:8080",
            "--nginx-path", "/rel"])
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in ("1_0_0_1.dat", "1_0_0_2.dat"):
            with open(os.path.join(out, name), "rb") as plain, \
                    gzip.open(os.path.join(out, name + ".gz"), "rb") as packed:
                self.assertEqual(packed.read(), plain.read(), name)
        with open(conf, encoding="utf-8") as f:
            block = f.read()
        for expected in ("listen 127.0.0.1:8080;", "location /rel/ {",
                         "alias %s/;" % os.path.realpath(out), "gzip_static on;",
                         'Cache-Control "public, max-age=31536000, immutable"',
                         'Cache-Control "public, max-age=60"', "etag on;"):
            self.assertIn(expected, block)
        self.assertNotIn("no-cache", block)

    def test_a_package_name_keeps_its_bytes(self):
        out = self.fixture.fresh("server")
        self.assertEqual(self.release(out, "1.0.0.0", "1.0.0.1").returncode, 0)
        package = os.path.join(out, "1_0_0_1.dat")
        before = (os.stat(package).st_mtime_ns, open(package, "rb").read())
        again = self.release(out, "1.0.0.0", "1.0.0.1", extra=["--force"])
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual((os.stat(package).st_mtime_ns, open(package, "rb").read()), before,
                         "the same bytes are left untouched, so their ETag stays")
        changed = self.fixture.fresh("changed")
        shutil.copytree(self.fixture.path("releases", "1.0.0.1"), changed)
        with open(os.path.join(changed, "img", "extra.png"), "wb") as f:
            f.write(b"new bytes under an old version")
        refused = subprocess.run([QEVPACK, "release", "--out", out, "--force",
                                  self.fixture.path("releases", "1.0.0.0"), changed],
                                 capture_output=True, text=True, timeout=120)
        self.assertEqual(refused.returncode, 1, refused.stderr)
        self.assertIn(package + ": already there with other bytes", refused.stderr)
        self.assertIn("Make a new version", refused.stderr)
        self.assertEqual(open(package, "rb").read(), before[1])
        self.assertFalse(os.path.exists(package + ".new"))


if __name__ == "__main__":
    unittest.main()
