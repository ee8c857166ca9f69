#!/usr/bin/env python3
"""velmoractl.exe under Wine: profiles, launchers, preferences and bad input.

Runs in the Wine prefix named by WINEPREFIX when that lies inside the build folder (the
test command makes one there), else in a fresh temporary prefix. Velmora's folder in that
prefix is removed first: the prefix is ours.
"""
import argparse
import ast
import base64
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def win_path(unix_path):
    # Wine maps the Unix root to drive Z:.
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def default_preferences_file():
    # The byte-exact text the Linux tests hold for a first save.
    text = open(os.path.join(HERE, "..", "..", "support", "preferences_text.h"), encoding="utf-8").read()
    body = text.split("kDefaultPreferencesFile =", 1)[1].split(";", 1)[0]
    return "".join(ast.literal_eval(piece) for piece in re.findall(r'"(?:[^"\\]|\\.)*"', body))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wine", required=True)
    ap.add_argument("--ctl", required=True)
    ap.add_argument("--standin-dir", required=True)
    a = ap.parse_args()

    build = os.path.dirname(os.path.abspath(a.ctl))
    prefix = os.environ.get("WINEPREFIX", "")
    own_prefix = None
    if not prefix or not os.path.abspath(prefix).startswith(build + os.sep):
        own_prefix = tempfile.mkdtemp(prefix="velmora-wine-")
        prefix = own_prefix
    work = tempfile.mkdtemp(prefix="velmora-ctl-")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    # The stand-in tools, and a claude.cmd on the Windows PATH for the launcher.
    env["VELMORA_TEST_TOOL_DIR"] = win_path(a.standin_dir)
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    with open(os.path.join(bin_dir, "claude.cmd"), "w", newline="") as f:
        f.write("@echo 1.0.0 (Claude Code)\r\n")
    env["WINEPATH"] = win_path(bin_dir)
    for var in ("VELMORA_TEST_PROFILE_DIR", "VELMORA_TEST_ROAMING_DIR", "VELMORA_STANDIN_LISTING"):
        env.pop(var, None)

    def ctl(*args, stdin=None):
        r = subprocess.run([a.wine, a.ctl, *args], env=env, input=stdin, capture_output=True, timeout=240)
        return r.returncode, r.stdout.decode("utf-8", "replace").replace("\r\n", "\n"), r.stderr.decode("utf-8", "replace")

    # One velmoractl.exe answers request lines one by one (a Wine start costs seconds).
    session = {}

    def ok(cmd, args=None):
        if "p" not in session:
            session["p"] = subprocess.Popen([a.wine, a.ctl], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=subprocess.DEVNULL)
        p = session["p"]
        p.stdin.write((json.dumps({"cmd": cmd, "args": args if args is not None else {}}) + "\n").encode("utf-8"))
        p.stdin.flush()
        reply = json.loads(p.stdout.readline().decode("utf-8"))
        check("ok" in reply, "%s %s: %r" % (cmd, json.dumps(args), reply))
        return reply.get("ok")

    # Both programs declare long paths in their manifests (checked in the files: Wine has no
    # MAX_PATH limit to show the difference).
    for program in (a.ctl, os.path.join(build, "velmora.exe")):
        if os.path.exists(program):
            with open(program, "rb") as f:
                check(b'<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' in f.read(),
                      os.path.basename(program) + " has a longPathAware manifest")
    try:
        subprocess.run([a.wine, "cmd", "/c", "exit"], env=env, capture_output=True, timeout=240)
        users = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming"))
        users = [u for u in users if "/Public/" not in u]
        check(len(users) == 1, "one user roaming folder in the prefix: %r" % users)
        roaming = users[0]
        user = roaming.split(os.sep)[-3]
        root = os.path.join(roaming, "Velmora")
        shutil.rmtree(root, ignore_errors=True)
        win_root = "C:\\users\\%s\\AppData\\Roaming\\Velmora" % user

        # Profiles: create, list, rename, recolour, reorder, delete.
        a1 = ok("create_profile", {"args": {"appKind": "claude-cli", "name": "Work", "color": "blue"}})
        a2 = ok("create_profile", {"args": {"appKind": "claude-cli", "name": "Caf\u00e9 & \"Co\" %PATH%", "color": "green"}})
        check(a1["dataDir"] == win_root + "\\Profiles\\claude-cli\\" + a1["id"], "data folder under the roaming folder: " + a1["dataDir"])
        check(os.path.isdir(os.path.join(root, "Profiles", "claude-cli", a1["id"])), "data folder made")
        listed = ok("list_profiles")
        check([p["id"] for p in listed] == [a1["id"], a2["id"]], "list in creation order")
        ok("rename_profile", {"id": a1["id"], "name": "Home"})
        ok("update_profile_color", {"id": a2["id"], "color": "purple"})
        ok("reorder_profiles", {"kind": "claude-cli", "orderedIds": [a2["id"], a1["id"]]})
        listed = ok("list_profiles")
        check([(p["name"], p["color"]) for p in listed] == [(a2["name"], "purple"), ("Home", "blue")], "renamed, recoloured, reordered: %r" % listed)

        # The file is what Linux writes: two-space JSON, members in order, no final newline.
        raw = open(os.path.join(root, "profiles.json"), "rb").read()
        text = raw.decode("utf-8")
        stored = json.loads(text)
        check(text == json.dumps(stored, indent=2, ensure_ascii=False), "profiles.json in the Linux byte format")
        check(b"\r" not in raw and not text.endswith("\n"), "LF lines and no final newline")
        check(list(stored[0].keys()) == ["id", "appKind", "name", "color", "dataDir", "generatedAppPath", "createdAt", "lastLaunchedAt"],
              "member order: %r" % list(stored[0].keys()))

        # Launcher: a .cmd script and a shortcut made by the (stand-in) PowerShell.
        lnk = ok("generate_wrapper", {"id": a1["id"]})
        if lnk:
            check(lnk == win_root + "\\Wrappers\\claude-cli\\Claude CLI - Home.lnk", "shortcut path: " + lnk)
            folder = os.path.join(root, "Wrappers", "claude-cli")
            script = open(os.path.join(folder, "Claude CLI - Home.cmd"), "rb").read().decode("utf-8")
            home = a1["dataDir"] + "\\claude-home"
            check(script.startswith("@echo off\r\n"), "script starts with @echo off")
            check("set \"CLAUDE_CONFIG_DIR=%s\"\r\n" % home in script, "script sets the variable: " + script)
            check(script.endswith("\"" + win_path(bin_dir) + "\\claude.cmd\"\r\n"), "script runs the tool: " + script)
            shortcut = json.load(open(os.path.join(folder, "Claude CLI - Home.lnk"), encoding="utf-8"))
            check(shortcut["arguments"] == "/c \"\"%s\\Wrappers\\claude-cli\\Claude CLI - Home.cmd\"\"" % win_root, "shortcut arguments: " + shortcut["arguments"])
            check(shortcut["target"].lower().endswith("cmd.exe"), "shortcut target: " + shortcut["target"])
            check(shortcut["windowStyle"] == "1", "window style")
            check(shortcut["description"] == "Velmora \u2014 Claude Code (CLI) (Home)", "description: " + shortcut["description"])
        lnk2 = ok("generate_wrapper", {"id": a2["id"]})
        if lnk2:
            # The name reaches the file system as UTF-16, not through the ANSI code page. cmd
            # would expand "%PATH%" in the shortcut's "cmd /c" line, so the file name holds
            # none: "%" becomes "-", and the changed name carries the profile's short id.
            base = "Claude CLI - Caf\u00e9 & -Co- -PATH- (%s)" % a2["id"][:8]
            names = sorted(os.listdir(os.path.join(root, "Wrappers", "claude-cli")))
            check(base + ".cmd" in names and base + ".lnk" in names, "launcher names: %r" % names)
            if base + ".lnk" in names:
                shortcut = json.load(open(os.path.join(root, "Wrappers", "claude-cli", base + ".lnk"), encoding="utf-8"))
                check("%" not in shortcut["arguments"], "nothing for cmd to expand: " + shortcut["arguments"])

        # Preferences: first save byte for byte as on Linux, then a change read back.
        prefs = ok("get_preferences")
        check(list(prefs.keys())[0] == "theme", "preferences in record order")
        changed = dict(prefs, language="ja", autoPurgeCacheOnStop=True)
        stored_prefs = ok("update_preferences", {"preferences": changed})
        check(ok("get_preferences") == stored_prefs, "preferences read back")
        ptext = open(os.path.join(root, "preferences.json"), "rb").read().decode("utf-8")
        expected = default_preferences_file().replace('"language": "zh"', '"language": "ja"').replace(
            '"autoPurgeCacheOnStop": false', '"autoPurgeCacheOnStop": true')
        check(ptext == expected, "preferences.json as on Linux:\n" + ptext)

        # Bad input: the texts of the Linux build, and nothing on disk changes.
        before = open(os.path.join(root, "profiles.json"), "rb").read()
        kinds = "expected one of `claude`, `claude-desktop`, `claude-cli`, `codex`, `codex-desktop`, `codex-cli`"
        cases = [
            ("create_profile", {"args": {"appKind": "claude", "name": "X", "color": "teal"}},
             "invalid args `args` for command `create_profile`: unknown variant `teal`, expected one of `orange`, `blue`, `green`, `purple`, `gray`"),
            ("create_profile", {"args": {"appKind": "claude", "color": "blue"}}, "invalid args `args` for command `create_profile`: missing field `name`"),
            ("create_profile", {"args": {"appKind": "claude-cli", "name": "home", "color": "blue"}}, "a profile named 'home' already exists"),
            ("create_profile", {"args": {"appKind": "claude", "name": "\n\r\x1b", "color": "blue"}}, "profile name cannot be empty"),
            ("create_profile", {}, "invalid args `args` for command `create_profile`: command create_profile missing required key args"),
            ("delete_profile", {"id": a1["id"]}, "invalid args `wipeData` for command `delete_profile`: command delete_profile missing required key wipeData"),
            ("install_cli", {"kind": "npm; rm -rf ~"}, "invalid args `kind` for command `install_cli`: unknown variant `npm; rm -rf ~`, " + kinds),
            ("update_preferences", {"preferences": {"theme": "Dark"}},
             "invalid args `preferences` for command `update_preferences`: unknown variant `Dark`, expected one of `light`, `dark`, `system`"),
            ("list_profile", {}, "Command list_profile not found"),
        ]
        lines = "".join(json.dumps({"cmd": c, "args": x}) + "\n" for c, x, _ in cases).encode("utf-8")
        code, out, err = ctl(stdin=lines)
        replies = [json.loads(l) for l in out.splitlines() if l.strip()]
        check(len(replies) == len(cases), "one reply per request line: %r" % out)
        for (c, x, want), got in zip(cases, replies):
            check(got == {"err": want}, "%s %s: %r" % (c, json.dumps(x), got))
        code, out, err = ctl("rename_profile", json.dumps({"id": a1["id"]}))
        check(code == 1 and json.loads(out) == "invalid args `name` for command `rename_profile`: command rename_profile missing required key name",
              "one-shot error text and exit 1: %d %r" % (code, out))
        check(open(os.path.join(root, "profiles.json"), "rb").read() == before, "bad input changed nothing")

        # Arguments outside the ANSI code page arrive as typed, and the answers carry them back.
        name = "Caf\u00e9 \u0416 \u65e5\u672c"
        code, out, err = ctl("rename_profile", json.dumps({"id": a2["id"], "name": name}, ensure_ascii=False))
        check(code == 0, "a one-shot request with a UTF-16 argument: %d %r %r" % (code, out, err))
        check([p["name"] for p in ok("list_profiles") if p["id"] == a2["id"]] == [name], "the name is stored as typed")
        code, out, err = ctl("default", "claude-cli", name)
        check(code == 0 and out.strip() == "default for claude-cli: claude-cli/" + name, "default by a non-ASCII name: %d %r %r" % (code, out, err))

        # Delete with its data, then the other.
        ok("delete_profile", {"id": a1["id"], "wipeData": True})
        check(not os.path.exists(os.path.join(root, "Profiles", "claude-cli", a1["id"])), "data folder wiped")
        ok("delete_profile", {"id": a2["id"], "wipeData": False})
        check(ok("list_profiles") == [], "no profiles left")
        check(open(os.path.join(root, "profiles.json"), encoding="utf-8").read() == "[]", "empty list file")
    finally:
        if "p" in session:
            session["p"].stdin.close()
            session["p"].wait(timeout=60)
        shutil.rmtree(work, ignore_errors=True)
        if own_prefix:
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=own_prefix), capture_output=True)
            shutil.rmtree(own_prefix, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("velmoractl.exe scenario passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
