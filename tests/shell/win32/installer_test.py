#!/usr/bin/env python3
"""The Windows installer under Wine: a silent install puts the files, the Start-menu shortcut
and the uninstall entry in place; a silent install while velmora.exe runs is refused with a
non-zero status and changes nothing; a silent uninstall removes exactly what was installed
and keeps the profiles and settings. Files and registry values are checked, not only exit
codes. Waits poll; nothing sleeps a fixed time.

Usage: installer_test.py INSTALLER PROBE_EXE VERSION
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

INSTALLER, PROBE, VERSION = sys.argv[1:4]
WINE = shutil.which("wine64") or "/usr/lib/wine/wine64"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
FAILURES = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        FAILURES.append(what)


def poll(fn, what, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if fn():
            return True
        time.sleep(0.05)
    check(False, "timed out waiting for " + what)
    return False


def wine(*args, env, timeout=120):
    return subprocess.run([WINE, *args], env=env, capture_output=True, text=True, timeout=timeout)


def reg_value(env, key, name):
    out = wine("reg", "query", key, "/v", name, env=env).stdout
    m = re.search(re.escape(name) + r"\s+REG_\w+\s+(.*)", out)
    return m.group(1).strip() if m else None


def unix_path(env, windows_path):
    return wine("winepath", "-u", windows_path, env=env).stdout.strip()


def main():
    # The run's shared display when tools/test-windows.sh made one (see shell_test.py's Display).
    display = os.environ.get("VELMORA_WINE_DISPLAY")
    xvfb = None
    if not display:
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], pass_fds=(w,),
                                stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            display = ":" + f.readline().strip()
    env = dict(os.environ, DISPLAY=display)
    try:
        run(env)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


def run(env):
    local = wine("cmd", "/c", "echo %LOCALAPPDATA%", env=env).stdout.strip()
    roaming = wine("cmd", "/c", "echo %APPDATA%", env=env).stdout.strip()
    windows_install_dir = local + r"\Programs\Velmora"
    install_dir = unix_path(env, windows_install_dir)
    shortcut = unix_path(env, roaming + r"\Microsoft\Windows\Start Menu\Programs\Velmora.lnk")
    data_dir = unix_path(env, roaming + r"\Velmora")
    files = ["velmora.exe", "velmoractl.exe", "WebView2Loader.dll", "uninstall.exe"]
    # A left-over of an earlier run would make every check below pass or fail for nothing.
    shutil.rmtree(install_dir, ignore_errors=True)
    wine("reg", "delete", UNINSTALL_KEY, "/f", env=env)

    # The profiles and settings that must outlive an uninstall; another test's are set aside.
    aside = data_dir + ".before-installer-test"
    if os.path.exists(data_dir):
        os.rename(data_dir, aside)
    try:
        install_and_uninstall(env, windows_install_dir, install_dir, shortcut, data_dir, files)
        upgrade_in_place(env, local, install_dir, files)
    finally:
        shutil.rmtree(data_dir, ignore_errors=True)
        if os.path.exists(aside):
            os.rename(aside, data_dir)


def install_and_uninstall(env, windows_install_dir, install_dir, shortcut, data_dir, files):
    os.makedirs(os.path.join(data_dir, "Profiles", "claude", "kept"), exist_ok=True)
    with open(os.path.join(data_dir, "preferences.json"), "w") as f:
        f.write('{"theme": "dark"}')

    check(wine(INSTALLER, "/S", env=env).returncode == 0, "a silent install succeeds")
    check(sorted(os.listdir(install_dir)) == sorted(files) if os.path.isdir(install_dir) else False,
          "exactly the program's files are installed in the local programs folder")
    check(os.path.isfile(shortcut), "a Start-menu shortcut")
    check(reg_value(env, UNINSTALL_KEY, "DisplayVersion") == VERSION, "the uninstall entry carries the version")
    check((reg_value(env, UNINSTALL_KEY, "QuietUninstallString") or "").endswith(r'\Programs\Velmora\uninstall.exe" /S'),
          "the uninstall entry's quiet uninstall command")
    check(reg_value(env, UNINSTALL_KEY, "DisplayName") == "Velmora", "the uninstall entry's name")

    # While the installed program runs, a silent install must fail and leave it as it is.
    program = os.path.join(install_dir, "velmora.exe")
    before = {f: os.stat(os.path.join(install_dir, f)).st_mtime_ns for f in files}
    # The running program keeps its own data in folders of the test's.
    scratch = tempfile.mkdtemp(prefix="velmora-installer-")
    run_env = dict(env, VELMORA_TEST_PROFILE_DIR="Z:" + scratch.replace("/", "\\"),
                   VELMORA_TEST_ROAMING_DIR="Z:" + scratch.replace("/", "\\"))
    running = subprocess.Popen([WINE, program, "--hidden"], env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        poll(lambda: wine(PROBE, "visible", env=env).stdout.strip() == "0", "the installed program to run")
        again = wine(INSTALLER, "/S", env=env)
        check(again.returncode != 0, "a silent install over a running velmora.exe fails (status %d)" % again.returncode)
        after = {f: os.stat(os.path.join(install_dir, f)).st_mtime_ns for f in files}
        check(after == before, "... and leaves the installed files untouched")
        # In place (_?=), so that its status is the uninstaller's own and it has finished.
        uninstall = wine(os.path.join(install_dir, "uninstall.exe"), "/S", "_?=" + windows_install_dir, env=env)
        check(uninstall.returncode == 2 and os.path.isfile(program) and reg_value(env, UNINSTALL_KEY, "DisplayName") == "Velmora",
              "an uninstall while it runs fails and removes nothing (status %d)" % uninstall.returncode)
    finally:
        running.kill()
        running.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    poll(lambda: wine(PROBE, "visible", env=env).stdout.strip() == "none", "the program to end")

    # An update's aside copy of the program that no later start removed goes with the rest.
    with open(os.path.join(install_dir, "velmora.exe.old"), "wb") as f:
        f.write(b"MZ")
    # The uninstaller runs from a copy of itself and returns at once: wait for its work.
    check(wine(os.path.join(install_dir, "uninstall.exe"), "/S", env=env).returncode == 0, "a silent uninstall starts")
    poll(lambda: not os.path.exists(install_dir), "the installation folder to go")
    check(not os.path.exists(install_dir), "the program's files and folder are gone")
    check(not os.path.exists(shortcut), "the Start-menu shortcut is gone")
    check(reg_value(env, UNINSTALL_KEY, "DisplayName") is None, "the uninstall entry is gone")
    check(os.path.isdir(os.path.join(data_dir, "Profiles", "claude", "kept")), "the profiles are kept")
    with open(os.path.join(data_dir, "preferences.json")) as f:
        check(f.read() == '{"theme": "dark"}', "the settings are kept")


ENVIRONMENT_KEY = r"HKCU\Environment"


def set_user_path(env, value):
    if value is None:
        wine("reg", "delete", ENVIRONMENT_KEY, "/v", "Path", "/f", env=env)
    else:
        wine("reg", "add", ENVIRONMENT_KEY, "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", value, "/f", env=env)


def upgrade_in_place(env, local, default_dir, files):
    """A later install without /D goes where the first one went; the installation folder is
    on the user's PATH once, beside the user's own entries, and leaves it at uninstall."""
    saved = reg_value(env, ENVIRONMENT_KEY, "Path")
    own = r"C:\keep\this;%USERPROFILE%\bin"
    set_user_path(env, own)
    # No space: NSIS takes /D= only unquoted, and the command line quotes an argument with one.
    windows_dir = local + "\\Custom-Velmora-\u0416"
    folder = unix_path(env, windows_dir)
    # reg.exe prints in the console's code page, where the folder's last letter is a "?".
    shown_dir = windows_dir.encode("ascii", "replace").decode()
    # The program's folder and the per-profile commands' folder, after the user's entries.
    added = ";" + shown_dir + ";" + local + "\\Velmora\\bin"
    shutil.rmtree(folder, ignore_errors=True)
    try:
        check(wine(INSTALLER, "/S", "/D=" + windows_dir, env=env).returncode == 0, "a silent install into a folder of the user's")
        first = {f: os.stat(os.path.join(folder, f)).st_mtime_ns for f in files if os.path.exists(os.path.join(folder, f))}
        check(sorted(first) == sorted(files), "the files are in that folder")
        check(reg_value(env, ENVIRONMENT_KEY, "Path") == own + added,
              "the folder and the commands' folder join the user's PATH after the user's entries (%r)" % reg_value(env, ENVIRONMENT_KEY, "Path"))
        check(wine(INSTALLER, "/S", env=env).returncode == 0, "a second silent install without /D")
        check(not os.path.exists(default_dir), "... writes no second copy into the default folder")
        check(reg_value(env, UNINSTALL_KEY, "InstallLocation") == shown_dir, "... and keeps the earlier folder as the installation's")
        check(reg_value(env, ENVIRONMENT_KEY, "Path") == own + added, "the folder is on the PATH once")
        check(wine(os.path.join(folder, "uninstall.exe"), "/S", env=env).returncode == 0, "the uninstall starts")
        poll(lambda: not os.path.exists(folder), "the custom folder to go")
        check(reg_value(env, ENVIRONMENT_KEY, "Path") == own, "the uninstall takes the folder off the PATH, the user's entries stay")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        set_user_path(env, saved)


if __name__ == "__main__":
    sys.exit(main())
