"""The screens a new user meets, at 1080×720, light and dark, in English and Chinese: the
main list, New while it imports, Edit with login backups, Settings and Diagnostics. Each
is written to build/e2e-screenshots for people to look at; the steps check that each screen
opened in the language and theme asked for."""

import os
import unittest

from harness.case import Scenario, step

ESCAPE = "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"


class Screens(Scenario):
    NAME = "14-screens"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work, _, _ = cls.seed_profiles(("claude", "Work", "blue"), ("claude", "Personal", "orange"),
                                           ("claude", "Client", "green"))
        cls.write_tree(cls.work["dataDir"], {"Cookies": 2048, "Cache/data_0": 300 * 1024})
        backups = os.path.join(cls.env.app_root, "Profile Backups", "claude")
        for stamp in ("20250307-094105", "20250301-120000"):
            cls.write_tree(os.path.join(backups, f"{cls.work['id']}-{stamp}"), {"Cookies": 4096})
        # Official data large enough that the import shows its progress for a moment.
        official = os.path.join(cls.env.config, "Claude")
        os.makedirs(official, exist_ok=True)
        with open(os.path.join(official, "large.bin"), "wb") as f:
            f.truncate(768 * 1024 * 1024)

    def dialogs(self):
        return self.page.js("return document.querySelectorAll('[role=dialog]').length;")

    def open(self, script):
        page = self.page
        page.js(script)
        page.wait(lambda: self.dialogs() == 1, message="a dialog")

    def close(self):
        self.page.js(ESCAPE)
        self.page.wait(lambda: self.dialogs() == 0, message="no dialog")

    def screens(self, lang, theme):
        page = self.restart(language=lang)
        try:
            page.s.cmd("POST", "/window/rect", {"width": 1080, "height": 720})
        except Exception as e:  # a window manager may refuse; the shots still say something
            print(f"[e2e] resize failed: {e}")
        page.wait(lambda: page.js("return document.documentElement.dataset.theme;") == theme, message=f"theme {theme}")
        page.row("Client")
        dark = page.js("return getComputedStyle(document.body).backgroundColor;")
        self.assertEqual(dark == "rgb(22, 24, 32)", theme == "dark", dark)
        tag = f"{lang}-{theme}"
        self.shot(f"{tag}-1-main")

        self.open("document.querySelector('.brand-gear').click();")
        self.shot(f"{tag}-4-settings")
        self.close()

        self.open("document.querySelector('.tools button').click();")
        page.wait(lambda: page.js("return !!document.querySelector('[role=dialog] .diag-list');"), message="the report")
        self.shot(f"{tag}-5-diagnostics")
        self.close()

        page.js("[...document.querySelectorAll('.profile-row')].find((r) => r.textContent.includes('Work')).querySelector('.row-main').click();")
        page.wait(lambda: page.js("return document.querySelectorAll('[role=dialog] .backup-item').length;") == 2,
                  message="the login backups")
        self.shot(f"{tag}-3-edit-backups")
        self.close()

        self.open("document.querySelector('.add-btn').click();")
        name = page.input_in(page.dialog_labels()[0])
        name.send_keys(f"Imported {lang} {theme}")
        page.input_in(page.dialog_labels()[0], kind="checkbox").click()
        page.js("document.querySelector('[role=dialog] button[type=submit]').click();")
        try:
            page.wait(lambda: page.js("return !!document.querySelector('.import-progress progress[value]');"),
                      timeout=10, message="the import's progress")
        except AssertionError:
            pass  # a fast disk may finish first: the shot then shows what there was
        self.shot(f"{tag}-2-new-import")
        page.wait(lambda: self.dialogs() == 0, timeout=60, message="the import to end")

    @step
    def test_1_en_light(self):
        self.env.seed_preferences(language="en", theme="light")
        self.screens("en", "light")

    @step
    def test_2_en_dark(self):
        self.env.seed_preferences(language="en", theme="dark")
        self.screens("en", "dark")

    @step
    def test_3_zh_light(self):
        self.env.seed_preferences(language="zh", theme="light")
        self.screens("zh", "light")

    @step
    def test_4_zh_dark(self):
        self.env.seed_preferences(language="zh", theme="dark")
        self.screens("zh", "dark")


if __name__ == "__main__":
    unittest.main()
