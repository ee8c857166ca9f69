"""The accessibility audit of one language: axe-core inside the real page on the main screen
and in every dialog a user meets (the tour, New, Edit with its login backups, the questions
of Clear Login and Delete, Settings, Diagnostics, History), in the light and the dark theme.
Screens of the main list, the questions and History are written for people to look at."""

import os

from . import axe
from .case import Scenario

ESCAPE = "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"

# The buttons that open each dialog, by what they are in the page's markup.
OPENERS = {
    "settings": "document.querySelector('.brand-gear').click();",
    "diagnostics": "document.querySelector('.tools button').click();",
    "history": "[...document.querySelectorAll('.tools button')].pop().click();",
    "new": "document.querySelector('.add-btn').click();",
    "edit": "scopeOf({row: 'Work'}).querySelector('.row-main').click();",
    "clear-login": "scopeOf({row: 'Work'}).querySelector('[data-action=reset]').click();",
    "delete": "[...scopeOf({row: 'Personal'}).querySelectorAll('.row-actions button')].pop().click();",
}


class Audit(Scenario):
    LANGUAGE = "en"
    SHOTS = True  # screens of the main list, the questions and History

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work, _ = cls.seed_profiles(("claude", "Work", "blue"), ("claude", "Personal", "orange"))
        cls.write_tree(cls.work["dataDir"], {"Cookies": 2048, "Cache/data_0": 300 * 1024})
        backups = os.path.join(cls.env.app_root, "Profile Backups", "claude")
        cls.write_tree(os.path.join(backups, f"{cls.work['id']}-20250307-094105"), {"Cookies": 4096})

    def dialogs(self):
        return self.page.js("return dialogs().length;")

    def check(self, where):
        # Gathered over the whole walk, so that one run names every fault.
        self.found += [f"[{where}] {v}" for v in axe.violations(self.page)]

    def wait_dialog_count(self, n, what):
        self.page.wait(lambda: self.dialogs() == n, message=what)
        self.page.sleep(0.35)  # the dialog's short rise and fade, whose colours are in between

    def close(self, remaining=0):
        self.page.js(ESCAPE)
        self.wait_dialog_count(remaining, "the dialog to close")

    def audit(self, theme, first_run=False):
        lang = self.LANGUAGE
        tag = f"{lang}-{theme}"
        self.found = []
        if first_run:
            # The tour comes on a first start with no profiles yet.
            os.rename(self.env.profiles_json, self.env.profiles_json + ".aside")
            try:
                self.env.seed_preferences(language=lang, theme=theme, firstRunCompleted=False)
                self.restart(language=lang)
                self.wait_dialog_count(1, "the tour")
                self.check(f"{tag} tour")
                self.close()
            finally:
                os.rename(self.env.profiles_json + ".aside", self.env.profiles_json)
        self.env.seed_preferences(language=lang, theme=theme)
        page = self.restart(language=lang)
        try:  # the window of the shots people look at: 1080x720
            page.s.cmd("POST", "/window/rect", {"width": 1080, "height": 720})
        except Exception as e:  # a window manager may refuse; the audit still runs
            print(f"[e2e] resize failed: {e}")
        page.wait(lambda: page.js("return document.documentElement.dataset.theme;") == theme, message=f"theme {theme}")
        page.row("Work")
        self.check(f"{tag} main screen")
        self.shot(f"{tag}-main")

        # A launch and a stop, so that History has entries (and the row shows Running).
        page.js("scopeOf({row: 'Work'}).querySelector('[data-action=primary]').click();")
        page.wait(lambda: page.js("return !!scopeOf({row: 'Work'}).querySelector('[data-action=restart]');"), timeout=15, message="Work running")
        self.check(f"{tag} main screen, a profile running")
        page.js("scopeOf({row: 'Work'}).querySelector('[data-action=primary]').click();")
        page.wait(lambda: not page.js("return !!scopeOf({row: 'Work'}).querySelector('[data-action=restart]');"), timeout=15, message="Work stopped")

        for name in ("settings", "diagnostics", "history", "new", "edit", "clear-login", "delete"):
            page.js(OPENERS[name])
            self.wait_dialog_count(1, f"the {name} dialog")
            if name == "diagnostics":
                page.wait(lambda: page.js("return !!document.querySelector('[role=dialog] .diag-list');"), message="the report")
            if name == "history":
                page.wait(lambda: page.js("return document.querySelectorAll('[role=dialog] .history-item').length;") >= 2, message="entries")
            if name == "edit":
                page.wait(lambda: page.js("return document.querySelectorAll('[role=dialog] .backup-item').length;") == 1, message="the backup")
            self.check(f"{tag} {name}")
            if self.SHOTS and name in ("history", "clear-login", "delete"):
                self.shot(f"{tag}-{name}")
            if name == "edit":
                # The question asked over the edit dialog: delete a login backup.
                page.js("document.querySelector('[role=dialog] .backup-item button:last-child').click();")
                self.wait_dialog_count(2, "the backup question")
                self.check(f"{tag} edit, the backup question")
                self.close(remaining=1)
            self.close()
        self.assertEqual(self.found, [], "axe found:\n" + "\n".join(self.found))
