#!/usr/bin/python3
"""qevdesktop in a real window on Xvfb, driven with xdotool as a user would:
clicks and drags as touches in design coordinates (also scaled and resized),
the back key, pause, closing the window, message boxes answered, screenshots.

    window_test.py QEVDESKTOP
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import wave

QEVDESKTOP = sys.argv[1]
del sys.argv[1]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xserver import Xvfb  # noqa: E402
from PIL import Image  # noqa: E402

BLUE = (30, 60, 150)
RED = (220, 40, 40)

MAIN = """
local scene = Scene:create()
local layer = Layer:create()
scene:addChild(layer)
local background = Sprite:create("img/bg.png")
background:setAnchorPoint(Point(0, 0))
layer:addChild(background)
local button = Sprite:create("img/button.png")
button:setPosition(Point(320, 480))
layer:addChild(button)
layer:registerScriptTouchHandler(function(event, x, y)
    local hit = button:boundingBox():containsPoint(Point(x, y))
    print(string.format("touch %s %d,%d %s", event, x, y, hit and "button" or "miss"))
    return true
end)
layer:setTouchEnabled(true)
Director:getInstance():replaceScene(scene)
print("game ready")
"""

# The engine's grey sprite program, as a release ships it.
VERTEX = """attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
"""
GREY = """precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_Texture0;
void main()
{
    vec4 colour = texture2D(u_Texture0, v_texCoord) * v_fragmentColor;
    float grey = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(grey, grey, grey, colour.a);
}
"""

SCRIPTS = {
    "exitmenu.lua": 'print("exit menu shown")\nCGameUtility:MessageBox("Leave the game?", "Exit", 2)\n',
    "quit.lua": 'print("quit flow ran")\n',
    "enterbackground.lua": 'print("to the background")\n',
    "enterforeground.lua": 'print("to the foreground")\n',
}


def end_group(process):
    """Kills `process` and what it started in its session, and reaps it."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait(timeout=60)


def run_bounded(args, env=None, timeout=120):
    """subprocess.run's result for `args` in a session of their own, all of it
    killed when the time runs out (a child left behind would hold the pipes)."""
    process = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, start_new_session=True)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        end_group(process)
        out, err = process.communicate(timeout=30)
        raise AssertionError("%s did not end within %d s; it said:\n%s" % (
            " ".join(args[:3]), timeout, err[-3000:]))
    # A run that ended may have left a child in its session.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    return subprocess.CompletedProcess(args, process.returncode, out, err)


class Run:
    """qevdesktop with its error stream read as it comes, to wait on its lines."""

    def __init__(self, x, game, writable, *options, env=None):
        self.lines = []
        self.closed = 0  # streams at their end
        self.changed = threading.Condition()
        # A session of its own: a child it forked (one that never got to its
        # exec holds the pipes and the folder's lock) is ended with it.
        self.process = subprocess.Popen(
            [QEVDESKTOP, "--game", game, "--offline", "--writable", writable, "--frames", "30000"]
            + list(options), env=x.env(dict(os.environ, **(env or {}))), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, start_new_session=True)
        self.out = []
        self.readers = [
            threading.Thread(target=self.read, args=(self.process.stderr, self.lines), daemon=True),
            threading.Thread(target=self.read, args=(self.process.stdout, self.out), daemon=True)]
        for reader in self.readers:
            reader.start()

    def read(self, stream, into):
        for line in stream:
            with self.changed:
                into.append(line.rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.closed += 1
            self.changed.notify_all()

    def wait_for(self, pattern, after=0, timeout=120):
        """The first line from index `after` matching `pattern`, and its index."""
        found = []

        def match():
            for i in range(after, len(self.lines)):
                if re.search(pattern, self.lines[i]):
                    found.append((self.lines[i], i))
                    return True
            return self.closed == 2

        with self.changed:
            self.changed.wait_for(match, timeout=timeout)
        if not found:
            raise AssertionError("no line like %r; the run said:\n%s" % (
                pattern, "\n".join(self.lines[-40:])))
        return found[0]

    def finish(self, timeout=120):
        try:
            return self.process.wait(timeout=timeout)
        finally:
            self.stop()

    def stop(self):
        end_group(self.process)
        # Closed only once read to the end: closing a stream a reader is blocked
        # on would wait for that reader.
        for reader in self.readers:
            reader.join(timeout=30)
        if not any(reader.is_alive() for reader in self.readers):
            self.process.stdout.close()
            self.process.stderr.close()


class WindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="qev-window-")
        self.game = os.path.join(self.work.name, "wingame")
        for folder in ("luaScript", "img", "config"):
            os.makedirs(os.path.join(self.game, folder))
        Image.new("RGBA", (640, 960), BLUE + (255,)).save(os.path.join(self.game, "img", "bg.png"))
        Image.new("RGBA", (200, 100), RED + (255,)).save(os.path.join(self.game, "img", "button.png"))
        self.write("main.lua", MAIN)
        for name, text in SCRIPTS.items():
            self.write(name, text)
        self.writable = os.path.join(self.work.name, "writable")
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.stop()
        self.work.cleanup()

    def write(self, name, text):
        path = os.path.join(self.game, "luaScript", name)
        with open(path + ".new", "w") as f:
            f.write(text)
        os.replace(path + ".new", path)

    def start(self, *options, env=None):
        run = Run(self.x, self.game, self.writable, *options, env=env)
        self.runs.append(run)
        # The window is mapped before the game's first frame.
        run.wait_for(r"I/qev: window \d+x\d+")
        run.wait_for(r"I/lua: game ready")
        window = self.x.window(run.process.pid)
        self.assertIsNotNone(window, "no window of qevdesktop on " + self.x.display)
        name = self.x.xdotool("getwindowname", window)
        self.assertEqual(name.strip(), "wingame 1.0.0.0 - qevdesktop")
        return run, window

    def close(self, run, window):
        at = len(run.lines)
        self.x.close_window(window)
        run.wait_for(r"I/lua: quit flow ran", after=at)
        self.assertEqual(run.finish(), 0, "\n".join(run.lines[-30:]))
        self.assertIn("stopped after", "\n".join(run.out))
        self.assertIn("the window was closed", "\n".join(run.out))

    def click(self, run, window, x, y):
        at = len(run.lines)
        self.x.xdotool("mousemove", "--window", window, x, y, "click", 1)
        began, at = run.wait_for(r"I/lua: touch began", after=at)
        ended, _ = run.wait_for(r"I/lua: touch ended", after=at)
        return began, ended

    def test_a_click_reaches_the_handler_in_design_coordinates(self):
        # Surface pixels to the 640x960 design: a 320x480 surface is half the design;
        # a surface wider than 2:3 keeps the design height (960 / height per pixel).
        cases = [
            ("plain", ["--size", "320x480"], None, (160, 240), (320, 480)),
            ("scaled up", ["--size", "320x480", "--scale", "2"], None, (320, 480), (320, 480)),
            ("scaled down", ["--size", "640x960", "--scale", "0.5"], None, (160, 240), (320, 480)),
            # Points where the design before the resize would miss the button.
            ("resized", ["--size", "320x480"], (640, 960), (320, 480), (320, 480)),
            ("resized and scaled", ["--size", "320x480", "--scale", "2"], (640, 480), (160, 240),
             (320, 480)),
        ]
        for name, options, resize, click, design in cases:
            with self.subTest(name):
                for earlier in self.runs:
                    earlier.stop()
                run, window = self.start(*options)
                if resize:
                    at = len(run.lines)
                    self.x.xdotool("windowsize", window, *resize)
                    run.wait_for(r"I/qev: the window is %dx%d" % resize, after=at)
                began, ended = self.click(run, window, *click)
                # The button spans 220..420 by 430..530 in the design.
                hit = "button" if 220 <= design[0] <= 420 and 430 <= design[1] <= 530 else "miss"
                self.assertEqual(began, "I/lua: touch began %d,%d %s" % (design + (hit,)))
                self.assertEqual(ended, "I/lua: touch ended %d,%d %s" % (design + (hit,)))
                self.close(run, window)

    def test_a_drag_delivers_began_moved_and_ended(self):
        run, window = self.start("--size", "320x480")
        at = len(run.lines)
        self.x.xdotool("mousemove", "--window", window, 40, 400, "mousedown", 1)
        run.wait_for(r"I/lua: touch began", after=at)
        for x, y in ((60, 380), (80, 360), (100, 340)):
            self.x.xdotool("mousemove", "--window", window, x, y)
            run.wait_for(r"I/lua: touch moved %d,%d" % (x * 2, (480 - y) * 2), after=at)
        self.x.xdotool("mouseup", 1)
        run.wait_for(r"I/lua: touch ended", after=at)
        touches = [l for l in run.lines[at:] if l.startswith("I/lua: touch")]
        self.assertEqual(touches[0], "I/lua: touch began 80,160 miss")
        self.assertEqual(touches[-1], "I/lua: touch ended 200,280 miss")
        moved = touches[1:-1]
        self.assertTrue(moved and all(l.startswith("I/lua: touch moved") for l in moved), touches)
        self.assertIn("I/lua: touch moved 200,280 miss", moved)
        self.close(run, window)

    def test_keys_give_the_back_key_and_pause_and_closing_runs_the_quit_flow(self):
        run, window = self.start("--size", "320x480", "--answers", "no")
        self.x.xdotool("windowfocus", window)
        at = len(run.lines)
        self.x.xdotool("key", "--window", window, "Escape")
        run.wait_for(r"I/lua: exit menu shown", after=at)
        self.x.xdotool("key", "--window", window, "p")
        run.wait_for(r"I/lua: to the background", after=at)
        self.x.xdotool("key", "--window", window, "p")
        run.wait_for(r"I/lua: to the foreground", after=at)
        self.close(run, window)
        out = "\n".join(run.out)
        # --answers still answers with a window: no dialog waits for a user.
        self.assertIn("[message box Yes/No] Exit: Leave the game?", out)
        self.assertIn("[message box] button 2", out)

    def test_a_message_box_is_a_dialog_whose_answer_reaches_the_handler(self):
        # The back key's box, with a handler: no --answers, so a real dialog asks.
        self.write("exitmenu.lua", """
CGameUtility:MessageBox("Leave the game?", "Exit", CGameUtility.mbbtnYesNo, 7, function(result, tag)
    local names = {[CGameUtility.MsgResultYes] = "yes", [CGameUtility.MsgResultNo] = "no"}
    print(string.format("answered %s, tag %d", names[result] or tostring(result), tag))
end)
""")
        # Return presses the first button, Escape the second; a click the one under it.
        cases = [("Return", "yes", 1), ("Escape", "no", 2), (0, "yes", 1), (1, "no", 2)]
        for press, answer, button in cases:
            with self.subTest(press):
                for earlier in self.runs:
                    earlier.stop()
                run, window = self.start("--size", "320x480")
                self.x.xdotool("windowfocus", "--sync", window)
                at = len(run.lines)
                self.x.xdotool("key", "--window", window, "Escape")
                dialog = self.dialog("Exit")
                self.assertNotEqual(dialog, window)
                shown = os.path.join(self.work.name, "dialog.png")
                self.x.capture(dialog, shown)
                buttons = self.buttons(Image.open(shown).convert("RGB"))
                self.assertEqual(len(buttons), 2, "not two buttons in the dialog: %r" % buttons)
                self.x.xdotool("windowfocus", "--sync", dialog)
                if isinstance(press, int):
                    self.x.xdotool("mousemove", "--window", dialog, *buttons[press], "click", 1)
                else:
                    self.x.xdotool("key", press)
                line, _ = run.wait_for(r"I/lua: answered", after=at)
                self.assertEqual(line, "I/lua: answered %s, tag 7" % answer)
                self.assertIn("[message box Yes/No] Exit: Leave the game?", run.out)
                self.assertIn("[message box] button %d" % button, run.out)
                self.close(run, window)

    @staticmethod
    def buttons(page):
        """The centres of the buttons in a dialog's picture, left to right: the
        wide runs off the background along the row through the lower buttons."""
        width, height = page.size
        background = page.getpixel((1, 1))
        rows = {}
        for y in range(height // 2, height):
            runs, start = [], None
            for x in range(width + 1):
                off = x < width and page.getpixel((x, y)) != background
                if off and start is None:
                    start = x
                elif not off and start is not None:
                    if x - start >= 20:
                        runs.append((start + x) // 2)
                    start = None
            rows.setdefault(len(runs), []).append((y, runs))
        if not rows:
            return []
        # The middle of the rows crossing the most of them.
        y, runs = rows[max(rows)][len(rows[max(rows)]) // 2]
        return [(x, y) for x in runs]

    def dialog(self, title, timeout=60):
        """The id of the visible window named `title`, waited for."""
        # xdotool's --name does not match the UTF-8 names SDL gives its dialogs.
        for _ in range(int(timeout / 0.1)):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", ""],
                                   env=self.x.env(), capture_output=True, text=True, timeout=60)
            for window in found.stdout.split():
                named = subprocess.run(["xdotool", "getwindowname", window], env=self.x.env(),
                                       capture_output=True, text=True, timeout=60)
                if named.stdout.strip() == title:
                    return window
            threading.Event().wait(0.1)
        self.fail("no dialog named %r on %s" % (title, self.x.display))

    def test_the_window_and_the_screenshot_show_the_game(self):
        # GLX is the window's own choice (its frames go through shared memory);
        # EGL is asked for, or taken on a server without GLX.
        cases = [("GLX", None, None), ("EGL", {"SDL_VIDEO_X11_FORCE_EGL": "1"}, None),
                 ("EGL", None, ("-extension", "GLX"))]
        for binding, env, server in cases:
            with self.subTest(binding=binding, env=env, server=server):
                for earlier in self.runs:
                    earlier.stop()
                if not server:
                    self.shows_the_game(binding, env)
                    continue
                self.x = Xvfb(arguments=server)
                try:
                    self.shows_the_game(binding, env)
                finally:
                    for earlier in self.runs:
                        earlier.stop()
                    self.x.stop()
                    del self.x

    def shows_the_game(self, binding, env):
        shot = os.path.join(self.work.name, "frame-%d.png" % len(self.runs))
        run, window = self.start("--size", "320x480", "--scale", "2",
                                 "--screenshot", shot + "@20", env=env)
        self.assertTrue(any(re.search(r"I/qev: window 640x960 \(surface 320x480, %s\)" % binding, l)
                            for l in run.lines), "\n".join(run.lines[-20:]))
        # The frame as the game sees it: the surface's size, whatever the window's.
        for _ in range(200):
            if os.path.exists(shot):
                break
            self.click(run, window, 10, 10)
        self.assertTrue(os.path.exists(shot), "no screenshot at frame 20")
        frame = Image.open(shot).convert("RGB")
        self.assertEqual(frame.size, (320, 480))
        self.assertEqual(frame.getpixel((160, 240)), RED)
        self.assertEqual(frame.getpixel((20, 20)), BLUE)
        seen = os.path.join(self.work.name, "window-%d.png" % len(self.runs))
        self.x.capture(window, seen)
        screen = Image.open(seen).convert("RGB")
        self.assertEqual(screen.size, (640, 960))
        self.assertEqual(screen.getpixel((320, 480)), RED)
        self.assertEqual(screen.getpixel((40, 40)), BLUE)
        # The button's edge at twice the surface's pixels: 200x100 design is 100x50 there.
        self.assertEqual(screen.getpixel((320 - 98, 480)), RED)
        self.assertEqual(screen.getpixel((320 - 102, 480)), BLUE)
        self.close(run, window)

    def frames_after(self, shots, at_least=2):
        """Waits until `at_least` more frames than now were written to `shots`: the
        frame drawn when the wait began has been shown by then."""
        before = len(os.listdir(shots))
        for _ in range(6000):
            if len(os.listdir(shots)) >= before + at_least:
                return
            threading.Event().wait(0.02)
        self.fail("no new frames in " + shots)

    def test_a_script_error_shows_the_error_screen_until_a_save_fixes_it(self):
        self.write("main.lua", "local answer = 42\nprint('starting')\nlocal broken = nil + answer\n")
        shots = os.path.join(self.work.name, "shots")
        run = Run(self.x, self.game, self.writable, "--size", "320x480", "--watch",
                  "--screenshots", shots, "--screenshot-every", "5")
        self.runs.append(run)
        run.wait_for(r"I/qev: error screen: luaScript/main\.lua:3: attempt to perform arithmetic")
        run.wait_for(r"qevdesktop: --watch: waiting for a fix")
        window = self.x.window(run.process.pid)
        self.frames_after(shots)
        broken = os.path.join(self.work.name, "broken.png")
        self.x.capture(window, broken)
        page = Image.open(broken).convert("RGB")
        self.assertNotIn(page.getpixel((160, 240)), (BLUE, RED))
        # Text on the page: more than one colour in its top rows.
        self.assertGreater(len(set(page.crop((0, 0, 320, 60)).getdata())), 1)
        newest = sorted(os.listdir(shots))[-1]
        self.assertEqual(Image.open(os.path.join(shots, newest)).convert("RGB").getpixel((160, 240)),
                         page.getpixel((160, 240)), "the screenshot shows the error page too")
        self.assertEqual(sum("[LUA ERROR]" in l or "error loading module" in l for l in run.lines), 1)

        at = len(run.lines)
        self.write("main.lua", MAIN)
        run.wait_for(r"I/qev: watch: .*main\.lua changed; luaScript/main\.lua runs again", after=at)
        run.wait_for(r"I/lua: game ready", after=at)
        self.frames_after(shots)
        fixed = os.path.join(self.work.name, "fixed.png")
        self.x.capture(window, fixed)
        self.assertEqual(Image.open(fixed).convert("RGB").getpixel((160, 240)), RED)
        self.assertEqual(self.click(run, window, 160, 240)[0], "I/lua: touch began 320,480 button")
        self.close(run, window)

    def test_a_changed_image_or_config_file_reloads_the_game_with_it(self):
        # The cached texture would keep the old size and colour, the old file its value.
        with open(os.path.join(self.game, "config", "game.json"), "w") as f:
            f.write('{"speed": 3}\n')
        self.write("main.lua", MAIN + """
local size = button:getContentSize()
local config = CZFileUtils:shareFileUtils():getFileData("config/game.json"):getCString()
print(string.format("button %dx%d, speed %s", size.width, size.height,
                    string.match(config, '"speed"%s*:%s*(%d+)')))
""")
        shots = os.path.join(self.work.name, "shots")
        run, window = self.start("--size", "320x480", "--watch", "--screenshots", shots,
                                 "--screenshot-every", "5")
        run.wait_for(r"I/lua: button 200x100, speed 3$")
        green = (40, 200, 60)

        def image(path):
            Image.new("RGBA", (300, 120), green + (255,)).save(path, "PNG")

        def config(path):
            with open(path, "w") as f:
                f.write('{"speed": 7}\n')

        cases = [("img/button.png", image, "button 300x120, speed 3"),
                 ("config/game.json", config, "button 300x120, speed 7")]
        for name, change, seen in cases:
            with self.subTest(name):
                self.save_and_reload(run, name, change, r"I/lua: %s$" % seen)
        self.frames_after(shots)
        shown = os.path.join(self.work.name, "reloaded.png")
        self.x.capture(window, shown)
        screen = Image.open(shown).convert("RGB")
        self.assertEqual(screen.getpixel((160, 240)), green)
        # 300 design pixels wide: past where the old 200 ended, at half scale.
        self.assertEqual(screen.getpixel((160 + 70, 240)), green)
        self.close(run, window)

    def test_a_changed_font_or_shader_reloads_the_game_with_it(self):
        # A face kept open would keep measuring the old font; a linked program
        # would keep drawing the old shader.
        fonts = "/usr/share/fonts/truetype/dejavu/"
        os.makedirs(os.path.join(self.game, "font"))
        os.makedirs(os.path.join(self.game, "shader"))
        shutil.copyfile(fonts + "DejaVuSans.ttf", os.path.join(self.game, "font", "game.ttf"))
        shutil.copyfile(fonts + "DejaVuSansMono.ttf", os.path.join(self.game, "font", "mono.ttf"))
        for name, text in (("graysprite.vsh", VERTEX), ("graysprite.fsh", GREY)):
            with open(os.path.join(self.game, "shader", name), "w") as f:
                f.write(text)
        self.write("main.lua", MAIN + """
local grey = CZSprite:create("img/button.png")
grey:setGrayed(true)
grey:setPosition(Point(320, 200))
layer:addChild(grey)
local label = LabelTTF:create("Hello, reload", "font/game.ttf", 40)
local mono = LabelTTF:create("Hello, reload", "font/mono.ttf", 40)
print(string.format("label %d wide, mono %d wide", label:getContentSize().width,
                    mono:getContentSize().width))
""")
        shots = os.path.join(self.work.name, "shots")
        run, window = self.start("--size", "320x480", "--watch", "--screenshots", shots,
                                 "--screenshot-every", "5")
        line, _ = run.wait_for(r"I/lua: label \d+ wide, mono \d+ wide$")
        sans, mono = map(int, re.findall(r"\d+", line))
        self.assertNotEqual(sans, mono)
        # The grey sprite at design 320,200: surface pixel 160,380.
        self.frames_after(shots)
        grey = round(0.299 * RED[0] + 0.587 * RED[1] + 0.114 * RED[2])
        self.assertEqual(self.pixel(window, 160, 380), (grey,) * 3)
        green = (0, 255, 0)

        def font(path):
            shutil.copyfile(fonts + "DejaVuSansMono.ttf", path)

        def shader(path):
            with open(path, "w") as f:
                f.write(GREY.replace("vec4(grey, grey, grey, colour.a)", "vec4(0.0, 1.0, 0.0, 1.0)"))

        cases = [("font/game.ttf", font, r"I/lua: label %d wide, mono %d wide$" % (mono, mono)),
                 ("shader/graysprite.fsh", shader, None)]
        for name, change, seen in cases:
            with self.subTest(name):
                self.save_and_reload(run, name, change, seen or r"I/lua: game ready")
        self.frames_after(shots)
        self.assertEqual(self.pixel(window, 160, 380), green)
        self.close(run, window)

    def test_a_changed_sound_plays_anew_after_the_reload(self):
        # The mix as SDL's disk driver writes it (16-bit stereo): a square wave of
        # the old height, then of the new one; a kept chunk would play the old again.
        # No sum of old tones overlapping makes the new height.
        def tone(path, height):
            samples = [height if i % 100 < 50 else -height for i in range(8820)]
            with wave.open(path, "wb") as f:
                f.setnchannels(1)
                f.setsampwidth(2)
                f.setframerate(44100)
                f.writeframes(struct.pack("<%dh" % len(samples), *samples))

        os.makedirs(os.path.join(self.game, "sound_ios"))
        tone(os.path.join(self.game, "sound_ios", "tone.wav"), 5000)
        self.write("main.lua", MAIN + """
AudioEngine:getInstance():preloadEffect("sound_ios/tone.wav")
AudioEngine:getInstance():playEffect("sound_ios/tone.wav")
print("tone played")
""")
        mix = os.path.join(self.work.name, "mix.raw")
        run, window = self.start("--size", "320x480", "--watch",
                                 env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": mix})

        def heard(height, timeout=60):
            """Whether the mix holds samples of `height`, waited for."""
            for _ in range(int(timeout / 0.05)):
                # The driver makes the file when the first sound opens the
                # device, which can come after the window.
                try:
                    with open(mix, "rb") as f:
                        data = f.read()
                except FileNotFoundError:
                    data = b""
                samples = struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])
                if height in samples:
                    return samples
                threading.Event().wait(0.05)
            return None

        self.assertIsNotNone(heard(5000), "the first tone never reached the mix")
        self.save_and_reload(run, "sound_ios/tone.wav", lambda path: tone(path, 7000),
                             r"I/lua: tone played")
        self.assertIsNotNone(heard(7000), "the saved tone was not played after the reload")
        self.close(run, window)

    def save_and_reload(self, run, name, change, seen):
        """Saves the game's file `name` with `change(path)`, written beside and
        renamed into place as editors and exporters save, and waits for the
        reload and then the line `seen`, with no Lua error on the way."""
        at = len(run.lines)
        staged = os.path.join(self.work.name, "staged")
        change(staged)
        os.replace(staged, os.path.join(self.game, name))
        _, at = run.wait_for(r"I/qev: %s changed: reloading$" % re.escape(name), after=at)
        run.wait_for(seen, after=at)
        self.assertFalse([l for l in run.lines[at:] if "[LUA ERROR]" in l])

    def pixel(self, window, x, y):
        shown = os.path.join(self.work.name, "pixel.png")
        self.x.capture(window, shown)
        return Image.open(shown).convert("RGB").getpixel((x, y))

    def test_a_failing_frame_function_is_called_once_and_strict_ends_the_run(self):
        self.write("main.lua", MAIN + """
Director:getInstance():getScheduler():scheduleScriptFunc(function()
    print("frame function")
    error("broken every frame")
end, 0, false)
""")
        shot = os.path.join(self.work.name, "error.png")
        cases = [([], 0), (["--strict"], 1)]
        for options, status in cases:
            with self.subTest(options=options):
                result = run_bounded(
                    [QEVDESKTOP, "--game", self.game, "--offline", "--writable", self.writable,
                     "--headless", "--frames", "60", "--screenshot", shot + "@50"] + options)
                self.assertEqual(result.returncode, status, result.stderr[-2000:])
                errors = [l for l in result.stderr.splitlines() if "[LUA ERROR]" in l]
                self.assertEqual(len(errors), 1, result.stderr[-3000:])
                self.assertIn("luaScript/main.lua:", errors[0])
                if status:
                    self.assertRegex(result.stderr, r"qevdesktop: a script error \(--strict\): "
                                     r".*main\.lua:\d+: broken every frame")
                    continue
                self.assertEqual(result.stdout.count("frame function") +
                                 result.stderr.count("frame function"), 1)
                page = Image.open(shot).convert("RGB")
                self.assertNotIn(page.getpixel((160, 240)), (BLUE, RED))

    def test_without_a_display_the_run_is_headless_and_says_so_once(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        result = run_bounded([QEVDESKTOP, "--game", self.game, "--offline", "--writable",
                                 self.writable, "--frames", "30"], env=env)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        self.assertEqual(result.stderr.count("no display"), 1, result.stderr[-2000:])
        self.assertIn("I/qev: no display (DISPLAY and WAYLAND_DISPLAY are unset): headless",
                      result.stderr)
        headless = run_bounded([QEVDESKTOP, "--game", self.game, "--offline", "--writable",
                                   self.writable, "--frames", "30", "--headless"],
                                  env=self.x.env())
        self.assertEqual(headless.returncode, 0, headless.stderr[-2000:])
        self.assertNotIn("I/qev: window", headless.stderr)
        self.assertNotIn("no display", headless.stderr)


if __name__ == "__main__":
    unittest.main()
