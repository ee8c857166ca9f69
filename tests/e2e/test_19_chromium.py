"""The page in a real Chromium (WebView2's engine family), served as the Windows shell serves
it and talking to the real back-end through a `chrome.webview` of the test's: the main
screen under the shell's CSP, create, edit, launch a stand-in, settings, the update dialog,
a reload that no reply crosses, and the page's Windows texts."""

import json
import os
import shutil
import types
import unittest

from harness import procs
from harness.env import Environment, output_dir
from harness.page import Page
from harness.update_server import SigningKey, UpdateServer, platform_key

HAVE_CHROMIUM = bool(shutil.which("chromium") and shutil.which("chromedriver") and os.environ.get("VELMORA_WEBVIEW_STANDIN"))


@unittest.skipUnless(HAVE_CHROMIUM, "needs Debian's chromium and chromium-driver (tools/install-deps.sh installs them)")
class PageInChromium(unittest.TestCase):
    _broken = None

    @classmethod
    def setUpClass(cls):
        from harness.chromium import ChromiumPage
        cls.env = Environment("19-chromium", "C.UTF-8")
        cls.env.seed_preferences()
        # A signed release on a loopback server, for the update dialog.
        package = os.path.join(cls.env.root, "velmora-9.0.0")
        shutil.copy(cls.env.fake_app, package)
        key = SigningKey(cls.env.root)
        cls.server = UpdateServer()
        cls.server.routes["/latest.json"] = json.dumps({
            "version": "9.0.0", "notes": "Seen in Chromium.", "pub_date": "2026-12-01T10:00:00Z",
            "platforms": {platform_key(): {"url": cls.server.url("/velmora-9.0.0"), "signature": key.sign(package, f"velmora 9.0.0 {platform_key()}")}}}).encode()
        env = cls.env.base_env()
        env.update({"VELMORA_UPDATE_ENDPOINT": cls.server.url("/latest.json"), "VELMORA_UPDATE_PUBKEY": key.pubkey_b64,
                    "VELMORA_STANDIN_FOLDER": cls.env.home})
        cls.chrome = ChromiumPage(env, output_dir("logs"))
        cls.page = Page(types.SimpleNamespace(session=cls.chrome.s, env=cls.env))
        # The page's own report of what the browser refused, from before its first script.
        cls.page.js("return true;")

    @classmethod
    def tearDownClass(cls):
        try:
            cls.chrome.close()
            cls.server.close()
        finally:
            cls.env.close()

    def setUp(self):
        if type(self)._broken:
            self.skipTest(f"an earlier step failed: {type(self)._broken}")

    def run(self, result=None):
        outcome = super().run(result)
        if result is not None and (result.failures or result.errors) and not type(self)._broken:
            type(self)._broken = self._testMethodName
        try:
            self.chrome.screenshot(os.path.join(output_dir("shots"), f"19-chromium-{self._testMethodName}.png"))
        except Exception:
            pass
        return outcome

    def test_1_main_screen_under_the_shells_policy(self):
        page = self.page
        page.wait_ready("en", timeout=40)
        self.assertEqual(page.js("return location.origin;"), "https://velmora.localhost")
        self.assertTrue(page.js("return window.isSecureContext;"))
        self.assertIn("script-src 'self'", dict(self.chrome.headers["/index.html"])["Content-Security-Policy"])
        # Every request went through chrome.webview, none through WebKit's handler.
        self.assertIn("get_shell_state", [cmd for _, cmd in self.chrome.relay.requests])
        self.assertFalse(page.js("return !!(window.webkit && window.webkit.messageHandlers);"))

    def test_2_create_and_edit(self):
        page = self.page
        page.click("New", css=".toolbar")
        dialog = page.wait(lambda: next((d for d in page.dialog_labels() if d.startswith("New Profile")), None), message="the create dialog")
        page.input_in(dialog).send_keys("Work")
        page.click("Create", dialog=dialog)
        page.wait_toast(startswith="Created · Work", tone="success")
        page.wait_no_dialog(dialog)
        page.row("Work")
        page.js("scopeOf({row: arguments[0]}).querySelector('.row-main').click();", "Work")
        edit = page.wait(lambda: next((d for d in page.dialog_labels() if d.startswith("Edit")), None), message="the edit dialog")
        page.type_text(page.input_in(edit), "Client")
        page.click("Save", dialog=edit)
        page.wait_no_dialog(edit)
        page.wait_rows(["Client"])
        self.assertEqual([p["name"] for p in self.env.profiles()], ["Client"])

    def test_3_launch_a_stand_in(self):
        page = self.page
        page.click("Launch", row="Client")
        page.wait_toast(startswith="Launched · Client", tone="success", timeout=15)
        data_dir = self.env.profiles()[0]["dataDir"]
        link = os.path.join(self.env.root, "install", "opt", "claude", "claude")
        pid = page.wait(lambda: next(iter(procs.find_processes(lambda argv: argv[0] == link and f"--user-data-dir={data_dir}" in argv)), None),
                        timeout=15, message="the Claude stand-in")
        page.wait_row_status("Client", "Running", timeout=15)
        page.click("Stop", row="Client")
        page.wait(lambda: not procs.alive(pid), timeout=15, message="the stand-in to end")

    def test_4_settings_and_the_update_dialog(self):
        page = self.page
        page.click("Settings", css=".toolbar")
        page.wait(lambda: "Invoke Velmora from anywhere." in page.js("const d = document.querySelector('[role=dialog]'); return d ? d.innerText : '';"),
                  message="the settings dialog")
        # The check goes through the shell's own operation to the loopback server.
        page.click("Check for updates", css="[role=dialog][aria-label=Settings]")
        page.wait_dialog("Update available · v9.0.0", timeout=15)
        notes = page.js("return scopeOf({dialog: arguments[0]}).querySelector('[aria-label=\"release notes\"]').textContent;",
                        "Update available · v9.0.0")
        self.assertEqual(notes, "Seen in Chromium.")
        self.assertIn("/latest.json", self.server.requests)
        self.chrome.screenshot(os.path.join(output_dir("shots"), "19-chromium-update-dialog.png"))
        page.s.send_keys_to_page("\ue00c")  # Escape
        page.wait(lambda: "Update available · v9.0.0" not in page.dialog_labels(), message="the update dialog to close")

    def test_5_a_reload_is_a_new_page_no_old_reply_crosses(self):
        page = self.page
        before = len(self.chrome.relay.requests)
        self.chrome.reload()
        page.wait_ready("en", timeout=40)
        page.wait_rows(["Client"])
        pages = {p for p, _ in self.chrome.relay.requests[before:]}
        self.assertEqual(len(pages), 1, "the reloaded page numbers its requests as a page of its own")
        self.assertEqual(page.js("return document.querySelectorAll('.profile-row').length;"), 1)

    def test_6_windows_texts(self):
        page = self.page
        self.chrome.relay.platform = "windows"
        self.chrome.reload()
        page.wait_ready("en", timeout=40)
        self.assertEqual(page.js("return document.documentElement.dataset.platform;"), "windows")
        page.click("Launch", row="Client")
        toast = page.wait_toast(startswith="Launched · Client", tone="success", timeout=15)
        self.assertIn("shortcut", json.dumps(toast))
        page.wait_row_status("Client", "Running", timeout=15)
        page.click("Stop", row="Client")


if __name__ == "__main__":
    unittest.main()
