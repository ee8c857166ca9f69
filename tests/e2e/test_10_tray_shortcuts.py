"""Outside the page: the tray menu over D-Bus, the global shortcut Shift+Super+L typed on the
X server, and closing the window to the tray."""

import unittest

from harness import desktop, procs
from harness.case import Scenario, step


class TrayAndShortcuts(Scenario):
    NAME = "10-tray-shortcuts"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.alpha, cls.bravo, cls.shell = cls.seed_profiles(
            ("claude", "Alpha", "orange"), ("codex", "Bravo", "blue"), ("claude-cli", "Shell", "green"))

    def tray(self):
        return desktop.TrayMenu(self.env, self.page.velmora.pid()).locate()

    @step
    def test_1_tray_menu_lists_recent_profiles(self):
        page = self.start()
        tray = self.tray()
        top = [label for label, _ in tray.entries()]
        self.assertEqual(top, ["Show Velmora", "---", "Recently used", "---", "Check for updates", "---", "Quit Velmora"])
        recent = [label for label, _ in tray.entries(tray.find("Recently used"))]
        # Never launched: store order.
        self.assertEqual(recent, ["Claude · Alpha", "Codex · Bravo", "Claude CLI · Shell"])
        page.row("Alpha")

    @step
    def test_2_recent_item_launches_that_profile(self):
        page = self.page
        tray = self.tray()
        tray.click("Recently used", "Codex · Bravo")
        # The page launches it (the tray only sends the event), even though another kind is shown.
        page.wait_toast("Launched · Bravo · menu entry", tone="success", timeout=10)
        pid = page.wait(lambda: self.main_app_process(self.bravo["dataDir"], app="codex"), message="the Codex stand-in")
        self.assertEqual(procs.cmdline(pid)[-1], f"--user-data-dir={self.bravo['dataDir']}")
        self.assertEqual(self.env.preferences()["lastLaunchedProfileId"], self.bravo["id"])
        # The menu is rebuilt after the launch: Bravo comes first.
        page.wait(lambda: [l for l, _ in tray.entries(tray.find("Recently used"))][0] == "Codex · Bravo",
                  message="Bravo first in the recent list")

    @step
    def test_3_close_hides_and_show_brings_back(self):
        page = self.page
        pid = page.velmora.pid()
        window = desktop.main_window(self.env, pid)
        desktop.request_window_close(self.env.display, window)
        page.wait(lambda: desktop.visible_windows(self.env, pid) == [], message="the window to hide")
        self.assertTrue(procs.alive(pid), "closing the window ended the program")
        page.wait(lambda: page.js("return document.visibilityState;") == "hidden", message="the page to know it is hidden")

        self.tray().click("Show Velmora")
        page.wait(lambda: desktop.visible_windows(self.env, pid) != [], message="the window to come back")
        page.wait(lambda: page.js("return document.visibilityState;") == "visible", message="the page to be visible")
        page.row("Alpha")

        # Shift+Super+P brings it back as well.
        desktop.request_window_close(self.env.display, desktop.main_window(self.env, pid))
        page.wait(lambda: desktop.visible_windows(self.env, pid) == [], message="the window to hide again")
        desktop.key(self.env, "shift+super+p")
        page.wait(lambda: desktop.visible_windows(self.env, pid) != [], message="Shift+Super+P to show the window")

    @step
    def test_4_shortcut_shows_the_window_and_launches_the_last_profile(self):
        page = self.page
        pid = page.velmora.pid()
        page.select_kind("Codex")
        page.click("Stop", row="Bravo")
        page.wait_toast("Stopped · 1", tone="info", timeout=10)
        self.assertEqual(self.app_processes(app="codex"), [])

        # Hidden in the tray, the shortcut brings the window back and launches Bravo again.
        desktop.request_window_close(self.env.display, desktop.main_window(self.env, pid))
        page.wait(lambda: desktop.visible_windows(self.env, pid) == [], message="the window to hide")
        desktop.key(self.env, "shift+super+l")
        page.wait(lambda: desktop.visible_windows(self.env, pid) != [], message="the shortcut to show the window")
        page.wait_toast("Launched · Bravo · menu entry", tone="success", timeout=10)
        page.wait(lambda: self.main_app_process(self.bravo["dataDir"], app="codex"), message="Bravo started by the shortcut")

    @step
    def test_5_quit_from_the_tray(self):
        page = self.page
        pid = page.velmora.pid()
        self.tray().click("Quit Velmora", ends_program=True)
        page.wait(lambda: not procs.alive(pid), timeout=10, message="Velmora to quit")
        # The started application is not Velmora's to end.
        self.assertTrue(self.main_app_process(self.bravo["dataDir"], app="codex"))
        page.velmora.quit()
        type(self).page = None


if __name__ == "__main__":
    unittest.main()
