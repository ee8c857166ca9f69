"""A 200 % desktop (GDK_SCALE=2) on a 1920x1080 screen: the window fits the screen, the page
scrolls to what lies beyond it (the New button), the edit dialog of a console profile keeps
Save in view, and the screens of the main list, the questions and History in Chinese and
Japanese are written for people to look at."""

import unittest

from harness.case import Scenario, step

SCREEN_W, SCREEN_H = 1920, 1080


class Scaled(Scenario):
    NAME = "17-scaled"
    SCREEN = f"{SCREEN_W}x{SCREEN_H}"
    EXTRA_ENV = {"GDK_SCALE": "2"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.seed_profiles(("claude", "Work", "blue"), ("claude", "Personal", "orange"), ("claude-cli", "Terminal", "green"))

    def window_px(self):
        pid = self.page.velmora.pid()
        ids = self.env.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Velmora$"]).stdout.split()
        self.assertTrue(ids, "no Velmora window on the screen")
        out = self.env.run(["xdotool", "getwindowgeometry", "--shell", ids[0]]).stdout
        geo = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(geo["WIDTH"]), int(geo["HEIGHT"])

    def dialogs(self):
        return self.page.js("return dialogs().length;")

    def escape(self):
        self.page.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));")
        self.page.wait(lambda: self.dialogs() == 0, message="no dialog")

    def walk(self, lang):
        self.env.seed_preferences(language=lang)
        page = self.restart(language=lang)
        page.row("Work")
        # The window, in device pixels, fits the screen; the page scrolls below its own minimum.
        page.wait(lambda: page.js("return window.innerWidth;") > 0, message="a laid-out page")
        width, height = self.window_px()
        self.assertLessEqual(width, SCREEN_W)
        self.assertLessEqual(height, SCREEN_H)
        self.assertEqual(page.js("return window.devicePixelRatio;"), 2)
        view = page.js("return [window.innerWidth, window.innerHeight, document.documentElement.scrollWidth];")
        self.assertLessEqual(view[0] * 2, SCREEN_W)
        self.assertGreater(view[2], view[0], "the page is wider than the window but does not scroll")
        # The New button, beyond the window's right edge at first, is reached by scrolling.
        inside = page.js("""const b = document.querySelector('.add-btn'); b.scrollIntoView({block: 'nearest', inline: 'nearest'});
                            const r = b.getBoundingClientRect();
                            return r.left >= 0 && r.right <= window.innerWidth && r.top >= 0 && r.bottom <= window.innerHeight;""")
        self.assertTrue(inside, "the New button cannot be scrolled into view")
        page.js("window.scrollTo(0, 0);")
        self.shot(f"{lang}-1-main")

        page.js("scopeOf({row: 'Work'}).querySelector('[data-action=reset]').click();")
        page.confirm_state()
        self.shot(f"{lang}-2-clear-login")
        page.answer_confirm(False)
        page.js("[...scopeOf({row: 'Personal'}).querySelectorAll('.row-actions button')].pop().click();")
        page.confirm_state()
        self.shot(f"{lang}-3-delete")
        page.answer_confirm(False)

        # A launch and a stop give History entries.
        page.js("scopeOf({row: 'Work'}).querySelector('[data-action=primary]').click();")
        page.wait(lambda: page.js("return !!scopeOf({row: 'Work'}).querySelector('[data-action=restart]');"), timeout=15, message="Work running")
        page.js("scopeOf({row: 'Work'}).querySelector('[data-action=primary]').click();")
        page.wait(lambda: not page.js("return !!scopeOf({row: 'Work'}).querySelector('[data-action=restart]');"), timeout=15, message="Work stopped")
        page.js("[...document.querySelectorAll('.tools button')].pop().click();")
        page.wait(lambda: page.js("return document.querySelectorAll('[role=dialog] .history-item').length;") >= 2, message="history entries")
        self.shot(f"{lang}-4-history")
        self.escape()

        # The edit dialog of a console profile is taller than the window: Save stays in view.
        page.select_kind("Claude Code (CLI)")
        page.js("scopeOf({row: 'Terminal'}).querySelector('.row-main').click();")
        page.wait(lambda: self.dialogs() == 1, message="the edit dialog")
        page.sleep(0.4)
        save = page.js("""const b = document.querySelector('[role=dialog] .dialog-footer button[type=submit]');
                          const r = b.getBoundingClientRect();
                          return [r.top, r.bottom, window.innerHeight];""")
        self.assertGreaterEqual(save[0], 0)
        self.assertLessEqual(save[1], save[2], f"Save lies below the window: {save!r}")
        self.shot(f"{lang}-5-edit-cli")
        self.escape()
        page.select_kind("Claude Desktop")

    @step
    def test_1_chinese(self):
        self.walk("zh")

    @step
    def test_2_japanese(self):
        self.walk("ja")


if __name__ == "__main__":
    unittest.main()
