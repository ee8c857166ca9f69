"""The temporary install tree: stand-ins for the four applications and for a terminal.

Layout under <root>/install:
  bin/claude-desktop, bin/codex-desktop   what desktop discovery finds on PATH; each execs the
                                          helper program through a link named like the real
                                          application (opt/claude/claude, opt/codex/codex), so
                                          its command line carries "claude"/"codex" and the
                                          --user-data-dir= switch exactly as given
  bin/claude, bin/codex                   command-line tools: answer --version, otherwise
                                          record their arguments, environment and the items
                                          of the config folder their variable names, and exit
  bin/e2e-terminal                        the terminal ($TERMINAL): records what it was asked
                                          to run, then runs it with no input, as a terminal
                                          whose window the user closes at once
Every record is a JSON file in <root>/records.
"""

import json
import os
import stat
import sys

PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable

DESKTOP_SCRIPT = """#!/bin/sh
# Desktop application stand-in. Extra switches for the helper (for example --ignore-term or
# --children N) come from {flags}, so a test decides how the next instance behaves.
flags=""
[ -f '{flags}' ] && flags=$(cat '{flags}')
exec '{target}' $flags --record '{records}/{name}-'$$'.json' "$@"
"""

CLI_SCRIPT = """#!{python}
# Command-line tool stand-in: a version line for discovery, a record for each real run.
import json, os, sys
if sys.argv[1:] == ["--version"]:
    print("{version}")
    sys.exit(0)
names = ["CLAUDE_CONFIG_DIR", "ANTHROPIC_CONFIG_DIR", "CODEX_HOME", "HOME", "PATH"]
rec = {{"pid": os.getpid(), "argv": sys.argv, "cwd": os.getcwd(),
        "env": {{n: os.environ[n] for n in names if n in os.environ}}}}
# What the tool would read from its config folder: each item, whether it is a link, and
# the text of the instruction files.
home = os.environ.get("CLAUDE_CONFIG_DIR") or os.environ.get("CODEX_HOME")
items = {{}}
if home and os.path.isdir(home):
    for n in sorted(os.listdir(home)):
        p = os.path.join(home, n)
        text = None
        if n.endswith(".md") and os.path.isfile(p):
            with open(p, encoding="utf-8") as f:
                text = f.read()
        items[n] = {{"link": os.path.islink(p), "exists": os.path.exists(p), "text": text}}
rec["items"] = items
path = os.path.join("{records}", "{name}-%d.json" % os.getpid())
with open(path + ".tmp", "w") as f:
    json.dump(rec, f)
os.rename(path + ".tmp", path)
"""

TERMINAL_SCRIPT = """#!{python}
# Terminal stand-in: records its arguments and environment, then runs what follows "-e"
# with no input (the command's closing prompt ends at once) and exits.
import json, os, subprocess, sys
names = ["CLAUDE_CONFIG_DIR", "CODEX_HOME", "HOME", "PATH", "TERMINAL"]
rec = {{"pid": os.getpid(), "argv": sys.argv, "cwd": os.getcwd(),
        "env": {{n: os.environ[n] for n in names if n in os.environ}}}}
path = os.path.join("{records}", "terminal-%d.json" % os.getpid())
with open(path + ".tmp", "w") as f:
    json.dump(rec, f)
os.rename(path + ".tmp", path)
args = sys.argv[1:]
if "-e" in args:
    cmd = args[args.index("-e") + 1:]
    with open(os.devnull, "rb") as null, open(os.path.join("{records}", "terminal-%d.out" % os.getpid()), "wb") as out:
        subprocess.run(cmd, stdin=null, stdout=out, stderr=subprocess.STDOUT)
"""

CLI_VERSIONS = {"claude": "2.1.0 (Claude Code)", "codex": "codex-cli 0.50.0"}


def _write_exec(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


class InstallTree:
    def __init__(self, root, fake_app):
        self.root = root
        self.bin = os.path.join(root, "install", "bin")
        self.records = os.path.join(root, "records")
        os.makedirs(self.bin)
        os.makedirs(self.records)
        self.desktop = {}
        self.flags = {}
        for app in ("claude", "codex"):
            opt = os.path.join(root, "install", "opt", app)
            os.makedirs(opt)
            target = os.path.join(opt, app)
            os.symlink(fake_app, target)
            flags = os.path.join(root, f"{app}-desktop.flags")
            self.flags[app] = flags
            script = os.path.join(self.bin, f"{app}-desktop")
            _write_exec(script, DESKTOP_SCRIPT.format(flags=flags, target=target, records=self.records, name=f"{app}-desktop"))
            self.desktop[app] = script
            _write_exec(os.path.join(self.bin, app),
                        CLI_SCRIPT.format(python=PYTHON, version=CLI_VERSIONS[app], records=self.records, name=f"{app}-cli"))
        self.terminal = os.path.join(self.bin, "e2e-terminal")
        _write_exec(self.terminal, TERMINAL_SCRIPT.format(python=PYTHON, records=self.records))

    def set_desktop_flags(self, app, flags):
        """Switches for the next desktop instances of `app` ("" for a polite one)."""
        with open(self.flags[app], "w") as f:
            f.write(flags)

    def records_of(self, prefix):
        """Records whose file name starts with `prefix`, oldest first."""
        out = []
        for name in os.listdir(self.records):
            if name.startswith(prefix) and name.endswith(".json"):
                path = os.path.join(self.records, name)
                try:
                    with open(path) as f:
                        rec = json.load(f)
                except (OSError, ValueError):
                    continue
                rec["_file"] = path
                rec["_mtime"] = os.stat(path).st_mtime
                out.append(rec)
        return sorted(out, key=lambda r: r["_mtime"])

    def clear_records(self):
        for name in os.listdir(self.records):
            os.unlink(os.path.join(self.records, name))
