"""Base class of a scenario file: one fresh world per file, steps run in order."""

import datetime
import functools
import json
import os
import unittest
import uuid

from . import procs
from .env import Environment


def step(fn):
    """A step of the scenario: skipped once an earlier step failed; a screenshot of the page
    is saved after it, whatever its outcome."""

    @functools.wraps(fn)
    def run(self):
        cls = type(self)
        if cls._broken:
            self.skipTest(f"an earlier step failed: {cls._broken}")
        try:
            fn(self)
        except BaseException:
            cls._broken = fn.__name__
            raise
        finally:
            self.shot(fn.__name__)

    return run


class Scenario(unittest.TestCase):
    NAME = "scenario"
    SEED_PREFERENCES = {}  # None: no preferences.json at all (a real first start)
    LANG = "C.UTF-8"  # the session's locale
    SCREEN = "1440x900"  # the virtual screen, in pixels
    EXTRA_ENV = {}  # more of the session's environment (GDK_SCALE=2 for a 200 % desktop)
    _broken = None
    env = None
    page = None

    @classmethod
    def setUpClass(cls):
        cls._broken = None
        cls.env = Environment(cls.NAME, cls.LANG, cls.SCREEN, cls.EXTRA_ENV)
        if cls.SEED_PREFERENCES is not None:
            cls.env.seed_preferences(**cls.SEED_PREFERENCES)

    @classmethod
    def tearDownClass(cls):
        try:
            if cls.page is not None:
                cls.page.velmora.quit()
        finally:
            cls.page = None
            cls.env.close()

    # ---- Velmora ------------------------------------------------------------------------
    @classmethod
    def start(cls, language="en", binary=None):
        cls.page = cls.env.start_velmora(binary)
        cls.page.wait_ready(language)
        return cls.page

    @classmethod
    def restart(cls, language="en", binary=None):
        if cls.page is not None:
            cls.page.velmora.quit()
            cls.page = None
        return cls.start(language, binary)

    def shot(self, label):
        page = type(self).page
        if page is None:
            return
        try:
            page.screenshot(f"{self.NAME}-{label}")
        except Exception as e:  # a screenshot never decides a test
            print(f"[e2e] screenshot {label} failed: {e}")

    # ---- fixtures on disk ---------------------------------------------------------------
    @classmethod
    def seed_profiles(cls, *specs):
        """Writes profiles.json with (kind, name, color[, start folder]) profiles and creates
        their folders; only before Velmora starts, or followed by a reload of the list."""
        env = cls.env
        profiles = env.profiles()
        made = []
        for kind, name, color, *start in specs:
            pid = str(uuid.uuid4())
            data_dir = os.path.join(env.app_root, "Profiles", kind, pid)
            os.makedirs(data_dir)
            p = {"id": pid, "appKind": kind, "name": name, "color": color, "dataDir": data_dir,
                 "generatedAppPath": None,
                 "createdAt": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
                 "lastLaunchedAt": None}
            if start:
                p["startFolder"] = start[0]
            profiles.append(p)
            made.append(p)
        os.makedirs(env.app_root, exist_ok=True)
        with open(env.profiles_json, "w", encoding="utf-8") as f:
            json.dump(profiles, f, indent=2)
        return made

    def profile_named(self, name, kind=None):
        for p in self.env.profiles():
            if p["name"] == name and (kind is None or p["appKind"] == kind):
                return p
        self.fail(f"profiles.json has no profile named {name!r}: {self.env.profiles()!r}")

    @staticmethod
    def write_tree(root, files):
        """Creates files (relative path -> bytes or size) under root."""
        for rel, content in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            data = content if isinstance(content, bytes) else b"\0" * content
            with open(path, "wb") as f:
                f.write(data)

    @staticmethod
    def listing(root):
        """Relative paths of every file and folder under root."""
        out = set()
        for dirpath, dirnames, filenames in os.walk(root):
            for n in dirnames + filenames:
                out.add(os.path.relpath(os.path.join(dirpath, n), root))
        return out

    # ---- processes of the stand-in applications -------------------------------------------
    def app_processes(self, data_dir=None, app="claude"):
        """pids of running desktop stand-ins of `app` (optionally for one data directory)."""
        link = os.path.join(self.env.root, "install", "opt", app, app)

        def mine(argv):
            if argv[0] != link:
                return False
            return data_dir is None or f"--user-data-dir={data_dir}" in argv or "--aux" in argv
        return procs.find_processes(mine)

    def main_app_process(self, data_dir, app="claude"):
        link = os.path.join(self.env.root, "install", "opt", app, app)
        found = procs.find_processes(lambda argv: argv[0] == link and f"--user-data-dir={data_dir}" in argv)
        return found[0] if found else None
