"""A real X server for a test: Xvfb on a display number it picks itself, and
what a user does to a window through xdotool, plus the close request a window
manager sends (WM_DELETE_WINDOW), which xdotool cannot."""
import ctypes
import os
import select
import subprocess


class Xvfb:
    def __init__(self, width=1280, height=1024, arguments=()):
        """`arguments`: more of Xvfb's, e.g. ("-extension", "GLX") for a server
        without GLX."""
        read, write = os.pipe()
        # -displayfd: the server writes its number once it accepts clients.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp"] + list(arguments), pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        number = ""
        with os.fdopen(read) as f:
            if select.select([f], [], [], 60)[0]:
                number = f.readline().strip()
        if not number:
            self.process.kill()
            self.process.wait()
            raise RuntimeError("Xvfb did not start (is the xvfb package installed? scripts/setup)")
        self.display = ":" + number

    def env(self, base=None):
        env = dict(base if base is not None else os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env(), check=True,
                              capture_output=True, text=True, timeout=60).stdout

    def window(self, pid):
        """The id of the visible window of process `pid`, or None."""
        run = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             env=self.env(), capture_output=True, text=True, timeout=60)
        ids = run.stdout.split()
        return ids[0] if ids else None

    def capture(self, window, png):
        """The window's pixels as the screen shows them, into a PNG."""
        subprocess.run(["import", "-window", window, png], env=self.env(), check=True,
                       capture_output=True, timeout=60)

    def close_window(self, window):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError("cannot open the display " + self.display)
        try:
            event = Event()
            event.client.type = 33  # ClientMessage
            event.client.window = int(window)
            event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.client.format = 32
            event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
            x11.XFlush(display)
        finally:
            x11.XCloseDisplay(display)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=60)
