"""The desktop around Velmora: its tray menu over D-Bus (com.canonical.dbusmenu, read and
clicked with gdbus as a tray host would), its X window, and keys typed on the X server."""

import ctypes
import ctypes.util
import re
import time


# ---- GVariant text (what gdbus prints) -----------------------------------------------------

_TYPE_WORDS = {"byte", "int16", "uint16", "int32", "uint32", "int64", "uint64", "handle", "double",
               "objectpath", "signature", "string", "boolean"}


class _GVariantText:
    def __init__(self, text):
        self.t = text
        self.i = 0

    def ws(self):
        while self.i < len(self.t) and self.t[self.i] in " \t\r\n":
            self.i += 1

    def peek(self):
        self.ws()
        return self.t[self.i] if self.i < len(self.t) else ""

    def expect(self, ch):
        if self.peek() != ch:
            raise ValueError(f"expected {ch!r} at {self.i}: {self.t[self.i:self.i + 40]!r}")
        self.i += 1

    def value(self):
        c = self.peek()
        if not c:
            raise ValueError("GVariant text ended early")
        if c == "@":  # type annotation such as @av or @a{sv}
            while self.i < len(self.t) and self.t[self.i] not in " \t\n":
                self.i += 1
            return self.value()
        if c == "(":
            return tuple(self.seq("(", ")"))
        if c == "[":
            return self.seq("[", "]")
        if c == "{":
            self.i += 1
            out = {}
            while self.peek() != "}":
                k = self.value()
                self.expect(":")
                out[k] = self.value()
                if self.peek() == ",":
                    self.i += 1
            self.i += 1
            return out
        if c == "<":
            self.i += 1
            v = self.value()
            self.expect(">")
            return v
        if c in "'\"":
            return self.string(c)
        m = re.compile(r"-?\d+(\.\d+)?(e-?\d+)?").match(self.t, self.i)
        if m:
            self.i = m.end()
            return float(m.group()) if "." in m.group() or "e" in m.group() else int(m.group())
        m = re.compile(r"[a-z]\w*").match(self.t, self.i)
        if m:
            self.i = m.end()
            word = m.group()
            if word == "true":
                return True
            if word == "false":
                return False
            if word == "nothing":
                return None
            if word in _TYPE_WORDS or word == "just":
                return self.value()
            raise ValueError(f"unknown word {word!r}")
        raise ValueError(f"cannot read GVariant text at {self.i}: {self.t[self.i:self.i + 40]!r}")

    def seq(self, open_, close):
        self.expect(open_)
        out = []
        while self.peek() != close:
            out.append(self.value())
            if self.peek() == ",":
                self.i += 1
        self.i += 1
        return out

    def string(self, quote):
        self.i += 1
        out = []
        while self.t[self.i] != quote:
            ch = self.t[self.i]
            if ch == "\\":
                nxt = self.t[self.i + 1]
                if nxt == "u":
                    out.append(chr(int(self.t[self.i + 2:self.i + 6], 16)))
                    self.i += 6
                    continue
                if nxt == "U":
                    out.append(chr(int(self.t[self.i + 2:self.i + 10], 16)))
                    self.i += 10
                    continue
                out.append({"n": "\n", "t": "\t", "r": "\r"}.get(nxt, nxt))
                self.i += 2
                continue
            out.append(ch)
            self.i += 1
        self.i += 1
        return "".join(out)


def parse_gvariant(text):
    return _GVariantText(text.strip()).value()


# ---- tray menu ------------------------------------------------------------------------------

class TrayMenu:
    """Velmora's tray menu as exported on the session bus by its status-notifier item."""

    def __init__(self, env, pid):
        self.env = env
        self.pid = pid
        self.dest = None
        self.path = None

    def _gdbus(self, *args, check=True):
        r = self.env.run(["gdbus", "call", "--session", *args], timeout=15)
        if check and r.returncode != 0:
            raise RuntimeError(f"gdbus {' '.join(args)} failed: {r.stderr.strip()}")
        return r

    def locate(self, timeout=15):
        deadline = time.monotonic() + timeout
        last = "no connection of the Velmora process on the session bus"
        while time.monotonic() < deadline:
            names = parse_gvariant(self._gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                               "--method", "org.freedesktop.DBus.ListNames").stdout)[0]
            for name in names:
                if not name.startswith(":"):
                    continue
                r = self._gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name, check=False)
                try:
                    if r.returncode != 0 or parse_gvariant(r.stdout)[0] != self.pid:
                        continue
                except ValueError:  # a connection that went away meanwhile
                    continue
                path = self._menu_path(name)
                if path:
                    self.dest, self.path = name, path
                    return self
                last = f"{name} exports no com.canonical.dbusmenu object"
            time.sleep(0.3)
        raise AssertionError(f"tray menu not found on the session bus: {last}")

    def _menu_path(self, dest):
        r = self.env.run(["gdbus", "introspect", "--session", "--dest", dest, "--object-path", "/", "--recurse"], timeout=15)
        if r.returncode != 0:
            return None
        stack, found = [], None
        for line in r.stdout.splitlines():
            s = line.strip()
            m = re.match(r"node (\S+) \{", s)
            if m:
                stack.append(m.group(1))
                continue
            if s.startswith("interface com.canonical.dbusmenu"):
                found = stack[-1] if stack else None
                break
        return found

    def layout(self):
        """The menu as nested dicts: {id, label, type, enabled, visible, children}."""
        out = self._gdbus("--dest", self.dest, "--object-path", self.path, "--method", "com.canonical.dbusmenu.GetLayout",
                          "--", "0", "-1", "[]").stdout
        _revision, root = parse_gvariant(out)

        def item(node):
            ident, props, children = node
            return {"id": ident, "label": props.get("label", ""), "type": props.get("type", "standard"),
                    "enabled": props.get("enabled", True), "visible": props.get("visible", True),
                    "children": [item(c) for c in children]}
        return item(root)

    def entries(self, node=None):
        """Visible items of a level as (label or "---", item) pairs."""
        node = node or self.layout()
        return [("---" if c["type"] == "separator" else c["label"], c) for c in node["children"] if c["visible"]]

    def find(self, *labels):
        """The item reached by following labels through submenus."""
        node = self.layout()
        for label in labels:
            match = [c for c in node["children"] if c["visible"] and c["label"] == label]
            if not match:
                have = [c["label"] for c in node["children"]]
                raise AssertionError(f"tray menu has no item {label!r}; it has {have!r}")
            node = match[0]
        return node

    def click(self, *labels, ends_program=False):
        """ends_program: the item quits Velmora, which may leave before it answers the call;
        the caller then checks the program's end instead of the reply."""
        node = self.find(*labels)
        # A tray host announces the submenu it opens before the click, as a user's pointer does.
        if len(labels) > 1:
            parent = self.find(*labels[:-1])
            self._gdbus("--dest", self.dest, "--object-path", self.path, "--method", "com.canonical.dbusmenu.AboutToShow",
                        "--", str(parent["id"]), check=False)
        self._gdbus("--dest", self.dest, "--object-path", self.path, "--method", "com.canonical.dbusmenu.Event",
                    "--", str(node["id"]), "clicked", "<int32 0>", "0", check=not ends_program)


# ---- X window ---------------------------------------------------------------------------------

class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def request_window_close(display_name, window_id):
    """Sends WM_DELETE_WINDOW to a window: what a window manager does when the user clicks the
    window's close button (Xvfb runs no window manager, and xdotool can only destroy windows)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display_name}")
    try:
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window_id
        ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(dpy, window_id, 0, 0, ctypes.byref(ev)):
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def visible_windows(env, pid, name="Velmora"):
    """Viewable X windows of the process with the given title."""
    r = env.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", f"^{name}$"])
    return [int(w) for w in r.stdout.split()]


def main_window(env, pid, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = visible_windows(env, pid)
        if found:
            return found[0]
        time.sleep(0.1)
    raise AssertionError("the Velmora window is not on the screen")


def key(env, chord):
    r = env.run(["xdotool", "key", "--clearmodifiers", chord])
    if r.returncode != 0:
        raise RuntimeError(f"xdotool key {chord} failed: {r.stderr.strip()}")
