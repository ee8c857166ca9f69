"""Reordering by dragging a row onto another, with the real pointer on the X server (the
page uses the web view's native drag and drop); profiles.json follows."""

import time
import unittest

from harness.case import Scenario, step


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

    def drag(self, source, target):
        """Presses on the source row's grip, moves in steps onto the target row, releases."""
        page = self.page
        ox, oy = self.screen_offset()
        src = page.js("return scopeOf({row: arguments[0]}).querySelector('.row-grip').getBoundingClientRect().toJSON();", source)
        dst = page.js("return scopeOf({row: arguments[0]}).querySelector('.row-main').getBoundingClientRect().toJSON();", target)
        sx, sy = int(ox + src["x"] + src["width"] / 2), int(oy + src["y"] + src["height"] / 2)
        tx, ty = int(ox + dst["x"] + dst["width"] / 2), int(oy + dst["y"] + dst["height"] / 2)
        run = self.env.run
        run(["xdotool", "mousemove", str(sx), str(sy)])
        time.sleep(0.1)
        run(["xdotool", "mousedown", "1"])
        time.sleep(0.1)
        steps = 12
        for i in range(1, steps + 1):
            run(["xdotool", "mousemove", str(sx + (tx - sx) * i // steps), str(sy + (ty - sy) * i // steps)])
            time.sleep(0.04)
        time.sleep(0.2)
        run(["xdotool", "mouseup", "1"])

    @step
    def test_1_drag_a_row_down(self):
        page = self.start()
        page.wait_rows(["Alpha", "Bravo", "Charlie"])
        self.drag("Alpha", "Charlie")
        page.wait(lambda: page.rows() == ["Bravo", "Charlie", "Alpha"], message=f"the new order (shown: {page.rows()})")
        page.wait(lambda: [p["name"] for p in self.env.profiles()] == ["Bravo", "Charlie", "Alpha", "Elsewhere"],
                  message="profiles.json in the new order")

    @step
    def test_2_drag_a_row_up(self):
        page = self.page
        self.drag("Alpha", "Bravo")
        page.wait(lambda: page.rows() == ["Alpha", "Bravo", "Charlie"], message=f"the new order (shown: {page.rows()})")
        page.wait(lambda: [p["name"] for p in self.env.profiles()] == ["Alpha", "Bravo", "Charlie", "Elsewhere"],
                  message="profiles.json in the new order")

    @step
    def test_3_order_survives_a_restart(self):
        page = self.restart()
        page.wait_rows(["Alpha", "Bravo", "Charlie"])
        page.select_kind("Codex")
        page.wait_rows(["Elsewhere"])


if __name__ == "__main__":
    unittest.main()
