#!/usr/bin/env python3
"""Bridge and update flow of the real program, driven through WebDriver.

    bridge_test.py PATH/TO/velmora

Runs a copy of the program under Xvfb with VELMORA_AUTOMATION=1, started by
WebKitWebDriver, and sends requests from inside its own page: answers and error envelopes
(malformed, unknown, refused arguments, oversized), navigation refused, then the updater's
check / download-and-install against a loopback server with a release signed by minisign
(an older release, a tampered package, a good one) and the restart into the new file.
"""
import base64
import functools
import hashlib
import http.server
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

PASSED = []
FAILED = []


def check(name, ok, detail=""):
    (PASSED if ok else FAILED).append(name)
    print(("PASS: " if ok else "FAIL: ") + name + ("" if ok or not detail else f" ({detail})"), flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(pred, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if pred():
            return True
        time.sleep(0.1)
    return False


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.sid = None

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method, headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            return json.loads(e.read() or b"{}").get("value")

    def start(self, binary):
        v = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": binary, "args": []}}}}, timeout=120)
        self.sid = v["sessionId"]

    def post_message(self, message_js):
        """Posts `message_js` (a JavaScript expression) to the bridge; returns the envelope."""
        script = ("const done = arguments[arguments.length - 1];"
                  f"window.webkit.messageHandlers.velmora.postMessage({message_js}).then(done, e => done({{rejected: String(e)}}));")
        return self.request("POST", f"/session/{self.sid}/execute/async", {"script": script, "args": []}, timeout=120)

    def call(self, cmd, args=None):
        return self.post_message(json.dumps({"cmd": cmd, "args": args if args is not None else {}}))


def main():
    velmora = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="velmora-bridge-")
    procs = []
    try:
        run(velmora, tmp, procs)
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        # The restarted program is no longer WebDriver's child; end it by its own id.
        for pid in pids_running(os.path.join(tmp, "bin", "velmora")):
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{len(PASSED)} passed, {len(FAILED)} failed")
    return 1 if FAILED else 0


def pids_running(path):
    found = []
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                exe = os.readlink(f"/proc/{d}/exe")
            except OSError:
                continue
            if exe == path or exe == path + " (deleted)":
                found.append(int(d))
    return found


def tray_labels(pids):
    """Labels of the tray menu that the program exports over D-Bus (com.canonical.dbusmenu)."""
    def gdbus(*args):
        return subprocess.run(["gdbus", "call", "--session", *args], capture_output=True, text=True).stdout

    names = gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                  "--method", "org.freedesktop.DBus.ListNames")
    for name in re.findall(r"'(:[0-9.]+)'", names):
        owner = gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                      "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
        m = re.search(r"uint32 (\d+)", owner)
        if not m or int(m.group(1)) not in pids:
            continue
        layout = gdbus("--dest", name, "--object-path", "/org/ayatana/NotificationItem/main/Menu",
                       "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []")
        if layout:
            return re.findall(r"'label': <'([^']*)'>", layout)
    return []


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def run(velmora, tmp, procs):
    # The program under test is a copy: the update replaces it.
    bindir = os.path.join(tmp, "bin")
    os.makedirs(bindir)
    app = os.path.join(bindir, "velmora")
    shutil.copy2(velmora, app)
    original = sha256(app)

    # A release signed with a key of our own, served from loopback.
    www = os.path.join(tmp, "www")
    os.makedirs(www)
    subprocess.run(["minisign", "-G", "-W", "-p", f"{tmp}/test.pub", "-s", f"{tmp}/test.key"], check=True, capture_output=True)
    with open(app, "rb") as f:
        new_program = f.read() + b"\0velmora-update-test-9.9.9\0"
    with open(f"{www}/velmora-9.9.9", "wb") as f:
        f.write(new_program)
    subprocess.run(["minisign", "-S", "-s", f"{tmp}/test.key", "-m", f"{www}/velmora-9.9.9", "-t", "velmora 9.9.9 linux-x86_64"], check=True, capture_output=True)
    with open(f"{www}/velmora-9.9.9.minisig", "rb") as f:
        signature = base64.b64encode(f.read()).decode()
    with open(f"{www}/tampered", "wb") as f:
        f.write(new_program[:-1] + b"!")
    with open(f"{tmp}/test.pub", "rb") as f:
        pubkey = base64.b64encode(f.read()).decode()

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=www)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f"http://127.0.0.1:{server.server_address[1]}"

    def publish(version, package):
        record = {"version": version, "notes": f"Release {version}.", "pub_date": "2025-02-01T10:00:00Z",
                  "platforms": {"linux-x86_64": {"url": f"{origin}/{package}", "signature": signature}}}
        with open(f"{www}/latest.json", "w") as f:
            json.dump(record, f)

    display = 120
    while os.path.exists(f"/tmp/.X11-unix/X{display}") or os.path.exists(f"/tmp/.X{display}-lock"):
        display += 1
    procs.append(subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1440x900x24", "-nolisten", "tcp", "-noreset"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{display}"), 10)

    home = os.path.join(tmp, "home")
    env = dict(os.environ, DISPLAY=f":{display}", HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
               VELMORA_AUTOMATION="1", VELMORA_DEBUG_BRIDGE="1", NO_AT_BRIDGE="1",
               VELMORA_UPDATE_ENDPOINT=f"{origin}/latest.json", VELMORA_UPDATE_PUBKEY=pubkey)
    os.makedirs(env["XDG_CONFIG_HOME"])
    log_path = os.path.join(tmp, "velmora.log")
    log = open(log_path, "w")
    port = free_port()
    procs.append(subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env, stdout=log, stderr=log))
    wd = WebDriver(port)
    wait_until(lambda: _reachable(port), 20)
    wd.start(app)
    wd.request("POST", f"/session/{wd.sid}/timeouts", {"pageLoad": 5000})

    # ---- bridge ----------------------------------------------------------------------
    r = wd.call("list_profiles")
    check("a command answers with an ok envelope", r == {"ok": []}, r)
    r = wd.call("create_profile", {"args": {"appKind": "claude-cli", "name": "Bridge", "color": "blue", "importDefaultData": False}})
    check("a pooled command answers from the worker pool", isinstance(r, dict) and r.get("ok", {}).get("name") == "Bridge", r)
    created = r.get("ok") if isinstance(r, dict) and isinstance(r.get("ok"), dict) else {}
    r = wd.call("list_profiles")
    check("its effect is visible to the next command", isinstance(r, dict) and [p["name"] for p in r.get("ok", [])] == ["Bridge"], r)
    tray = lambda: tray_labels(pids_running(app))
    check("a profile created on the worker pool appears in the tray menu",
          wait_until(lambda: "Claude CLI \u00b7 Bridge" in tray(), 10), tray())
    r = wd.call("rename_profile", {"id": created.get("id", ""), "name": "Renamed"})
    check("a rename shows in the tray menu at once",
          isinstance(r, dict) and "ok" in r and wait_until(lambda: "Claude CLI \u00b7 Renamed" in tray(), 10), tray())
    # A request that cannot be read names its reason as a value beside the text; an unknown
    # command has no code.
    def invalid(reason):
        return {"err": "invalid bridge request: " + reason, "code": "invalid-bridge-request", "params": [reason]}
    cases = [
        ("42", invalid("message is not an object")),
        ("'list_profiles'", invalid("message is not an object")),
        ("{}", invalid("missing string cmd")),
        ("{cmd: 7}", invalid("missing string cmd")),
        ("{cmd: 'list_profiles', args: [1]}", invalid("args is not an object")),
        ("{cmd: 'rename_profile', args: {name: 'x'.repeat(1100000)}}", invalid("payload larger than 1 MiB")),
        ("{cmd: 'list_profile'}", {"err": "Command list_profile not found", "code": "unknown-command", "params": ["list_profile"]}),
        ("{cmd: 'exit_app', args: {code: 'soon'}}",
         {"err": "invalid args `code` for command exit_app: expected an integer", "code": "invalid-arguments",
          "params": ["exit_app", "code", "expected an integer"]}),
    ]
    for message, want in cases:
        r = wd.post_message(message)
        check(f"malformed or unknown request {message[:40]!r} gets one error envelope", r == want, r)
    r = wd.call("rename_profile", {"name": "x"})
    check("refused arguments come back as the dispatcher's text",
          isinstance(r, dict) and r.get("err", "").startswith("invalid args `id` for command `rename_profile`"), r)

    # WebKit names no sender frame for a message, so the page holds no frame with a document
    # of its own: a frame of the app's own address (or any other) does not load, and the
    # bridge hears from the main frame only.
    frame_js = ("const done = arguments[arguments.length - 1];"
                "const f = document.createElement('iframe'); f.src = 'velmora://app/index.html';"
                "document.body.appendChild(f);"
                "setTimeout(() => { let r; try { r = f.contentWindow.location.href + ' ' + typeof f.contentWindow.webkit; }"
                " catch (e) { r = 'blocked: ' + e; } f.remove(); done(r); }, 1500);")
    r = wd.request("POST", f"/session/{wd.sid}/execute/async", {"script": frame_js, "args": []}, timeout=60)
    check("a frame inside the page loads no document that could reach the bridge",
          isinstance(r, str) and "index.html" not in r, r)
    wd.request("POST", f"/session/{wd.sid}/url", {"url": "https://example.invalid/"}, timeout=30)
    url = wd.request("GET", f"/session/{wd.sid}/url")
    check("navigation away from the app's origin is refused", url == "velmora://app/index.html", url)
    wd.request("POST", f"/session/{wd.sid}/execute/sync", {"script": "window.open('https://example.invalid/'); return 1;", "args": []})
    handles = wd.request("GET", f"/session/{wd.sid}/window/handles")
    check("no new window opens", isinstance(handles, list) and len(handles) == 1, handles)

    # ---- shortcuts follow the preference at once ----------------------------------------
    def shortcut_events():
        return open(log_path).read().count('[velmora] event global-shortcut "launch-last"')

    prefs = wd.call("get_preferences").get("ok")
    before = shortcut_events()
    r = wd.call("update_preferences", {"preferences": dict(prefs, globalShortcutsEnabled=False)})
    subprocess.run(["xdotool", "key", "shift+super+l"], env=env, check=False)
    time.sleep(1.5)
    check("with globalShortcutsEnabled false the chord does nothing", r.get("ok") is not None and shortcut_events() == before, r)
    wd.call("update_preferences", {"preferences": dict(prefs, globalShortcutsEnabled=True)})
    subprocess.run(["xdotool", "key", "shift+super+l"], env=env, check=False)
    check("switching it back on registers the chord without a restart", wait_until(lambda: shortcut_events() > before, 5))

    # ---- updates ---------------------------------------------------------------------
    publish("1.0.0", "velmora-9.9.9")
    r = wd.call("check_for_update")
    check("an older release is no update", r == {"ok": None}, r)
    r = wd.call("install_update")
    check("download without a known release is refused", isinstance(r, dict) and "err" in r, r)

    publish("9.9.9", "tampered")
    r = wd.call("check_for_update")
    check("a newer release is offered with its notes",
          r == {"ok": {"version": "9.9.9", "currentVersion": "1.1.5", "body": "Release 9.9.9.", "date": "2025-02-01T10:00:00Z",
                      "viaPackageManager": False}}, r)
    r = wd.call("install_update")
    check("a tampered package is refused", isinstance(r, dict) and "err" in r, r)
    check("the installed program is untouched after a refused package", sha256(app) == original)

    publish("9.9.9", "velmora-9.9.9")
    r = wd.call("check_for_update")
    check("the good release is found", isinstance(r, dict) and r.get("ok", {}).get("version") == "9.9.9", r)
    r = wd.call("install_update")
    check("a signed package installs", r == {"ok": None}, r)
    check("the program file is the new release", sha256(app) == hashlib.sha256(new_program).hexdigest())

    loads_before = open(log_path).read().count("[velmora] page loaded")
    r = wd.call("restart_app")
    # The reply reaches the page before the program re-executes itself, but WebDriver may
    # lose its session before it has passed the script's result on.
    check("restart is acknowledged (or ends the WebDriver session)", r == {"ok": None} or (isinstance(r, dict) and "error" in r), r)
    restarted = wait_until(lambda: open(log_path).read().count("[velmora] page loaded") > loads_before, 60)
    pids = pids_running(app)
    exe_ok = bool(pids) and all(os.readlink(f"/proc/{p}/exe") == app for p in pids)
    check("the program restarts from the new file", restarted and exe_ok, f"restarted={restarted} pids={pids}")

    if FAILED:
        print("--- velmora output ---")
        lines = [l for l in open(log_path).read().splitlines() if not l.startswith("dbus-daemon")]
        print("\n".join(lines[-40:]))


def _reachable(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


if __name__ == "__main__":
    sys.exit(main())
