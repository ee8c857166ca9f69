"""First start: the page speaks the session's language, the welcome tour shows, "Skip"
completes it for good and stores that language."""

import os
import unittest

from harness.case import Scenario, step
from harness.webdriver import KEYS

# A first start takes its language from the locale: Japanese here. The tour's title in it is
# fixed text.
TOUR_TITLE_JA = "Velmora へようこそ"


class FirstStart(Scenario):
    NAME = "01-first-start"
    SEED_PREFERENCES = None  # nothing on disk: a real first start
    LANG = "ja_JP.UTF-8"

    @step
    def test_1_tour_shows_on_first_start(self):
        self.assertFalse(os.path.exists(self.env.app_root))
        page = self.start(language="ja")
        page.wait_dialog(TOUR_TITLE_JA)
        text = page.dialog_text(TOUR_TITLE_JA)
        self.assertIn(TOUR_TITLE_JA, text)
        # The focus is on Next: a first Enter (a real key press) goes on to the second step.
        page.wait(lambda: page.focused() == {"name": "次へ", "row": None}, message=f"focus on Next, not {page.focused()!r}")
        first = page.dialog_text(TOUR_TITLE_JA)
        page.s.send_keys_to_page(KEYS["ENTER"])
        page.wait(lambda: page.dialog_text(TOUR_TITLE_JA) not in (None, first), message="the tour's second step")
        # Nothing is written before the user changes something.
        self.assertFalse(os.path.exists(self.env.preferences_json))
        self.assertTrue(os.path.isdir(os.path.join(self.env.app_root, "Profiles")))
        self.assertTrue(os.path.isdir(os.path.join(self.env.app_root, "Profile Backups")))

    @step
    def test_2_skip_completes_the_tour(self):
        page = self.page
        # "Skip" is the small button beside the tour's title.
        skip = page.js("""const d = scopeOf({dialog: arguments[0]});
                          return d.querySelector('.dialog-header button');""", TOUR_TITLE_JA)
        skip.click()
        page.wait_no_dialog(TOUR_TITLE_JA)
        page.wait(lambda: os.path.exists(self.env.preferences_json) and self.env.preferences().get("firstRunCompleted") is True,
                  message="firstRunCompleted true in preferences.json")
        prefs = self.env.preferences()
        self.assertEqual(list(prefs), ["theme", "autoGenerateWrappers", "language", "firstRunCompleted",
                                       "globalShortcutsEnabled", "lastLaunchedProfileId", "autoPurgeCacheOnStop",
                                       "profileCommandsEnabled", "startAtLogin"])
        self.assertEqual(prefs["language"], "ja")
        with open(self.env.preferences_json, "rb") as f:
            raw = f.read()
        self.assertTrue(raw.startswith(b'{\n  "theme": '), raw[:40])
        self.assertFalse(raw.endswith(b"\n"), "preferences.json ends with a newline")

    @step
    def test_3_restart_shows_no_tour(self):
        page = self.restart(language="ja")
        # The tour would open as soon as the preferences and the empty list have arrived.
        page.sleep(1.5)
        self.assertEqual(page.dialog_labels(), [])
        self.assertEqual(page.rows(), [])
        self.assertTrue(self.env.preferences()["firstRunCompleted"])


if __name__ == "__main__":
    unittest.main()
