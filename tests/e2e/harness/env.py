"""One scenario file's world: a virtual X server, a session bus, a fresh HOME with its XDG
folders, the install tree of stand-ins, and WebKitWebDriver to start Velmora in it."""

import http.client
import json
import os
import shutil
import socket
import subprocess
import tempfile

from . import procs
from .standins import InstallTree
from .webdriver import Session, wait_until


SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>{address}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def required_env(name):
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set; run the suite through ctest (tests/e2e/CMakeLists.txt)")
    return value


def output_dir(kind):
    """Folder in the build tree for screenshots ("shots") or logs ("logs")."""
    base = os.environ.get("VELMORA_E2E_OUT") or os.path.join(tempfile.gettempdir(), "velmora-e2e-out")
    path = os.path.join(base, {"shots": "e2e-screenshots", "logs": "e2e-logs"}[kind])
    os.makedirs(path, exist_ok=True)
    return path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _popen(args, **kw):
    p = subprocess.Popen(args, **kw)
    procs.track(p.pid)
    return p


class Environment:
    def __init__(self, name, lang="C.UTF-8", screen="1440x900", extra_env=None):
        if os.environ.get("VELMORA_E2E_PLACEHOLDER_PAGE") == "1":
            raise RuntimeError("velmora was built without the page (ui/dist was missing when CMake ran): "
                               "build it with `cd ui && npm run build`, then build again")
        procs.become_subreaper()
        self.name = name
        self.lang = lang  # the session's LANG, which a first start takes its language from
        self.screen = screen
        self.extra_env = dict(extra_env or {})  # e.g. GDK_SCALE for a scaled session
        self.velmora_bin = os.path.realpath(required_env("VELMORA_BIN"))
        self.fake_app = os.path.realpath(required_env("VELMORA_FAKE_APP"))
        self.root = tempfile.mkdtemp(prefix=f"velmora-e2e-{name}-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        self.runtime = os.path.join(self.root, "run")
        for d in (self.config, self.data, os.path.join(self.home, ".cache"), self.runtime):
            os.makedirs(d)
        os.chmod(self.runtime, 0o700)
        self.tree = InstallTree(self.root, self.fake_app)
        self.log_path = os.path.join(output_dir("logs"), f"{name}.log")
        self.log = open(self.log_path, "wb")
        self._children = []
        self.display = None
        self.bus_address = None
        self.update_endpoint = f"http://127.0.0.1:{free_port()}/latest.json"  # nothing listens
        self.update_pubkey = None
        self._start_xvfb()
        self._start_bus()
        self._start_tray_host()

    # ---- folders Velmora uses ---------------------------------------------------------
    @property
    def app_root(self):
        return os.path.join(self.config, "Velmora")

    @property
    def profiles_json(self):
        return os.path.join(self.app_root, "profiles.json")

    @property
    def preferences_json(self):
        return os.path.join(self.app_root, "preferences.json")

    @property
    def wrappers_root(self):
        return os.path.join(self.data, "applications", "velmora")

    def read_json(self, path):
        with open(path, encoding="utf-8") as f:
            return json.load(f)

    def profiles(self):
        return self.read_json(self.profiles_json) if os.path.exists(self.profiles_json) else []

    def preferences(self):
        return self.read_json(self.preferences_json)

    def seed_preferences(self, **prefs):
        """Writes preferences.json before Velmora starts (English, tour done, by default)."""
        base = {"language": "en", "firstRunCompleted": True}
        base.update(prefs)
        os.makedirs(self.app_root, exist_ok=True)
        with open(self.preferences_json, "w", encoding="utf-8") as f:
            json.dump(base, f, indent=2)

    # ---- processes --------------------------------------------------------------------
    def _start_xvfb(self):
        r, w = os.pipe()
        p = _popen(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{self.screen}x24", "-nolisten", "tcp", "-noreset"],
                   pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=self.log)
        os.close(w)
        self._children.append(p)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"

    def _start_bus(self):
        address = f"unix:path={os.path.join(self.runtime, 'bus')}"
        # A session bus without service activation: nothing is started behind the suite's
        # back (the accessibility bus in particular, whose start-up stalls the web view's
        # pointer input for seconds on a fresh X server).
        config = os.path.join(self.root, "session-bus.conf")
        with open(config, "w") as f:
            f.write(SESSION_BUS_CONFIG.format(address=address))
        p = _popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                   stdout=subprocess.PIPE, stderr=self.log, text=True)
        self._children.append(p)
        self.bus_address = p.stdout.readline().strip() or address

    def _start_tray_host(self):
        # A desktop panel that shows tray icons: without one, closing the window minimises
        # it instead of hiding it to the tray.
        watcher = os.path.join(os.path.dirname(__file__), "..", "..", "shell", "support",
                               "status_notifier_watcher.py")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus_address)
        p = _popen(["/usr/bin/python3", watcher], env=env, stdout=subprocess.PIPE, stderr=self.log, text=True)
        self._children.append(p)
        if p.stdout.readline().strip() != "ready":
            raise RuntimeError("the stand-in tray host did not start")

    def base_env(self):
        env = {
            "HOME": self.home,
            "USER": os.environ.get("USER", "root"),
            "LOGNAME": os.environ.get("LOGNAME", os.environ.get("USER", "root")),
            "PATH": f"{self.tree.bin}:/usr/local/bin:/usr/bin:/bin",
            "LANG": self.lang,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "DISPLAY": self.display,
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "TERMINAL": "e2e-terminal",
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
        }
        env.update(self.extra_env)
        return env

    def velmora_env(self):
        env = self.base_env()
        env.update({
            "VELMORA_AUTOMATION": "1",
            "VELMORA_DEBUG_BRIDGE": "1",
            "VELMORA_UPDATE_ENDPOINT": self.update_endpoint,
        })
        if self.update_pubkey:
            env["VELMORA_UPDATE_PUBKEY"] = self.update_pubkey
        return env

    def run(self, args, **kw):
        """Runs a helper tool (xdotool, gdbus, import) against this display and bus."""
        kw.setdefault("env", self.base_env())
        kw.setdefault("capture_output", True)
        kw.setdefault("text", True)
        kw.setdefault("timeout", 30)
        return subprocess.run(args, **kw)

    def start_velmora(self, binary=None):
        """Starts WebKitWebDriver and, through a new session, Velmora; returns its Page."""
        from .page import Page  # page imports env helpers
        return Page(Velmora(self, binary or self.velmora_bin).start())

    def close(self):
        procs.kill_tree()  # Velmora, its helpers, started applications, driver, bus, X
        for p in self._children:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            if p.stdout:
                p.stdout.close()
            procs.untrack(p.pid)
        self.log.close()
        if os.environ.get("VELMORA_E2E_KEEP") != "1":
            shutil.rmtree(self.root, ignore_errors=True)


class Velmora:
    """The program under test, started by WebKitWebDriver with automation allowed."""

    def __init__(self, env, binary):
        self.env = env
        self.binary = binary
        self.driver = None
        self.port = None
        self.session = None

    def _start_driver(self):
        # The port is free when chosen but another program may take it first; then the
        # driver exits at once and another port is tried.
        for _ in range(3):
            self.port = free_port()
            self.env.log.write(f"\n==== WebKitWebDriver on port {self.port}\n".encode())
            self.env.log.flush()
            self.driver = _popen(["WebKitWebDriver", f"--port={self.port}"], env=self.env.velmora_env(),
                                 cwd=self.env.root, stdout=self.env.log, stderr=self.env.log)

            def ready():
                if self.driver.poll() is not None:
                    return "exited"
                conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=2)
                try:
                    conn.request("GET", "/status")
                    return conn.getresponse().status == 200
                except OSError:
                    return False
                finally:
                    conn.close()

            if wait_until(ready, timeout=15, message="WebKitWebDriver to listen") is True:
                return
            procs.untrack(self.driver.pid)
        raise RuntimeError(f"WebKitWebDriver did not start; see {self.env.log_path}")

    def start(self):
        if self.driver is None or self.driver.poll() is not None:
            self._start_driver()
        caps = {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": self.binary, "args": []}}}
        self.session = Session(self.port, caps, timeout=90)
        self.session.timeouts(script_ms=30000)
        return self

    def pid(self):
        """The running Velmora process (a child of the driver), or None."""
        if not self.driver:
            return None
        for pid in procs.descendants(self.driver.pid):
            try:
                if os.readlink(f"/proc/{pid}/exe").split(" (deleted)")[0] in (self.binary, os.path.realpath(self.binary)):
                    return pid
            except OSError:
                continue
        return None

    def quit(self):
        """Ends the session (the view's close quits Velmora) and the driver."""
        pid = self.pid()
        if self.session:
            self.session.delete()
            self.session = None
        if pid:
            try:
                wait_until(lambda: not procs.alive(pid), timeout=10, message="Velmora to exit")
            except TimeoutError:
                procs.kill_tree([pid])
        if self.driver:
            procs.kill_tree([self.driver.pid])
            self.driver.wait(timeout=5)
            procs.untrack(self.driver.pid)
            self.driver = None
