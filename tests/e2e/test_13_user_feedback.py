"""The page as a user meets it at the smallest window: every row action on screen, a toast
readable over a dialog, the progress of a 200 MB import, and reordering from the keyboard."""

import os
import unittest

from harness.case import Scenario, step

MIB = 1024 * 1024
NEW_DIALOG = "New Profile · Claude Desktop"
ALT = "\ue00a"
ARROW_DOWN = "\ue015"


class UserFeedback(Scenario):
    NAME = "12-user-feedback"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.seed_profiles(("claude", "Alpha", "orange"), ("claude", "Bravo", "blue"), ("claude", "Charlie", "green"))
        # The official Claude app's data: 200 MB in four files, large enough to be seen copying.
        cls.official = os.path.join(cls.env.config, "Claude")
        cls.write_tree(cls.official, {f"IndexedDB/blob_{i}.bin": 50 * MIB for i in range(4)})

    def minimum_window(self):
        page = self.page
        pid = page.velmora.pid()
        wid = self.env.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Velmora$"]).stdout.split()[0]
        self.env.run(["xdotool", "windowsize", wid, "1080", "720"])
        page.wait(lambda: page.js("return innerWidth === 1080 && innerHeight === 720;"), message="a window of 1080 x 720")

    @step
    def test_1_row_actions_at_the_minimum_window(self):
        page = self.start()
        page.wait_rows(["Alpha", "Bravo", "Charlie"])
        self.minimum_window()
        for name in ("Alpha", "Bravo", "Charlie"):
            # The actions show while the row holds the focus, as they do under the pointer.
            page.js("scopeOf({row: arguments[0]}).querySelector('.row-main').focus();", name)
            for label in ("Launch", "Clear Login", "Data Folder", "Delete"):
                box = page.js("""
                    const b = [...scopeOf({row: arguments[0]}).querySelectorAll('.row-actions button')]
                      .find((x) => nameOf(x) === arguments[1]);
                    if (!b) return null;
                    const r = b.getBoundingClientRect();
                    return {left: r.left, right: r.right, width: r.width, opacity: getComputedStyle(b.closest('.row-actions')).opacity};""",
                              name, label)
                self.assertIsNotNone(box, f"{name}: no {label} button")
                self.assertGreater(box["width"], 0, f"{name}: {label} takes no room")
                self.assertLessEqual(box["right"], 1080, f"{name}: {label} lies outside the window")
                page.wait(lambda: page.js("return getComputedStyle(scopeOf({row: arguments[0]}).querySelector('.row-actions')).opacity === '1';", name),
                          message=f"{name}'s actions to show")

    @step
    def test_2_toast_readable_over_a_dialog(self):
        page = self.page
        page.click("Settings", css=".toolbar")
        page.wait_dialog("Settings")
        # No update server answers here: the check fails with an error toast that says why.
        page.click("Check for updates", dialog="Settings")
        # The reason in the page's words (a closed port: the connection is refused), not curl's sentence.
        page.wait_toast("Update check failed: Could not reach the update server: the connection was refused or could not be made.",
                        tone="error", timeout=30)
        on_top = page.js("""
            const t = document.querySelector('.toast');
            const r = t.getBoundingClientRect();
            const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return !!hit && t.contains(hit);""")
        self.assertTrue(on_top, "the toast lies under the dialog's backdrop")
        page.s.send_keys_to_page("\ue00c")  # Escape
        page.wait_no_dialog("Settings")

    @step
    def test_3_import_progress_on_200_mb(self):
        page = self.page
        # Everything the page hears of the import, and what its progress bar showed.
        page.js("""
            window.__e2eProgress = [];
            window.__e2eBar = [];
            const pass = window.__velmoraEvent;
            window.__velmoraEvent = (m) => {
              if (m && m.event === 'profile-import-progress') window.__e2eProgress.push(m.payload);
              pass(m);
            };
            new MutationObserver(() => {
              const t = document.querySelector('[data-testid=import-progress-text]');
              if (t && !window.__e2eBar.includes(t.textContent)) window.__e2eBar.push(t.textContent);
            }).observe(document.body, {subtree: true, childList: true, characterData: true});""")
        page.click("New", css=".toolbar")
        page.wait_dialog(NEW_DIALOG)
        page.input_in(NEW_DIALOG).send_keys("Imported")
        page.js("document.querySelector('[role=dialog] input[type=checkbox]').click();")
        page.click("Create", dialog=NEW_DIALOG)
        page.wait_toast("Created · Imported", tone="success", timeout=120)
        page.wait_no_dialog(NEW_DIALOG)

        total = 200 * MIB
        progress = page.js("return window.__e2eProgress;")
        self.assertGreaterEqual(len(progress), 1)
        self.assertEqual(progress[0], {"copied": 0, "total": total})
        copied = [p["copied"] for p in progress]
        self.assertEqual(copied, sorted(copied))
        self.assertTrue(all(p["total"] == total for p in progress), progress)
        shown = page.js("return window.__e2eBar;")
        self.assertTrue(any(t.endswith(" / 200.0 MiB") for t in shown), shown)
        data_dir = self.profile_named("Imported")["dataDir"]
        self.assertEqual(os.path.getsize(os.path.join(data_dir, "IndexedDB", "blob_3.bin")), 50 * MIB)

    @step
    def test_3b_cancel_stops_the_import_and_creates_nothing(self):
        page = self.page
        # A sparse 3 GiB file: seconds of copying, so Cancel lands while the bytes flow.
        huge = os.path.join(self.official, "IndexedDB", "huge.bin")
        with open(huge, "wb") as f:
            f.truncate(3 * 1024 * MIB)
        kind_root = os.path.join(self.env.app_root, "Profiles", "claude")
        before = sorted(os.listdir(kind_root))
        try:
            page.js("window.__e2eProgress = [];")
            page.click("New", css=".toolbar")
            page.wait_dialog(NEW_DIALOG)
            page.input_in(NEW_DIALOG).send_keys("Cancelled")
            page.js("document.querySelector('[role=dialog] input[type=checkbox]').click();")
            page.click("Create", dialog=NEW_DIALOG)
            page.wait(lambda: page.js("return window.__e2eProgress.some((p) => p.copied > 0);"), message="bytes copied", timeout=60)
            page.click("Cancel", css=".dialog-footer")
            page.wait_no_dialog(NEW_DIALOG)
            page.wait_toast("Import cancelled · nothing was created", tone="success", timeout=60)
            copied = max(p["copied"] for p in page.js("return window.__e2eProgress;"))
            self.assertLess(copied, 3 * 1024 * MIB, "the copy ran to the end")
            # No profile, and the half copy is gone from the profiles folder.
            self.assertNotIn("Cancelled", [p["name"] for p in self.env.profiles()])
            page.wait(lambda: sorted(os.listdir(kind_root)) == before, message="the partial copy removed", timeout=30)
            page.wait_rows(["Alpha", "Bravo", "Charlie", "Imported"])
        finally:
            os.remove(huge)

    @step
    def test_4_keyboard_reorder(self):
        page = self.page
        page.wait_rows(["Alpha", "Bravo", "Charlie", "Imported"])
        page.js("scopeOf({row: 'Alpha'}).querySelector('.row-main').focus();")
        page.s.send_keys_to_page(ALT, ARROW_DOWN)
        page.wait_rows(["Bravo", "Alpha", "Charlie", "Imported"])
        page.wait(lambda: [p["name"] for p in self.env.profiles()] == ["Bravo", "Alpha", "Charlie", "Imported"],
                  message="profiles.json in the new order")
        self.assertEqual(page.js("return norm(document.querySelector('[data-testid=reorder-announcement]').textContent);"),
                         "Moved Alpha to position 2 of 4")
        self.assertEqual(page.js("return norm(document.activeElement.closest('.profile-row')?.querySelector('.row-name')?.textContent);"),
                         "Alpha")


if __name__ == "__main__":
    unittest.main()
