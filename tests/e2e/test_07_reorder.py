"""Reordering by dragging a row onto another, with the real pointer on the X server (the
page uses the web view's native drag and drop); profiles.json follows."""

import time
import unittest

from harness.case import Scenario, step

TAB, ARROW_DOWN, ARROW_RIGHT = "\ue004", "\ue015", "\ue014"


class Reorder(Scenario):
    NAME = "07-reorder"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.seeded = cls.seed_profiles(("claude", "Alpha", "orange"), ("codex", "Elsewhere", "blue"),
                                       ("claude", "Bravo", "green"), ("claude", "Charlie", "purple"))

    def screen_offset(self):
        """Where the page's (0, 0) is on the screen, learnt from a real pointer move."""
        page = self.page
        page.js("window.__e2eOffset = null; window.addEventListener('mousemove', (e) => "
                "{ window.__e2eOffset = [e.screenX - e.clientX, e.screenY - e.clientY]; }, {once: true});")
        for x, y in ((600, 400), (610, 405)):
            self.env.run(["xdotool", "mousemove", str(x), str(y)])
            time.sleep(0.1)
        return page.wait(lambda: page.js("return window.__e2eOffset;"), message="a pointer move on the page")

    def drag(self, source, target, attempts=3):
        """Drags like a person watching the screen: lets go once the page marks the target
        row. Under Xvfb, WebKitGTK's native drag and drop sends the page only "dragenter",
        never "dragover", when the pointer turns back against the drag's way, so every move
        goes one way. Should a drag still get no drop mark, it is released (which drops
        nothing) and made again in a freshly started program."""
        for attempt in range(1, attempts + 1):
            try:
                return self._drag_once(source, target)
            except AssertionError as e:
                if attempt == attempts:
                    raise
                print(f"[e2e] drag attempt {attempt} failed ({e}); starting Velmora again")
                rows = self.page.rows()
                self.restart()
                self.page.wait_rows(rows)

    def _drag_once(self, source, target):
        page = self.page
        page.wake_pointer()
        ox, oy = self.screen_offset()
        page.js("window.__e2eDragging = false; window.addEventListener('dragstart', () => { window.__e2eDragging = true; }, {once: true});")
        src = page.js("return scopeOf({row: arguments[0]}).querySelector('.row-grip').getBoundingClientRect().toJSON();", source)
        dst = page.js("return scopeOf({row: arguments[0]}).querySelector('.row-main').getBoundingClientRect().toJSON();", target)
        sx, sy = int(ox + src["x"] + src["width"] / 2), int(oy + src["y"] + src["height"] / 2)
        tx, ty = int(ox + dst["x"] + dst["width"] / 2), int(oy + dst["y"] + dst["height"] / 2)

        def move(x, y, pause=0.05):
            self.env.run(["xdotool", "mousemove", str(x), str(y)])
            time.sleep(pause)

        # Every move goes the drag's way (down or up), as a hand does; small steps inside
        # the rows while waiting for the page to react.
        way = 1 if ty > sy else -1

        def nudge_until(x, y, condition, what):
            deadline = time.monotonic() + 6
            i = 0
            while not condition():
                if time.monotonic() > deadline:
                    self.env.run(["xdotool", "mouseup", "1"])
                    raise AssertionError(f"dragging {source!r} onto {target!r}: {what} never happened")
                i += 1
                move(x + (i % 2) * 2, y + way * min(i, 20), 0.1)

        move(sx, sy - way * 10, 0.2)
        self.env.run(["xdotool", "mousedown", "1"])
        time.sleep(0.1)
        nudge_until(sx, sy - way * 10, lambda: page.js("return window.__e2eDragging;"), "the drag start")
        steps = 10
        for i in range(1, steps + 1):
            move(sx + (tx - sx) * i // steps, sy + (ty - way * 10 - sy) * i // steps)
        nudge_until(tx, ty - way * 10, lambda: page.js("return scopeOf({row: arguments[0]}).classList.contains('is-drop');", target),
                    "the drop-target mark")
        self.env.run(["xdotool", "mouseup", "1"])

    @step
    def test_1_drag_a_row_down(self):
        self.start().wait_rows(["Alpha", "Bravo", "Charlie"])
        self.drag("Alpha", "Charlie")
        page = self.page  # the drag may have started the program again
        page.wait_rows(["Bravo", "Charlie", "Alpha"])
        page.wait(lambda: [p["name"] for p in self.env.profiles()] == ["Bravo", "Charlie", "Alpha", "Elsewhere"],
                  message="profiles.json in the new order")

    @step
    def test_2_drag_a_row_up(self):
        self.drag("Alpha", "Bravo")
        page = self.page
        page.wait_rows(["Alpha", "Bravo", "Charlie"])
        page.wait(lambda: [p["name"] for p in self.env.profiles()] == ["Alpha", "Bravo", "Charlie", "Elsewhere"],
                  message="profiles.json in the new order")

    @step
    def test_3_order_survives_a_restart(self):
        page = self.restart()
        page.wait_rows(["Alpha", "Bravo", "Charlie"])
        page.select_kind("Codex")
        page.wait_rows(["Elsewhere"])

    @step
    def test_4_the_list_is_one_tab_stop(self):
        # Real key presses: Tab reaches the list once, arrows go between rows and through a
        # row's actions, the next Tab leaves the list.
        page = self.page
        page.select_kind("Claude Desktop")
        page.wait_rows(["Alpha", "Bravo", "Charlie"])
        tabbable = page.js("""return [...document.querySelectorAll('.profile-row button')]
            .filter((b) => b.tabIndex >= 0).map((b) => nameOf(b));""")
        self.assertEqual(tabbable, ["Edit Alpha"])
        page.js("document.querySelector('.official-row button:not([disabled])')?.focus() || document.querySelector('.add-btn').focus();")
        for _ in range(6):
            if (page.focused() or {}).get("row"):
                break
            page.s.send_keys_to_page(TAB)
        self.assertEqual(page.focused(), {"name": "Edit Alpha", "row": "Alpha"})
        page.s.send_keys_to_page(ARROW_DOWN)
        page.wait(lambda: page.focused() == {"name": "Edit Bravo", "row": "Bravo"}, message="focus on Bravo")
        page.s.send_keys_to_page(ARROW_RIGHT)
        page.wait(lambda: page.focused() == {"name": "Launch", "row": "Bravo"}, message="focus on Bravo's Launch")
        page.s.send_keys_to_page(TAB)
        page.wait(lambda: (page.focused() or {}).get("row") is None, message=f"the focus out of the list, not {page.focused()!r}")


if __name__ == "__main__":
    unittest.main()
