"""What the other checks rely on, recorded from the pinned CLIs: their versions, the
commands used here, and the files each creates in a fresh config folder. When a pin in
package-lock.json moves, these fail and print what changed; after a look at the difference
(and at the other checks), VELMORA_REALCLI_RECORD=1 tests/real-cli/run.py test_0_versions
records the new state."""

import difflib
import json
import os
import re
import time

from harness import CLAUDE, CODEX, HERE, RealCliCase, all_procs, plant_claude_oauth, trust_folder, wait_for

RECORDED = HERE / "recorded"
RECORD = os.environ.get("VELMORA_REALCLI_RECORD") == "1"
PACKAGES = {"claude": "@anthropic-ai/claude-code", "codex": "@openai/codex"}


def pinned(cli):
    lock = json.loads((HERE / "package-lock.json").read_text())
    return lock["packages"][f"node_modules/{PACKAGES[cli]}"]["version"]


def help_commands(text):
    """The subcommand names of a --help text (both CLIs list them under "Commands:")."""
    out, inside = [], False
    for line in text.splitlines():
        if line.strip().startswith("Commands:"):
            inside = True
            continue
        if inside:
            if not line.strip():
                if out:
                    inside = False
                continue
            m = re.match(r"^  ([a-z][\w|-]*)", line)
            if m:
                out.append(m.group(1))
            elif not line.startswith("   "):
                inside = False
    return out


class Versions(RealCliCase):
    def compare(self, name, lines):
        path = RECORDED / name
        if RECORD:
            path.write_text("".join(line + "\n" for line in lines))
            return
        want = path.read_text().splitlines() if path.exists() else []
        if lines != want:
            diff = "\n".join(difflib.unified_diff(want, lines, f"recorded/{name}", "now", lineterm=""))
            pins = ", ".join(f"{PACKAGES[c]} {pinned(c)}" for c in PACKAGES)
            self.fail(f"the pinned CLIs ({pins}) differ from what tests/real-cli/recorded/{name} holds:\n{diff}\n"
                      "Check the difference against docs/real-cli.md and the other checks, then record it with "
                      "VELMORA_REALCLI_RECORD=1 tests/real-cli/run.py test_0_versions")

    def test_versions_and_commands(self):
        w = self.w
        lines = []
        for cli, program in (("claude", CLAUDE), ("codex", CODEX)):
            lines.append(f"{cli} pin {pinned(cli)}")
            lines.append(f"{cli} --version: {w.cli(program, '--version').stdout.strip()}")
        sub = {
            "claude": ["--help"], "claude auth": ["auth", "--help"], "claude mcp": ["mcp", "--help"],
            "codex": ["--help"], "codex login": ["login", "--help"],
        }
        for label, args in sub.items():
            program = CLAUDE if label.startswith("claude") else CODEX
            r = w.cli(program, *args)
            lines.append(f"{label} commands: {' '.join(help_commands(r.stdout))}")
        self.compare("versions.txt", lines)

    def fresh_files(self, cli, folder, project):
        out = set()
        encoded = re.sub(r"[^A-Za-z0-9]", "-", str(project))
        for dirpath, dirnames, filenames in os.walk(folder):
            rel = os.path.relpath(dirpath, folder)
            depth = 0 if rel == "." else rel.count(os.sep) + 1
            if depth >= 3 or rel in (".tmp", "tmp"):
                # Deeper, and in the temporary folders, names are random or come and go.
                dirnames[:] = []
                filenames = [] if rel in (".tmp", "tmp") else filenames
            # Pid files, sockets and locks come and go with the daemons' timing.
            filenames = [f for f in filenames if not f.endswith((".pid", ".sock", ".lock"))]
            for name in [d + "/" for d in dirnames] + filenames:
                path = name if rel == "." else f"{rel}/{name}"
                path = path.replace(encoded, "<project>")
                path = re.sub(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}", "<uuid>", path)
                path = re.sub(r"[0-9a-f]{32,}", "<hex>", path)
                path = re.sub(r"\d{5,}", "<n>", path)
                out.add(path)
        return sorted(out)

    def check_fresh_folder(self, cli):
        # The CLI on its own (no Velmora in between), so that only a new CLI changes this.
        w = self.w
        home = w.root / f"fresh-{cli}"
        home.mkdir()
        project = w.home / "project"
        project.mkdir()
        if cli == "claude":
            plant_claude_oauth(home, home / ".claude.json")
            trust_folder(home / ".claude.json", project)
            command = ["env", f"CLAUDE_CONFIG_DIR={home}", str(CLAUDE)]
        else:
            r = w.cli(CODEX, "login", "--with-api-key", env={"CODEX_HOME": str(home)}, input="sk-proj-velmora-test-0001\n")
            self.assertEqual(r.returncode, 0, r.stderr)
            command = ["env", f"CODEX_HOME={home}", str(CODEX)]
        window = f"fresh-{cli}"
        w.open_window(window, command, project)
        w.wait_prompt(cli, window)
        if cli == "codex":
            packages = str(home / "packages") + os.sep
            # Both: the app server and its pid-update loop, which writes its own log.
            wait_for(lambda: len([p for p in all_procs() if p.exe.startswith(packages)]) >= 2, timeout=30,
                     message="Codex's two daemons")
        w.end_session(cli, window)
        # What the CLI (and what it left running) has written once it has settled.
        seen = {"files": None, "since": time.monotonic()}

        def settled():
            now = self.fresh_files(cli, home, project)
            if now != seen["files"]:
                seen.update(files=now, since=time.monotonic())
            return time.monotonic() - seen["since"] >= 2
        wait_for(settled, timeout=30, interval=0.5, message="the config folder to settle")
        self.compare(f"{cli}-fresh-folder.txt", seen["files"])

    def test_claude_fresh_config_folder(self):
        self.check_fresh_folder("claude")

    def test_codex_fresh_config_folder(self):
        self.check_fresh_folder("codex")
