"""Settings: languages (the texts follow the stored preference), themes, purging all caches,
purging automatically after a stop, and regenerating every launcher."""

import os
import unittest

from harness.case import Scenario, step

MIB = 1024 * 1024
# A text of the settings dialog in each language, and the document's language code.
LANGUAGES = [
    ("日本語", "ja", "どこからでも Velmora を呼び出します。", "保存場所 · v"),
    ("中文", "zh", "可在任意位置呼出 Velmora。", "数据存储位置 · v"),
    ("English", "en", "Invoke Velmora from anywhere.", "Storage Location · v"),
]
SETTINGS = {"css": "[role=dialog]"}


class Settings(Scenario):
    NAME = "08-settings"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.alpha, cls.bravo, cls.term = cls.seed_profiles(
            ("claude", "Alpha", "orange"), ("claude", "Bravo", "blue"), ("claude-cli", "Term", "gray"))
        cls.write_tree(cls.alpha["dataDir"], {"Cache/data_0": MIB, "Local Storage/x": 10})
        cls.write_tree(cls.bravo["dataDir"], {"Cache/data_0": MIB, "GPUCache/data_1": MIB, "Local Storage/x": 10,
                                              "Default/Cache/nested": 100})

    def settings_text(self):
        return self.page.js("const d = document.querySelector('[role=dialog]'); return d ? d.innerText : '';")

    def open_settings(self):
        page = self.page
        page.click("Settings", css=".toolbar")
        page.wait(lambda: "Invoke Velmora from anywhere." in self.settings_text(), message="the settings dialog")

    def checkbox(self, title):
        return self.page.js("""return [...document.querySelectorAll('[role=dialog] label.check-row')]
            .find((l) => norm(l.querySelector('.check-row-title')?.textContent) === arguments[0])
            ?.querySelector('input') || null;""", title)

    @step
    def test_1_languages(self):
        page = self.start()
        self.open_settings()
        for label, code, text, locations in LANGUAGES:
            page.click(label, **SETTINGS)
            page.wait(lambda: page.js("return document.documentElement.lang;") == code, message=f"the page in {code}")
            page.wait(lambda: text in self.settings_text(), message=f"the settings in {code}")
            self.assertIn(locations, self.settings_text())
            pressed = page.js("""return [...document.querySelectorAll('[role=dialog] .segmented')][0]
                .querySelector('[aria-pressed=true]').textContent;""")
            self.assertEqual(pressed, label)
            self.assertEqual(self.env.preferences()["language"], code)
        # Back in English, the rest of the page follows too.
        self.assertEqual(page.js("return norm(document.querySelector('.brand-gear').getAttribute('aria-label'));"), "Settings")

    @step
    def test_2_themes(self):
        page = self.page
        background = "return getComputedStyle(document.body).backgroundColor;"
        for label, theme, colour in (("Dark", "dark", "rgb(22, 24, 32)"), ("Light", "light", "rgb(255, 255, 255)")):
            page.click(label, **SETTINGS)
            page.wait(lambda: page.js("return document.documentElement.dataset.theme;") == theme, message=f"theme {theme}")
            page.wait(lambda: page.js(background) == colour, message=f"the {theme} background")
            self.assertEqual(self.env.preferences()["theme"], theme)
        page.click("Done", **SETTINGS)

    @step
    def test_3_purge_all_caches_skips_the_running_profile(self):
        page = self.page
        page.click("Launch", row="Alpha")
        page.wait_toast("Launched · Alpha · menu entry", tone="success")
        page.wait_row_status("Alpha", "Running", timeout=8)
        self.open_settings()
        page.click("Purge all caches", **SETTINGS)
        page.wait_toast("Purged 1 profile(s), freed 2.0 MiB · Skipped (running): Alpha", tone="success", timeout=15)
        self.assertEqual(self.listing(self.bravo["dataDir"]), {"Local Storage", "Local Storage/x", "Default", "Default/Cache",
                                                              "Default/Cache/nested"})
        self.assertTrue(os.path.exists(os.path.join(self.alpha["dataDir"], "Cache", "data_0")), "a running profile was purged")

    @step
    def test_4_auto_purge_after_stop(self):
        page = self.page
        box = self.checkbox("Auto-purge cache on stop")
        self.assertFalse(box.prop("checked"))
        box.click()
        page.wait(lambda: self.checkbox("Auto-purge cache on stop").prop("checked"), message="the box to be checked")
        self.assertTrue(self.env.preferences()["autoPurgeCacheOnStop"])
        page.click("Done", **SETTINGS)

        page.click("Stop", row="Alpha")
        page.wait_toast("Stopped · 1", tone="info", timeout=10)
        cache = os.path.join(self.alpha["dataDir"], "Cache")
        page.wait(lambda: not os.path.exists(cache), message="the automatic purge")
        self.assertTrue(os.path.exists(os.path.join(self.alpha["dataDir"], "Local Storage", "x")))

        page.click("History", css=".toolbar")
        page.wait_dialog("Operation history")
        page.wait(lambda: "auto-purged 1.0 MiB after stop" in (page.dialog_text("Operation history") or ""),
                  message="the auto-purge in the history")
        page.click("Done", dialog="Operation history")

        self.open_settings()
        page.click("Purge all caches", **SETTINGS)
        page.wait_toast("Nothing to purge", tone="info", timeout=15)

    @step
    def test_5_regenerate_all_wrappers(self):
        page = self.page
        page.click("Generate/Repair All", **SETTINGS)
        page.wait_toast("3 ✓", tone="success", timeout=15)
        expected = {
            "Alpha": os.path.join(self.env.wrappers_root, "claude", "Claude - Alpha.desktop"),
            "Bravo": os.path.join(self.env.wrappers_root, "claude", "Claude - Bravo.desktop"),
            "Term": os.path.join(self.env.wrappers_root, "claude-cli", "Claude CLI - Term.desktop"),
        }
        for name, path in expected.items():
            self.assertTrue(os.path.isfile(path), path)
            self.assertEqual(self.profile_named(name)["generatedAppPath"], path)
        page.click("Done", **SETTINGS)
        page.button("Show Menu Entry", row="Bravo")


if __name__ == "__main__":
    unittest.main()
