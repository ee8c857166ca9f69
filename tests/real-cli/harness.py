"""What the real-CLI checks share: a world of their own (HOME, XDG folders, PATH with the
pinned CLIs and velmoractl), velmoractl calls, sign-ins planted in each CLI's own files,
interactive sessions in tmux, and a look at the machine's processes through /proc.

Every case runs inside the network namespace that run.py enters (loopback only), so the CLIs,
velmoractl and the tmux server started here can reach nothing."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE_DIR = HERE.parent.parent
BIN = HERE / "node_modules" / ".bin"
CLAUDE = BIN / "claude"
CODEX = BIN / "codex"


def ctl_path():
    return Path(os.environ.get("VELMORA_CTL") or SOURCE_DIR / "build" / "velmoractl")


# The kinds' facts, as the CLIs read them.
KINDS = {
    "claude": {"kind": "claude-cli", "var": "CLAUDE_CONFIG_DIR", "home": "claude-home", "program": CLAUDE},
    "codex": {"kind": "codex-cli", "var": "CODEX_HOME", "home": "codex-home", "program": CODEX},
}

# The optional traffic off; the namespace is what guarantees that nothing leaves.
QUIET_ENV = {
    "DISABLE_AUTOUPDATER": "1",
    "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1",
    "DISABLE_TELEMETRY": "1",
    "DISABLE_ERROR_REPORTING": "1",
    "DISABLE_BUG_COMMAND": "1",
}


class CtlError(Exception):
    pass


def wait_for(pred, timeout=20.0, interval=0.2, message="condition"):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = pred()
        if last:
            return last
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout:.0f} s waiting for {message} (last: {last!r})")


# --- processes -------------------------------------------------------------------------

def _read(path, binary=False):
    try:
        with open(path, "rb") as f:
            data = f.read()
        return data if binary else data.decode("utf-8", "replace")
    except OSError:
        return None


def _link(path):
    try:
        return os.readlink(path)
    except OSError:
        return None


class Proc:
    def __init__(self, pid):
        self.pid = pid
        raw = _read(f"/proc/{pid}/cmdline", binary=True) or b""
        self.argv = [a.decode("utf-8", "replace") for a in raw.split(b"\0") if a]
        env = _read(f"/proc/{pid}/environ", binary=True) or b""
        self.env = {}
        for item in env.split(b"\0"):
            if b"=" in item:
                k, v = item.split(b"=", 1)
                self.env[k.decode("utf-8", "replace")] = v.decode("utf-8", "replace")
        self.exe = (_link(f"/proc/{pid}/exe") or "").removesuffix(" (deleted)")
        self.cwd = (_link(f"/proc/{pid}/cwd") or "").removesuffix(" (deleted)")
        stat = _read(f"/proc/{pid}/stat") or ""
        rest = stat.rsplit(")", 1)[-1].split()
        self.state = rest[0] if rest else "?"
        self.ppid = int(rest[1]) if len(rest) > 1 else 0

    def alive(self):
        """Now, not at the snapshot: an ended process that nobody has reaped yet is a zombie."""
        reap()
        stat = _read(f"/proc/{self.pid}/stat")
        if not stat:
            return False
        rest = stat.rsplit(")", 1)[-1].split()
        return bool(rest) and rest[0] not in ("Z", "X")

    def open_files(self):
        out = []
        try:
            for fd in os.listdir(f"/proc/{self.pid}/fd"):
                target = _link(f"/proc/{self.pid}/fd/{fd}")
                if target:
                    out.append(target.removesuffix(" (deleted)"))
        except OSError:
            pass
        return out

    def __repr__(self):
        return f"<pid {self.pid} {self.state} {' '.join(self.argv)[:160]!r}>"


def all_procs():
    out = []
    for name in os.listdir("/proc"):
        if name.isdigit() and int(name) != os.getpid():
            p = Proc(int(name))
            if p.state not in ("Z", "X", "?"):
                out.append(p)
    return out


def _under(path, folder):
    if not path:
        return False
    folder = os.path.normpath(str(folder))
    path = os.path.normpath(path)
    return path == folder or path.startswith(folder + os.sep)


def procs_using(folder):
    """Every live process that runs from, works in, is isolated into or holds a file in the
    folder: what must be gone once Velmora says a profile was stopped, reset or wiped."""
    found = []
    for p in all_procs():
        reasons = []
        if _under(p.exe, folder) or (p.argv and _under(p.argv[0], folder)):
            reasons.append("program")
        if any(_under(p.env.get(v), folder) for v in ("CLAUDE_CONFIG_DIR", "CODEX_HOME", "ANTHROPIC_CONFIG_DIR")):
            reasons.append("environment")
        if _under(p.cwd, folder):
            reasons.append("working folder")
        if any(_under(f, folder) for f in p.open_files()):
            reasons.append("open file")
        if reasons:
            found.append((p, reasons))
    return found


def descendants(pid):
    procs = all_procs()
    children = {}
    for p in procs:
        children.setdefault(p.ppid, []).append(p)
    out, todo = [], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            out.append(c)
            todo.append(c.pid)
    return out


def reap():
    # run.py made this process a child subreaper: orphans (daemons included) land here.
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


# --- sign-ins in each CLI's own files --------------------------------------------------

def _merge_json(path, values):
    path = Path(path)
    data = json.loads(path.read_text()) if path.exists() else {}
    data.update(values)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(data, indent=2))


def plant_claude_oauth(config_dir, account_json, email="work@example.com", plan="max"):
    """A claude.ai sign-in as Claude Code stores it on Linux: .credentials.json in the config
    folder and the account entry of the account file (~/.claude.json, or .claude.json inside
    CLAUDE_CONFIG_DIR when that is set)."""
    config_dir = Path(config_dir)
    config_dir.mkdir(parents=True, exist_ok=True)
    expires = int((time.time() + 30 * 86400) * 1000)
    creds = {"claudeAiOauth": {"accessToken": "sk-ant-oat01-velmora-test", "refreshToken": "sk-ant-ort01-velmora-test",
                               "expiresAt": expires, "scopes": ["user:inference", "user:profile"], "subscriptionType": plan}}
    (config_dir / ".credentials.json").write_text(json.dumps(creds))
    os.chmod(config_dir / ".credentials.json", 0o600)
    _merge_json(account_json, {
        "hasCompletedOnboarding": True,
        "oauthAccount": {"accountUuid": "11111111-1111-4111-8111-111111111111", "emailAddress": email,
                         "organizationUuid": "22222222-2222-4222-8222-222222222222", "organizationName": "Velmora Test Org"},
    })


def plant_claude_api_key(account_json, key="sk-ant-api03-velmora-test-key-000000000000"):
    """A Console API-key sign-in made with /login: the key in the account file."""
    _merge_json(account_json, {"hasCompletedOnboarding": True, "primaryApiKey": key})


def plant_console_profile(anthropic_dir):
    """A Console sign-in in the Anthropic config folder (ANTHROPIC_CONFIG_DIR, by default
    ~/.config/anthropic): the active profile, its config and its credentials file."""
    d = Path(anthropic_dir)
    (d / "configs").mkdir(parents=True, exist_ok=True)
    (d / "credentials").mkdir(parents=True, exist_ok=True)
    (d / "active_config").write_text("default\n")
    (d / "configs" / "default.json").write_text(json.dumps({"authentication": {"type": "user_oauth"}}))
    creds = d / "credentials" / "default.json"
    creds.write_text(json.dumps({"access_token": "sk-ant-oat01-console-test", "refresh_token": "sk-ant-ort01-console-test",
                                 "expires_at": int(time.time()) + 30 * 86400}))
    os.chmod(creds, 0o600)


def trust_folder(account_json, folder):
    """Claude's folder trust, as its dialog records it, so a session reaches its prompt."""
    path = Path(account_json)
    data = json.loads(path.read_text()) if path.exists() else {}
    data.setdefault("projects", {}).setdefault(str(folder), {})["hasTrustDialogAccepted"] = True
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(data, indent=2))


# --- the world -------------------------------------------------------------------------

class World:
    """A fresh HOME for one case, with the pinned CLIs and velmoractl first on PATH."""

    def __init__(self, name):
        # Outside /tmp (Codex refuses its helpers under the system temporary folder) and
        # outside any git checkout (Claude would ask about the repository, not the folder).
        base = os.environ.get("VELMORA_REALCLI_TMP", "/var/tmp")
        self.root = Path(tempfile.mkdtemp(prefix=f"velmora-realcli-{name}-", dir=base))
        self.home = self.root / "home"
        self.bin = self.root / "bin"
        self.tmp = self.root / "tmp"
        for d in (self.home, self.bin, self.tmp, self.home / ".config", self.home / ".local" / "share", self.home / ".cache"):
            d.mkdir(parents=True, exist_ok=True)
        (self.bin / "velmoractl").symlink_to(ctl_path())
        # The desktop launch's terminal: opens the command in a window of this world's tmux
        # server, in the folder and with the environment it was started with, as a terminal
        # emulator passes them on.
        term = self.bin / "realcli-terminal"
        term.write_text(
            f"#!{sys.executable}\n"
            "# realcli-terminal [-e] PROGRAM ARGS...\n"
            "import os, sys\n"
            "args = sys.argv[1:]\n"
            "if args[:1] == ['-e']: args = args[1:]\n"
            "env = [a for k, v in os.environ.items() if k != 'TMUX' for a in ('-e', f'{k}={v}')]\n"
            "os.execvp('tmux', ['tmux', '-S', os.environ['REALCLI_TMUX'], 'new-window', '-d', '-n', 'launched',\n"
            "                   '-c', os.getcwd(), *env, '--', *args])\n")
        term.chmod(0o755)
        self.tmux_sock = self.root / "tmux.sock"
        node_dir = os.path.dirname(shutil.which("node") or "/usr/bin/node")
        # Built from nothing: no variable of the caller's (a login-overriding API key, a
        # desktop session) reaches the CLIs.
        self.env = {
            "HOME": str(self.home),
            "USER": os.environ.get("USER", "root"),
            "LOGNAME": os.environ.get("LOGNAME", "root"),
            "PATH": os.pathsep.join([str(self.bin), str(BIN), node_dir, "/usr/local/bin", "/usr/bin", "/bin"]),
            "LANG": "C.UTF-8",
            "TERM": "xterm-256color",
            "SHELL": "/bin/sh",
            "TMPDIR": str(self.tmp),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "TERMINAL": "realcli-terminal",
            "REALCLI_TMUX": str(self.tmux_sock),
            **QUIET_ENV,
        }
        self.tmux_started = False

    # velmoractl --------------------------------------------------------------------------
    def ctl(self, cmd, args=None, env=None, cwd=None):
        argv = [str(self.bin / "velmoractl"), cmd]
        if args is not None:
            argv.append(json.dumps(args))
        r = subprocess.run(argv, env={**self.env, **(env or {})}, cwd=cwd or self.home, capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            raise CtlError(f"velmoractl {cmd} failed ({r.returncode}): {(r.stdout + r.stderr).strip()}")
        out = r.stdout.strip()
        return json.loads(out) if out else None

    def ctl_raw(self, *argv, env=None, cwd=None, input=None, timeout=120):
        return subprocess.run([str(self.bin / "velmoractl"), *argv], env={**self.env, **(env or {})}, cwd=cwd or self.home,
                              capture_output=True, text=True, input=input, timeout=timeout)

    def create_profile(self, cli, name, import_default=False, color="blue"):
        # With the import, the official data is copied before the answer comes.
        return self.ctl("create_profile", {"args": {"appKind": KINDS[cli]["kind"], "name": name, "color": color,
                                                    "importDefaultData": import_default}})

    def profile(self, pid):
        for p in self.ctl("list_profiles"):
            if p["id"] == pid:
                return p
        return None

    @staticmethod
    def cli_home(profile):
        cli = "claude" if profile["appKind"] == "claude-cli" else "codex"
        return Path(profile["dataDir"]) / KINDS[cli]["home"]

    @staticmethod
    def ref(profile):
        return f"{profile['appKind']}/{profile['name']}"

    # the CLIs directly ----------------------------------------------------------------
    def cli(self, program, *args, env=None, cwd=None, input=None, timeout=60):
        return subprocess.run([str(program), *args], env={**self.env, **(env or {})}, cwd=cwd or self.home,
                              capture_output=True, text=True, input=input, timeout=timeout)

    def codex_login(self, profile=None, key="sk-proj-velmora-test-0001"):
        """`codex login --with-api-key` (offline: the key is checked at the first request), in a
        profile through `velmoractl run`, or with no profile in the default ~/.codex."""
        if profile is None:
            (self.home / ".codex").mkdir(exist_ok=True)
            r = self.cli(CODEX, "login", "--with-api-key", input=key + "\n")
        else:
            r = self.ctl_raw("run", self.ref(profile), "--", "login", "--with-api-key", input=key + "\n")
        if r.returncode != 0:
            raise AssertionError(f"codex login --with-api-key failed: {r.stdout}{r.stderr}")

    # tmux -------------------------------------------------------------------------------
    def tmux(self, *args, check=True):
        r = subprocess.run(["tmux", "-S", str(self.tmux_sock), "-f", "/dev/null", *args], env=self.env,
                           capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:
            raise AssertionError(f"tmux {' '.join(args)} failed: {r.stderr.strip()}")
        return r.stdout

    def open_window(self, name, command, cwd):
        """A tmux window running COMMAND (a list) in CWD; returns the pane's first process id."""
        if not self.tmux_started:
            self.tmux("new-session", "-d", "-s", "main", "-n", name, "-x", "200", "-y", "50", "-c", str(cwd), "--", *command)
            self.tmux("set-option", "-g", "remain-on-exit", "on")
            self.tmux_started = True
        else:
            self.tmux("new-window", "-d", "-n", name, "-c", str(cwd), "--", *command)
        return int(self.tmux("display-message", "-p", "-t", f"main:{name}", "#{pane_pid}").strip())

    def screen(self, window):
        return self.tmux("capture-pane", "-p", "-t", f"main:{window}", check=False)

    def keys(self, window, *keys, check=True):
        self.tmux("send-keys", "-t", f"main:{window}", *keys, check=check)

    # interactive sessions -------------------------------------------------------------
    def start_session(self, cli, profile, cwd, window=None):
        """`velmoractl run KIND/NAME` at its prompt in a tmux window; returns (window, pid of the CLI)."""
        window = window or f"{cli}-{profile['name']}"
        pane = self.open_window(window, [str(self.bin / "velmoractl"), "run", self.ref(profile)], cwd)
        self.wait_prompt(cli, window)
        return window, pane

    def wait_prompt(self, cli, window, timeout=45):
        def ready():
            text = self.screen(window)
            low = text.lower()
            if cli == "claude":
                if "trust this" in low or "do you trust" in low:
                    # Claude's trust dialog: the second choice says yes.
                    self.keys(window, "Down")
                    self.keys(window, "Enter")
                    return False
                return "Claude Code v" in text and "❯" in text
            if "do you trust" in low or "trust this" in low:
                self.keys(window, "1")
                self.keys(window, "Enter")
                return False
            return "Ask Codex" in text or "for shortcuts" in text
        try:
            wait_for(ready, timeout=timeout, interval=0.5, message=f"{cli}'s prompt")
        except AssertionError as e:
            raise AssertionError(f"{e}\n--- screen of {window} ---\n{self.screen(window)}") from None
        time.sleep(1.0)  # let the session finish its start (files, daemons)

    def end_session(self, cli, window):
        """Ctrl-C as a person ends a session; waits until the window's program is gone."""
        pane = int(self.tmux("display-message", "-p", "-t", f"main:{window}", "#{pane_pid}").strip())
        for _ in range(4):
            if not Proc(pane).alive():
                break
            self.keys(window, "C-c")
            if cli == "claude":
                self.keys(window, "C-c")
            time.sleep(1.5)
        reap()
        wait_for(lambda: not Proc(pane).alive(), timeout=10, message=f"{cli} to exit after Ctrl-C")

    def cli_procs(self, profile):
        """The CLI processes of a profile as an outside observer sees them."""
        return [p for p, _ in procs_using(profile["dataDir"])]

    # cleanup ----------------------------------------------------------------------------
    def close(self):
        if self.tmux_started:
            self.tmux("kill-server", check=False)
        for _ in range(3):
            left = [p for p, _ in procs_using(self.root)] + descendants(os.getpid())
            left = [p for p in left if p.pid != os.getpid()]
            if not left:
                break
            for p in left:
                try:
                    os.kill(p.pid, signal.SIGKILL)
                except OSError:
                    pass
            time.sleep(0.3)
            reap()
        if os.environ.get("VELMORA_REALCLI_KEEP") != "1":
            shutil.rmtree(self.root, ignore_errors=True)
        else:
            print(f"[realcli] kept {self.root}")


class RealCliCase(unittest.TestCase):
    """One world per case, so that one failing check leaves the others their own start."""

    maxDiff = None

    def setUp(self):
        self.w = World(self._testMethodName.removeprefix("test_")[:40])
        self.addCleanup(self.w.close)

    def assertGone(self, folder, what):
        left = procs_using(folder)
        self.assertEqual(left, [], f"{what}: processes still use {folder}")

    def assertRunning(self, procs, what):
        self.assertTrue(procs, f"{what}: no process of the profile is running (the check itself is off)")
