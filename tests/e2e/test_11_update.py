"""Updating from a loopback server: a signed newer release is offered with its notes; a
tampered package is refused and changes nothing; the genuine one is installed and run."""

import hashlib
import json
import os
import shutil
import unittest

from harness import procs
from harness.case import Scenario, step
from harness.update_server import SigningKey, UpdateServer, platform_key

NOTES = "Faster launches.\nThe tray menu lists recent profiles."
DIALOG = "Update available · v1.2.0"
SETTINGS = {"css": "[role=dialog][aria-label=Settings]"}


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Update(Scenario):
    NAME = "11-update"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        env = cls.env
        # The program runs from a folder of its own, which the updater may replace it in.
        cls.app_dir = os.path.join(env.root, "install", "velmora")
        os.makedirs(cls.app_dir)
        cls.program = os.path.join(cls.app_dir, "velmora")
        shutil.copy2(env.velmora_bin, cls.program)
        cls.original = digest(cls.program)

        # The new release: an ELF program that is recognisably not Velmora (the helper app).
        cls.package = os.path.join(env.root, "velmora-1.2.0")
        shutil.copy(env.fake_app, cls.package)
        with open(cls.package, "rb") as f:
            cls.package_bytes = f.read()
        key = SigningKey(env.root)
        signature = key.sign(cls.package, f"velmora 1.2.0 {platform_key()}")
        tampered = bytearray(cls.package_bytes)
        tampered[len(tampered) // 2] ^= 0xFF
        cls.tampered_bytes = bytes(tampered)

        cls.server = UpdateServer()
        record = {"version": "1.2.0", "notes": NOTES, "pub_date": "2025-02-01T10:00:00Z",
                  "platforms": {platform_key(): {"url": cls.server.url("/velmora-1.2.0"), "signature": signature}}}
        cls.server.routes["/latest.json"] = json.dumps(record).encode()
        cls.server.routes["/velmora-1.2.0"] = cls.tampered_bytes
        env.update_endpoint = cls.server.url("/latest.json")
        env.update_pubkey = key.pubkey_b64

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.server.close()

    @step
    def test_1_check_offers_the_release_with_its_notes(self):
        page = self.start(binary=self.program)
        page.click("Settings", css=".toolbar")
        page.click("Check for updates", **SETTINGS)
        page.wait_dialog(DIALOG)
        notes = page.js("return scopeOf({dialog: arguments[0]}).querySelector('[aria-label=\"release notes\"]').textContent;", DIALOG)
        self.assertEqual(notes, NOTES)
        self.assertIn("/latest.json", self.server.requests)
        status = page.js("return norm(document.querySelector('[data-testid=update-status]')?.textContent);")
        self.assertEqual(status, "Update available · v1.2.0")

    @step
    def test_2_tampered_package_is_refused(self):
        page = self.page
        pid = page.velmora.pid()
        page.click("Download and install", dialog=DIALOG)
        # The page words the refusal itself (the back-end's English stays in the reply's text).
        page.wait_toast("The downloaded update does not match its signature; it may have been altered. Nothing was installed.",
                        tone="error", timeout=20)
        self.assertIn("/velmora-1.2.0", self.server.requests)
        # Nothing changed: same program, same pid, nothing left beside it; the user may retry.
        self.assertEqual(digest(self.program), self.original)
        self.assertEqual(os.listdir(self.app_dir), ["velmora"])
        self.assertEqual(page.velmora.pid(), pid)
        self.assertTrue(procs.alive(pid))
        self.assertIn(DIALOG, page.dialog_labels())
        self.assertTrue(page.button("Download and install", dialog=DIALOG).enabled)

    @step
    def test_3_genuine_package_is_installed_and_run(self):
        page = self.page
        pid = page.velmora.pid()
        self.server.routes["/velmora-1.2.0"] = self.package_bytes
        page.click("Download and install", dialog=DIALOG)
        page.wait(lambda: digest(self.program) == hashlib.sha256(self.package_bytes).hexdigest(), timeout=20,
                  message="the new program in place")
        self.assertEqual(os.stat(self.program).st_mode & 0o777, 0o755)
        self.assertEqual(os.listdir(self.app_dir), ["velmora"])
        # The restart re-executes the program: the same process, now running the installed
        # file (a process still running the replaced file shows it as "(deleted)").
        seen = {}

        def runs_new_file():
            seen["exe"] = os.readlink(f"/proc/{pid}/exe")
            seen["argv"] = procs.cmdline(pid)
            return seen["exe"] == self.program and seen["argv"] != [self.program]
        try:
            page.wait(runs_new_file, timeout=10, message="the restart")
        except TimeoutError:
            self.fail(f"after the restart the process runs {seen.get('exe')!r} with {seen.get('argv')!r}, "
                      f"not the installed {self.program!r}")
        type(self).page = None  # the session ended with the old program
        procs.kill_tree([pid])


if __name__ == "__main__":
    unittest.main()
