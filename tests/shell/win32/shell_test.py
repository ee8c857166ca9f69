#!/usr/bin/env python3
"""The Win32 shell (velmora.exe) under Wine, on an Xvfb display of its own.

A copy of the program runs in a folder of the test's own, beside the stand-in WebView2
runtime (WebView2Loader.dll, tests/shell/win32/standin_webview2.cpp), which plays a page
from a script this test writes step by step and logs what the shell answered. Every wait
polls the log or the window's state; nothing sleeps a fixed time.

Usage: shell_test.py page|shell|runtime_missing VELMORA_EXE STANDIN_DLL PROBE_EXE PAGE_INDEX
"""
import base64
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SUITE, VELMORA, STANDIN, PROBE, PAGE_INDEX = sys.argv[1:6]
WINE = shutil.which("wine64") or "/usr/lib/wine/wine64"
ORIGIN = "https://velmora.localhost"
PAGE = ORIGIN + "/index.html"
FAILURES = []


def win_path(path):
    return "Z:" + path.replace("/", "\\")


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        FAILURES.append(what)


def poll(fn, what, timeout=60.0, proc=None):
    """Waits for fn to hold; gives up early once proc (the program that would make it hold) ended."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = fn()
        if value:
            return value
        if proc is not None and proc.poll() is not None:
            value = fn()
            if not value:
                check(False, "the program ended (status %d) while waiting for %s" % (proc.returncode, what))
            return value
        time.sleep(0.05)
    check(False, "timed out waiting for " + what)
    return None


class Display:
    """The run's shared display when tools/test-windows.sh made one, else an Xvfb of our own.

    Wine's desktop belongs to the first program of a session: one made without this display
    would leave every later window of the session without a driver.
    """

    def __init__(self):
        self.proc = None
        self.name = os.environ.get("VELMORA_WINE_DISPLAY")
        if self.name:
            return
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.name = ":" + f.readline().strip()

    def close(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


class Shell:
    """One copy of the program with its own data folders, display and page script."""

    def __init__(self, display, loader=True, extra_env=None):
        self.dir = tempfile.mkdtemp(prefix="velmora-win32-")
        self.app = os.path.join(self.dir, "app")
        os.makedirs(self.app)
        shutil.copy(VELMORA, os.path.join(self.app, "velmora.exe"))
        # As installed: velmoractl.exe beside velmora.exe (it writes the per-profile commands).
        shutil.copy(os.path.join(os.path.dirname(VELMORA), "velmoractl.exe"), os.path.join(self.app, "velmoractl.exe"))
        if loader:
            shutil.copy(STANDIN, os.path.join(self.app, "WebView2Loader.dll"))
        for d in ("home", "roaming", "local"):
            os.makedirs(os.path.join(self.dir, d))
        self.script = os.path.join(self.dir, "page-script.txt")
        open(self.script, "w").close()
        self.page_log = os.path.join(self.dir, "page.log")
        self.env = dict(os.environ, DISPLAY=display.name, VELMORA_DEBUG_BRIDGE="1",
                        VELMORA_TEST_PROFILE_DIR=win_path(os.path.join(self.dir, "home")),
                        VELMORA_TEST_ROAMING_DIR=win_path(os.path.join(self.dir, "roaming")),
                        VELMORA_TEST_LOCAL_DIR=win_path(os.path.join(self.dir, "local")),
                        VELMORA_STANDIN_WEBVIEW_SCRIPT=win_path(self.script),
                        VELMORA_STANDIN_WEBVIEW_LOG=win_path(self.page_log))
        self.env.update(extra_env or {})
        self.proc = None
        self.next_id = 1
        self.steps = 0

    def start(self, *args):
        self.stderr = open(os.path.join(self.dir, "stderr.txt"), "wb")
        self.proc = subprocess.Popen([WINE, os.path.join(self.app, "velmora.exe"), *args], env=self.env, cwd=self.dir,
                                     stdout=subprocess.DEVNULL, stderr=self.stderr)

    def run_again(self, *args):
        """A second start of the same program; returns its exit status."""
        return subprocess.run([WINE, os.path.join(self.app, "velmora.exe"), *args], env=self.env, cwd=self.dir,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60).returncode

    def log(self):
        try:
            with open(os.path.join(self.dir, "roaming", "Velmora", "velmora.log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def page(self):
        try:
            with open(self.page_log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def wait_log(self, pattern, what, timeout=60.0):
        return poll(lambda: re.search(pattern, self.log()), what, timeout, self.proc)

    def wait_page(self, pattern, what, timeout=60.0):
        return poll(lambda: re.search(pattern, self.page(), re.M), what, timeout, self.proc)

    def step(self, line):
        """Appends one step to the page's script and waits until the stand-in ran it."""
        with open(self.script, "a") as f:
            f.write(line + "\n")
        self.steps += 1
        self.wait_page(r"^step %d done$" % self.steps, "step: " + line[:80])

    def request(self, cmd, args=None, source=PAGE, numbered=True):
        message = {"cmd": cmd}
        if args is not None:
            message["args"] = args
        rid = None
        if numbered:
            rid = self.next_id
            self.next_id += 1
            message["id"] = rid
        self.step("message %s %s" % (source, json.dumps(message)))
        return rid

    def posted(self):
        out = []
        for line in self.page().splitlines():
            if line.startswith("posted "):
                out.append(json.loads(line[len("posted "):]))
        return out

    def reply(self, rid, timeout=60.0, since=0):
        """The reply to request `rid` among the messages posted from the `since`-th on."""
        found = poll(lambda: [m for m in self.posted()[since:] if m.get("id") == rid], "reply to request %d" % rid, timeout)
        return found[0]["reply"] if found else None

    def event(self, name, payload, timeout=30.0):
        return poll(lambda: any(m.get("event") == name and m.get("payload") == payload for m in self.posted()),
                    "event %s %s" % (name, json.dumps(payload)), timeout)

    def probe(self, *args):
        return subprocess.run([WINE, PROBE, *args], env=self.env, capture_output=True, text=True, timeout=60).stdout.strip()

    def visible(self, want):
        return poll(lambda: self.probe("visible") == want, "window visible = " + want)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30).stdout.strip()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def exit_status(self, timeout=30.0):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None


def wait_started(shell):
    started = poll(lambda: shell.proc.poll() is not None or re.search(r"^navigate-to " + re.escape(PAGE) + "$", shell.page(), re.M),
                   "the page to be navigated")
    if shell.proc.poll() is not None:
        # Nothing further can pass; say why rather than wait out every step.
        check(False, "the program ended at start (status %s): %s" % (shell.proc.returncode, shell.log().strip()[-300:]))
        raise SystemExit(1)
    return started


def page_suite(display):
    # A variable that would open an unauthenticated DevTools port onto the page and its bridge.
    shell = Shell(display, extra_env={"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--remote-debugging-port=9222"})
    shell.start()
    wait_started(shell)
    text = shell.page()
    check("environment-arguments (none)" in text, "WEBVIEW2_* variables do not reach the runtime (%s)" %
          (re.findall(r"^environment-arguments .*$", text, re.M),))
    for name in ("zoom-control", "status-bar", "context-menus", "browser-keys"):
        check("setting %s off" % name in text, "the view's %s is off" % name)
    check(re.search(r"data-folder=.*\\local\\Velmora\\WebView2$", text, re.M) is not None,
          "the view's data folder is Velmora's own, under the local application-data folder")
    check("filter " + ORIGIN + "/*" in text, "assets are asked for on the app's origin only")
    check("setting host-objects off" in text and "setting devtools off" in text, "no host objects, no developer tools")

    # Assets: the bundle's bytes with the content type and the policy; a 404 otherwise.
    shell.step("request " + PAGE)
    m = re.search(r"^response %s 200 body=(\S+) headers=(.*)$" % re.escape(PAGE), shell.page(), re.M)
    check(m is not None, "the page document is answered 200")
    if m:
        body_path = m.group(1).replace("Z:", "", 1).replace("\\", "/")
        with open(body_path, "rb") as got, open(PAGE_INDEX, "rb") as want:
            check(got.read() == want.read(), "the document's bytes are the bundle's")
        headers = m.group(2)
        check("Content-Type: text/html|" in headers, "content type text/html")
        check(re.search(r"Content-Security-Policy: default-src 'self'; script-src 'self';[^|]*connect-src 'self'(?: https?://[^|' ]+)?(?:\||$)",
                        headers) is not None, "the page's content-security policy")
        check("X-Content-Type-Options: nosniff|" in headers and "Cache-Control: no-store|" in headers, "nosniff, no-store")
    shell.step("request " + ORIGIN + "/assets/missing.js")
    check(re.search(r"^response %s/assets/missing.js 404 " % re.escape(ORIGIN), shell.page(), re.M) is not None,
          "an asset not in the bundle is 404")

    # Navigation away and new windows are refused; the app's own addresses are not.
    for uri, cancelled in (("https://example.com/", "1"), ("https://velmora.localhost.example.com/index.html", "1"),
                           ("http://velmora.localhost/index.html", "1"), (PAGE + "#settings", "0")):
        shell.step("navigate " + uri)
        check("navigation %s cancelled=%s" % (uri, cancelled) in shell.page(), "navigation to %s cancelled=%s" % (uri, cancelled))
    shell.step("new-window https://example.com/")
    check("new-window https://example.com/ handled=1" in shell.page(), "a new window is refused")

    # The bridge: every numbered request gets exactly one reply, with its number.
    cases = [
        (("list_profiles",), {"ok": []}),
        (("list_profiles", None, "https://example.com/"), {"err": "Command list_profiles is not available to this page",
                                                                  "code": "command-not-allowed", "params": ["list_profiles"]}),
        (("no_such_command",), {"err": "Command no_such_command not found", "code": "unknown-command",
                                 "params": ["no_such_command"]}),
        (("show_window",), {"ok": None}),
        (("exit_app", {"code": "x"}), None),  # a rejection, whatever its words
    ]
    ids = []
    for call, want in cases:
        rid = shell.request(*call)
        ids.append(rid)
        got = shell.reply(rid)
        if want is None:
            check(got is not None and "err" in got, "%s with bad arguments is refused" % call[0])
        else:
            check(got == want, "%s -> %s (got %s)" % (call[0], json.dumps(want), json.dumps(got)))
    shell.step('message %s {"id": 99, "cmd": 7}' % PAGE)
    check(shell.reply(99) == {"err": "invalid bridge request: missing string cmd", "code": "invalid-bridge-request",
                                 "params": ["missing string cmd"]},
          "a request without a string cmd")
    before = len(shell.posted())
    shell.request("list_profiles", numbered=False)
    shell.wait_log(r"without a request number was ignored", "the unnumbered message to be logged")
    check(len(shell.posted()) == before, "an unnumbered message gets nothing back")

    # A pooled command answers later, from a worker thread, still exactly once.
    rid = shell.request("create_profile", {"args": {"appKind": "claude-cli", "name": "Wine", "color": "blue", "importDefaultData": False}})
    created = shell.reply(rid)
    check(created is not None and created.get("ok", {}).get("name") == "Wine", "create_profile (pooled) answers the new profile")
    rid = shell.request("list_profiles")
    listed = shell.reply(rid)
    check(listed is not None and [p.get("name") for p in listed.get("ok", [])] == ["Wine"], "the list has it")

    # Start at login: the preference writes and removes the per-user Run value.
    rid = shell.request("get_preferences")
    prefs = (shell.reply(rid) or {}).get("ok", {})
    run_key = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
    for on in (True, False):
        rid = shell.request("update_preferences", {"preferences": dict(prefs, startAtLogin=on)})
        check("ok" in (shell.reply(rid) or {}), "update_preferences startAtLogin=%s" % on)
        q = subprocess.run([WINE, "reg", "query", run_key, "/v", "Velmora"], env=shell.env, capture_output=True, text=True, timeout=60)
        if on:
            check(re.search(r'Velmora\s+REG_SZ\s+"?[A-Z]:[^"]*\\app\\velmora\.exe"? --hidden$', q.stdout, re.M) is not None,
                  "the Run value starts this velmora.exe --hidden (%s)" % q.stdout.strip().splitlines()[-1:])
        else:
            check("REG_SZ" not in q.stdout, "the Run value is gone")

    commands = (shell.reply(shell.request("list_profile_commands")) or {}).get("ok", {})
    check(commands.get("unavailable", "missing") is None, "velmoractl.exe beside velmora.exe writes the per-profile commands (%s)" %
          commands.get("unavailable", "no answer"))

    counts = {}
    for m in shell.posted():
        if "id" in m:
            counts[m["id"]] = counts.get(m["id"], 0) + 1
    check(all(n == 1 for n in counts.values()), "no request was answered twice")
    folder_chooser(shell)
    process_failures(shell)
    shell.stop()
    update_checks(display)
    reload_checks(display)


def folder_chooser(shell):
    """The folder chooser opens after the web-message handler has returned; the page's other
    requests are answered while it is open, and closing it answers null."""
    rid = shell.request("choose_folder", {"title": "Velmora test folder"})
    check(shell.wait_log(r"folder chooser opened", "the folder chooser") is not None, "the folder chooser opens")
    other = shell.request("list_profiles")
    check(shell.reply(other) is not None, "a request made while the chooser is open is answered")
    dialog = poll(lambda: shell.xdotool("search", "--onlyvisible", "--name", "^Velmora test folder$"), "the chooser's window")
    if dialog:
        shell.xdotool("windowactivate", "--sync", dialog.split()[0])
        shell.xdotool("key", "Escape")
    check(shell.reply(rid) == {"ok": None}, "a cancelled chooser answers null")


def process_failures(shell):
    """The runtime's process failures as documented: a renderer that ended or hangs is
    reloaded, the browser process's end gets a new environment and view, and neither is
    reported as a missing runtime."""
    count = lambda pattern: len(re.findall(pattern, shell.page(), re.M))
    for kind, reloads in (("render", 1), ("unresponsive", 2), ("gpu", 2)):
        shell.step("process-failed " + kind)
        if reloads > count(r"^reloaded$"):
            shell.wait_page(r"(?s)(^reloaded$.*){%d}" % reloads, "a reload after " + kind)
        check(count(r"^reloaded$") == reloads, "process-failed %s: %d reload(s) in all" % (kind, reloads))
    check(count(r"^environment browser-folder") == 1, "a renderer's failure keeps the environment")
    shell.step("process-failed browser")
    poll(lambda: count(r"^navigate-to " + re.escape(PAGE) + "$") >= 2, "the page navigated in a new view")
    check(count(r"^environment browser-folder") == 2 and count(r"^closed$") >= 1,
          "the browser process's end: the old controller closed, a new environment")
    rid = shell.request("list_profiles")
    check(shell.reply(rid) is not None, "the new view carries the bridge")
    check("the page cannot be shown" not in shell.log(), "no missing-runtime report for a process failure")


def serve_files(files):
    """A loopback HTTP server answering each path in `files` with its bytes, 404 otherwise."""
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = files.get(self.path)
            self.send_response(200 if body is not None else 404)
            self.send_header("Content-Length", str(len(body or b"")))
            self.end_headers()
            self.wfile.write(body or b"")

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def update_checks(display):
    """The page's update operations: a signed release replaces the running velmora.exe,
    which is renamed aside; the next start removes the aside file."""
    keys = tempfile.mkdtemp(prefix="velmora-win32-keys-")
    pub, sec = os.path.join(keys, "k.pub"), os.path.join(keys, "k.key")
    subprocess.run(["minisign", "-G", "-W", "-f", "-p", pub, "-s", sec], check=True, capture_output=True)
    with open(VELMORA, "rb") as f:
        old = f.read()
    new = old + b"\nvelmora 99.0.0, the update\n"  # still the same program, told apart by its end
    package = os.path.join(keys, "velmora.exe")
    with open(package, "wb") as f:
        f.write(new)
    subprocess.run(["minisign", "-S", "-s", sec, "-m", package, "-t", "velmora 99.0.0 windows-x86_64"], check=True,
                   capture_output=True)
    with open(package + ".minisig", "rb") as f:
        signature = base64.b64encode(f.read()).decode()
    with open(pub, "rb") as f:
        key_setting = base64.b64encode(f.read()).decode()
    files = {"/velmora.exe": new}
    server = serve_files(files)
    base = "http://127.0.0.1:%d" % server.server_address[1]
    files["/latest.json"] = json.dumps({"version": "99.0.0", "platforms": {
        "windows-x86_64": {"url": base + "/velmora.exe", "signature": signature}}}).encode()

    shell = Shell(display, extra_env={"VELMORA_UPDATE_ENDPOINT": base + "/latest.json", "VELMORA_UPDATE_PUBKEY": key_setting})
    exe = os.path.join(shell.app, "velmora.exe")
    try:
        shell.start()
        wait_started(shell)
        found = shell.reply(shell.request("check_for_update"))
        check(found is not None and found.get("ok", {}).get("version") == "99.0.0" and found["ok"].get("viaPackageManager") is False,
              "the check finds the release (got %s)" % json.dumps(found))
        installed = shell.reply(shell.request("install_update"))
        check(installed == {"ok": None}, "the release is installed (got %s)" % json.dumps(installed))
        with open(exe, "rb") as f:
            check(f.read() == new, "the new bytes stand at velmora.exe while the old program runs")
        with open(exe + ".old", "rb") as f:
            check(f.read() == old, "the running program was renamed aside to velmora.exe.old")
        check(shell.proc.poll() is None, "the old program still runs")
        shell.reply(shell.request("exit_app", {"code": 0}))
        check(shell.exit_status() == 0, "the old program ends")

        # The next start, of the new file, removes the aside one; its page does nothing.
        open(shell.script, "w").close()
        shell.start()
        wait_started(shell)
        poll(lambda: not os.path.exists(exe + ".old"), "the new program to remove velmora.exe.old")
        check(sorted(n for n in os.listdir(shell.app) if n.startswith("velmora.exe")) == ["velmora.exe"],
              "only velmora.exe is left (%s)" % sorted(os.listdir(shell.app)))
    finally:
        shell.stop()
        server.shutdown()
        shutil.rmtree(keys, ignore_errors=True)


def reload_checks(display):
    """A reload is a new document: a reply still running for the old one never reaches it,
    events wait until the new one talks, and a foreign page's message releases none."""
    keys = tempfile.mkdtemp(prefix="velmora-win32-keys-")
    pub, sec = os.path.join(keys, "k.pub"), os.path.join(keys, "k.key")
    subprocess.run(["minisign", "-G", "-W", "-f", "-p", pub, "-s", sec], check=True, capture_output=True)
    with open(pub, "rb") as f:
        key_setting = base64.b64encode(f.read()).decode()
    release = threading.Event()

    class Slow(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            release.wait(60)
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Slow)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    shell = Shell(display, extra_env={"VELMORA_UPDATE_ENDPOINT": base + "/latest.json", "VELMORA_UPDATE_PUBKEY": key_setting,
                                      "VELMORA_DEBUG_BRIDGE": "1"})
    try:
        shell.start()
        wait_started(shell)
        check(shell.reply(shell.request("list_profiles")) == {"ok": []}, "the first document talks")
        shell.request("check_for_update")  # request 2, held by the server
        shell.wait_log(r"request check_for_update", "the check to start")
        shell.step("navigate " + PAGE)  # F5
        after = len(shell.posted())
        shell.next_id = 1  # the new document numbers its requests from 1 again

        win = shell.xdotool("search", "--name", "^Velmora$")
        if win:
            shell.xdotool("windowactivate", "--sync", win.split()[0])
        shell.xdotool("key", "--clearmodifiers", "shift+super+p")
        shell.wait_log(r"event global-shortcut", "the shortcut's event")
        refused = shell.reply(shell.request("list_profiles", source="https://example.com/"), since=after)
        check(refused == {"err": "Command list_profiles is not available to this page", "code": "command-not-allowed", "params": ["list_profiles"]}, "a foreign page is refused (got %s)" % json.dumps(refused))
        check(not any(m.get("event") == "global-shortcut" for m in shell.posted()[after:]),
              "the event waits for the new document: neither the reload nor a foreign page's message releases it")
        listed = shell.reply(shell.request("list_profiles"), since=after)
        check(listed == {"ok": []}, "the new document's request 2 gets its own reply (got %s)" % json.dumps(listed))
        news = shell.posted()[after:]
        event_at = [i for i, m in enumerate(news) if m.get("event") == "global-shortcut"]
        reply_at = [i for i, m in enumerate(news) if m.get("id") == 2]
        check(event_at and reply_at and event_at[0] < reply_at[0], "the held event comes before the reply that released it")

        release.set()
        shell.wait_log(r"command check_for_update -> ", "the old document's check to end")
        check(shell.reply(shell.request("list_profiles"), since=after) == {"ok": []}, "request 3 of the new document")
        twos = [m for m in shell.posted()[after:] if m.get("id") == 2]
        check(twos == [{"id": 2, "reply": {"ok": []}}], "the old document's reply never reaches the new one (got %s)" % json.dumps(twos))
    finally:
        release.set()
        shell.stop()
        server.shutdown()
        shutil.rmtree(keys, ignore_errors=True)


def tray_icon(shell):
    # Wine's tray window sits in the top-left corner, where the main window opens too: the
    # main window moves aside so that clicks reach the tray.
    for w in shell.xdotool("search", "--name", "^Velmora$").split():
        shell.xdotool("windowmove", w, "400", "300")
    out = poll(lambda: shell.xdotool("search", "--name", "Wine System Tray"), "the tray window")
    if not out:
        return None
    geo = shell.xdotool("getwindowgeometry", out.split()[0])
    m = re.search(r"Position: (-?\d+),(-?\d+)", geo)
    return (int(m.group(1)) + 10, int(m.group(2)) + 10) if m else None


def click_icon(shell, icon, button, answer):
    """Clicks the tray icon until the shell logs one more `answer` line: a synthetic click
    that Wine's tray window drops (seen for the first one after another window had the
    pointer, and more often on a busy machine) is sent again, at most five times."""
    for _ in range(5):
        before = shell.log().count(answer)
        shell.xdotool("mousemove", "--sync", str(icon[0]), str(icon[1]))
        shell.xdotool("click", button)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if shell.log().count(answer) > before:
                return True
            time.sleep(0.05)
    check(False, "the tray icon never answered a click with " + answer)
    return False


def click_menu_item(shell, icon, item):
    if not click_icon(shell, icon, "3", "tray menu opened"):
        return False
    # The items of the menu just opened: after the last "opened" line.
    text = poll(lambda: (lambda t: t if re.search(r"tray menu item %s at" % re.escape(item), t) else None)(
        shell.log().rsplit("tray menu opened", 1)[-1]), "the menu item " + item)
    m = re.search(r"tray menu item %s at (-?\d+) (-?\d+) (-?\d+) (-?\d+)" % re.escape(item), text or "")
    if not m:
        return False
    x = (int(m.group(1)) + int(m.group(3))) // 2
    y = (int(m.group(2)) + int(m.group(4))) // 2
    # The menu picks the item under the pointer once it has seen the pointer move there.
    answer = "tray menu closed " + item
    for _ in range(3):
        before = shell.log().count(answer)
        shell.xdotool("mousemove", "--sync", str(x - 1), str(y))
        shell.xdotool("mousemove", "--sync", str(x), str(y))
        shell.xdotool("click", "1")
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if shell.log().count(answer) > before:
                return True
            time.sleep(0.05)
    check(False, "the menu never took a click on " + item)
    shell.xdotool("key", "Escape")
    return False


def double_click(shell, icon):
    """A double click on the icon leaves the window shown, whether it was shown or hidden."""
    for start in ("1", "0"):
        if start == "0":
            shell.probe("close")
        shell.visible(start)
        ups = shell.log().count("tray event 0x202")
        shell.xdotool("mousemove", "--sync", str(icon[0]), str(icon[1]))
        shell.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        poll(lambda: shell.log().count("tray event 0x202") >= ups + 2, "both releases of the double click")
        # Whatever the two clicks did, it has been done once the shell handled the second.
        time.sleep(0.5)
        check(shell.probe("visible") == "1", "a double click on the icon leaves the window shown (it was %s)" %
              ("shown" if start == "1" else "hidden"))


def shell_suite(display):
    # Another program holds Shift+Win+L: the shell says so and keeps the other chord.
    holder_env = dict(os.environ, DISPLAY=display.name)
    holder = subprocess.Popen([WINE, PROBE, "hold-chord", "L"], env=holder_env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    check(holder.stdout.readline().strip() == "held", "a second program holds Shift+Win+L")
    shell = Shell(display)
    shell.start()
    wait_started(shell)
    check(shell.wait_log(r"launch-last \(Shift\+Win\+L\) cannot be had: another program holds it \(error 1409\)",
                         "the held chord to be reported") is not None, "a held chord is reported with error 1409")
    rid = shell.request("global_shortcuts_status")
    status = shell.reply(rid) or {}
    check((status.get("ok") or {}).get("available") is True, "the shortcuts count as available while one chord is had")
    holder.stdin.close()
    holder.wait(timeout=30)

    # Close hides; a second start shows the first one's window and exits 0.
    check(shell.visible("1") is not None, "the window shows at start")
    shell.probe("close")
    check(shell.visible("0") is not None, "closing hides the window")
    check(shell.proc.poll() is None, "the program keeps running in the tray")
    check(shell.run_again() == 0, "a second start exits 0")
    check(shell.visible("1") is not None, "a second start shows the first one's window")
    check(shell.run_again("--hidden") == 0 and shell.probe("visible") == "1", "a second start --hidden only checks it runs")

    # The tray: primary click toggles, the menu's items act.
    icon = tray_icon(shell)
    check(icon is not None, "the tray icon is there")
    # tray_icon moved the window aside: the view was told, for its dropdowns and IME windows.
    check(shell.wait_page(r"^parent-moved$", "the view to hear of the move") is not None, "a move of the window reaches the view")
    if icon:
        click_icon(shell, icon, "1", "window hidden")
        check(shell.visible("0") is not None, "a primary click on the icon hides the visible window")
        click_icon(shell, icon, "1", "window shown")
        check(shell.visible("1") is not None, "the next one shows it")
        shell.probe("close")
        shell.visible("0")
        if click_menu_item(shell, icon, "tray-check-updates"):
            check(shell.event("tray-action", {"kind": "check-updates", "payload": None}) is not None,
                  "Check for updates shows the window and tells the page")
            check(shell.visible("1") is not None, "... with the window shown")

    # A registered chord reaches the shell while a Wine window has focus.
    win = shell.xdotool("search", "--name", "^Velmora$")
    if win:
        shell.xdotool("windowactivate", "--sync", win.split()[0])
    shell.xdotool("key", "--clearmodifiers", "shift+super+p")
    check(shell.event("global-shortcut", "toggle-app") is not None, "Shift+Win+P sends global-shortcut toggle-app")

    if icon:
        double_click(shell, icon)

    # "TaskbarCreated" while the icon is still there (a taskbar DPI change): the icon is
    # updated, not added twice, and Quit still removes it.
    before = shell.log().count("tray icon updated")
    shell.probe("taskbar-created")
    check(shell.wait_log(r"(?s)(tray icon updated.*){%d}" % (before + 1), "the icon to be updated") is not None,
          "TaskbarCreated updates the icon that is there")

    # Quit from the menu ends the program with status 0.
    if icon and click_menu_item(shell, icon, "tray-quit"):
        check(shell.exit_status() == 0, "Quit Velmora ends the program with status 0")
        check("tray icon removed" in shell.log(), "Quit removes the icon (no ghost icon after TaskbarCreated)")
    shell.stop()


def answer_dialog_no(shell, name):
    """The runtime's dialog, a second window titled "Velmora" beside the main one, answered No."""
    visible = lambda: shell.xdotool("search", "--onlyvisible", "--name", "^Velmora$").split()
    dialogs = poll(lambda: len(visible()) >= 2, name + ": the dialog")
    check(bool(dialogs), name + ": a dialog offers the runtime's download")
    # The message box is the small one; the main window is 1280 pixels wide.
    width = lambda w: int((re.search(r"Geometry: (\d+)x", shell.xdotool("getwindowgeometry", w)) or [0, "0"])[1])
    for w in [w for w in visible() if width(w) < 1000]:
        shell.xdotool("windowactivate", "--sync", w)
        shell.xdotool("key", "n")
    poll(lambda: len(visible()) <= 1, name + ": the dialog to close")


def window_pixels(shell, xid):
    """The window's pixels as (r, g, b) triples, from a screenshot of the X window."""
    ppm = subprocess.run(["import", "-window", xid, "ppm:-"], env=shell.env, capture_output=True, timeout=60).stdout
    parts = ppm.split(maxsplit=4)
    if len(parts) < 5 or parts[0] != b"P6":
        return []
    data = parts[4]
    return [tuple(data[i:i + 3]) for i in range(0, len(data) - 2, 3)]


def high_contrast(display):
    """A dark high-contrast scheme (white text on black windows): the no-runtime explanation
    is drawn in the scheme's text colour, so it can be read."""
    colors = r"HKCU\Control Panel\Colors"
    shell = Shell(display, extra_env={"VELMORA_STANDIN_WEBVIEW_FAIL": "1"})
    saved = {name: reg_value_of(shell, colors, name) for name in ("Window", "WindowText")}
    for name, value in (("Window", "0 0 0"), ("WindowText", "255 255 255")):
        subprocess.run([WINE, "reg", "add", colors, "/v", name, "/t", "REG_SZ", "/d", value, "/f"], env=shell.env, capture_output=True,
                       timeout=60)
    try:
        shell.start()
        answer_dialog_no(shell, "high contrast")
        big = [w for w in shell.xdotool("search", "--onlyvisible", "--name", "^Velmora$").split()
               if int((re.search(r"Geometry: (\d+)x", shell.xdotool("getwindowgeometry", w)) or [0, "0"])[1]) >= 1000]
        pixels = window_pixels(shell, big[0]) if big else []
        light = sum(1 for p in pixels if min(p) > 200)
        dark = sum(1 for p in pixels if max(p) < 50)
        check(light > 200 and dark > len(pixels) // 2, "high contrast: light text on the dark window (%d light, %d dark of %d pixels)" %
              (light, dark, len(pixels)))
    finally:
        shell.stop()
        for name, value in saved.items():
            if value is None:
                subprocess.run([WINE, "reg", "delete", colors, "/v", name, "/f"], env=shell.env, capture_output=True, timeout=60)
            else:
                subprocess.run([WINE, "reg", "add", colors, "/v", name, "/t", "REG_SZ", "/d", value, "/f"], env=shell.env,
                               capture_output=True, timeout=60)


def reg_value_of(shell, key, name):
    out = subprocess.run([WINE, "reg", "query", key, "/v", name], env=shell.env, capture_output=True, text=True, timeout=60).stdout
    m = re.search(re.escape(name) + r"\s+REG_\w+\s+(.*)", out)
    return m.group(1).strip() if m else None


def scaled_screen(display):
    """The window's minimum size holds where it fits and never exceeds the monitor's work area:
    at 150 % the 1080x720 logical minimum is taller than this 1600x1000 screen."""
    desktop = r"HKCU\Control Panel\Desktop"
    for dpi in (None, 144):
        shell = Shell(display)
        if dpi:
            subprocess.run([WINE, "reg", "add", desktop, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"], env=shell.env,
                           capture_output=True, timeout=60)
        try:
            shell.start()
            wait_started(shell)
            got = [int(v) for v in shell.probe("shrink").split()]
            what = "at %s dpi: window %s, work area %s" % (dpi or 96, got[:2], got[2:])
            check(len(got) == 4 and got[0] <= got[2] and got[1] <= got[3], "the window fits the work area " + what)
            check(len(got) == 4 and got[0] >= 1080 and got[1] >= min(720, got[3]), "the minimum size holds where it fits " + what)
        finally:
            shell.stop()
            if dpi:
                subprocess.run([WINE, "reg", "delete", desktop, "/v", "LogPixels", "/f"], env=shell.env, capture_output=True, timeout=60)


def runtime_missing_suite(display):
    startup_stop_checks(display)
    for name, loader, env, why, dialog in (
            ("no loader", False, {}, r"WebView2Loader\.dll is missing beside the program", False),
            ("runtime missing", True, {"VELMORA_STANDIN_WEBVIEW_FAIL": "1"},
             r"the WebView2 runtime is not installed or cannot start \(0x80070002\)", True)):
        shell = Shell(display, loader=loader, extra_env=env)
        shell.start()
        check(shell.wait_log(r"the page cannot be shown: " + why, name + ": the reason is logged") is not None,
              name + ": the missing page is reported")
        if dialog:
            answer_dialog_no(shell, name)
            said = re.findall(r"runtime dialog: (.*)", shell.log())
            check(len(said) == 1 and "WebView2 Runtime" in said[0] and "0x" not in said[0] and said[0].count("Velmora needs") == 1,
                  name + ": the dialog says what to do once, without an error code (%s)" % said)
        else:
            shell.wait_log(r"tray icon added", name + ": the tray icon")
            check("runtime dialog:" not in shell.log(), name + ": no runtime download is offered when the runtime is there")
        check(shell.proc.poll() is None, name + ": the program keeps running")
        shell.probe("close")
        check(shell.visible("0") is not None, name + ": closing hides the window")
        check(shell.run_again() == 0 and shell.visible("1") is not None, name + ": a second start still shows the window")
        check(shell.wait_log(r"trying the WebView2 runtime again", name + ": the runtime tried again") is not None,
              name + ": showing the window again tries the runtime again")
        check(shell.log().count("runtime dialog:") == (1 if dialog else 0), name + ": the download is offered once a run")
        icon = tray_icon(shell)
        check(icon is not None and click_menu_item(shell, icon, "tray-quit") and shell.exit_status() == 0,
              name + ": the tray's Quit still works")
        shell.stop()

    # A runtime installed while the program runs is used once the window shows again.
    flag = tempfile.mktemp(prefix="velmora-no-runtime-")
    open(flag, "w").close()
    shell = Shell(display, extra_env={"VELMORA_STANDIN_WEBVIEW_MISSING_WHILE": win_path(flag)})
    shell.start()
    answer_dialog_no(shell, "installed later")
    os.remove(flag)
    shell.probe("close")
    shell.visible("0")
    check(shell.run_again() == 0, "installed later: a second start")
    check(shell.wait_page(r"^navigate-to " + re.escape(PAGE) + "$", "the page once the runtime is there") is not None,
          "installed later: the second start's show builds the page with the runtime now installed")
    shell.stop()

    # In the user's language: Japanese on a Japanese system.
    shell = Shell(display, extra_env={"VELMORA_STANDIN_WEBVIEW_FAIL": "1", "LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"})
    shell.start()
    said = shell.wait_log(r"runtime dialog: (.*)\n", "the Japanese dialog")
    check(said is not None and "WebView2 ランタイムが必要です" in said.group(1), "the dialog speaks the user's language (%s)" %
          (said.group(1) if said else None))
    shell.stop()

    scaled_screen(display)
    high_contrast(display)

    # A hidden start (at login) builds no view until the window first shows.
    shell = Shell(display)
    shell.start("--hidden")
    shell.wait_log(r"tray icon added", "the hidden start's tray icon")
    check("environment browser-folder" not in shell.page(), "a hidden start creates no WebView2 environment")
    check(shell.run_again() == 0 and shell.visible("1") is not None, "a second start shows the window")
    check(shell.wait_page(r"^navigate-to " + re.escape(PAGE) + "$", "the page on first show") is not None,
          "the first show builds the view")
    shell.stop()


def _wait(fn, seconds):
    """fn's value once it holds within `seconds`, else None, without counting as a failure."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = fn()
        if value:
            return value
        time.sleep(0.05)
    return None


def startup_stop_checks(display):
    """A damaged profile list stops the start-up with the task dialog's three answers: keeping
    a copy starts with an empty list; Quit ends with status 101 and changes nothing. The
    buttons are clicked through the dialog's own message (the shell's button numbers), as
    Wine's task dialog may miss synthetic keys."""
    for button, keeps in ((1002, True), (1003, False)):
        shell = Shell(display)
        app_root = os.path.join(shell.dir, "roaming", "Velmora")
        os.makedirs(app_root, exist_ok=True)
        damaged = os.path.join(app_root, "profiles.json")
        with open(damaged, "w") as f:
            f.write("{ not json")
        shell.start()
        what = "Keep a copy" if keeps else "Quit"
        dialog = poll(lambda: shell.xdotool("search", "--onlyvisible", "--name", "^Velmora cannot start$").split(),
                      "the start-up's dialog", proc=shell.proc)
        check(bool(dialog), "%s: a damaged list is explained in a dialog" % what)
        copies = lambda: [n for n in os.listdir(app_root) if n.startswith("profiles.json.damaged-")]
        answered = lambda: shell.proc.poll() is not None or re.search(r"was kept as ", shell.log())
        # A click sent while the dialog is still coming up may be lost: sent again until it acts.
        for _ in range(10 if dialog else 0):
            shell.probe("press-stop-button", str(button))
            if _wait(answered, 2):
                break
        if keeps:
            check(shell.wait_log(r"the damaged .*profiles\.json was kept as ", "the copy to be logged") is not None,
                  "Keep a copy sets the damaged list aside")
            wait_started(shell)
            check(len(copies()) == 1, "the damaged list is kept beside itself (%s)" % sorted(os.listdir(app_root)))
            check(shell.reply(shell.request("list_profiles")) == {"ok": []}, "the program starts with an empty list")
        else:
            check(shell.exit_status() == 101, "Quit ends the start-up with status 101")
            with open(damaged) as f:
                check(f.read() == "{ not json" and not copies(), "quitting leaves the damaged list as it was")
        shell.stop()


def main():
    display = Display()
    try:
        {"page": page_suite, "shell": shell_suite, "runtime_missing": runtime_missing_suite}[SUITE](display)
    finally:
        display.close()
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
