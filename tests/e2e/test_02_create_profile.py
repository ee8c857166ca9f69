"""Creating profiles from the page: plain, with the official app's data imported (caches
left behind), and a duplicate name refused with the back-end's message."""

import os
import re
import unittest

from harness.case import Scenario, step

NEW_DIALOG = "New Profile · Claude Desktop"
UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


class CreateProfile(Scenario):
    NAME = "02-create-profile"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The official Claude app's own folder, with what an import must and must not copy.
        cls.official = os.path.join(cls.env.config, "Claude")
        cls.write_tree(cls.official, {
            "config.json": b'{"theme":"dark"}',
            "Local Storage/leveldb/000003.log": 2048,
            "Service Worker/Database/data": 100,
            "Service Worker/CacheStorage/abc/index": 5000,
            "IndexedDB/https_claude.ai_0.indexeddb.leveldb/LOG": 10,
            "Cache/Cache_Data/data_0": 4096,
            "Code Cache/js/index": 4096,
            "GPUCache/data_1": 4096,
            "Crashpad/settings.dat": 10,
            "sentry/scope_v2.json": 10,
            "logs/main.log": 10,
            "SingletonLock": b"host-1",
            "lockfile": b"",
        })

    def open_create_dialog(self):
        page = self.page
        page.click("New", css=".toolbar")
        page.wait_dialog(NEW_DIALOG)
        name = page.input_in(NEW_DIALOG)
        self.assertEqual(name.attribute("placeholder"), "Work, Personal, Client")
        return name

    @step
    def test_1_create_plain_profile(self):
        page = self.start()
        name = self.open_create_dialog()
        create = page.button("Create", dialog=NEW_DIALOG)
        self.assertFalse(create.enabled, "Create is enabled with an empty name")
        name.send_keys("  Work  ")
        page.click("blue", dialog=NEW_DIALOG)
        page.click("Create", dialog=NEW_DIALOG)
        page.wait_toast("Created · Work", tone="success")
        page.wait_no_dialog(NEW_DIALOG)
        page.row("Work")
        self.assertEqual(page.row_status("Work"), "Stopped")

        profiles = self.env.profiles()
        self.assertEqual(len(profiles), 1)
        p = profiles[0]
        self.assertEqual(list(p), ["id", "appKind", "name", "color", "dataDir", "generatedAppPath", "createdAt", "lastLaunchedAt"])
        self.assertRegex(p["id"], UUID)
        self.assertEqual((p["appKind"], p["name"], p["color"]), ("claude", "Work", "blue"))
        self.assertEqual(p["dataDir"], os.path.join(self.env.app_root, "Profiles", "claude", p["id"]))
        self.assertIsNone(p["generatedAppPath"])
        self.assertIsNone(p["lastLaunchedAt"])
        self.assertTrue(p["createdAt"].endswith("Z"))
        self.assertEqual(os.listdir(p["dataDir"]), [], "a plain profile starts empty")
        info = page.row_info("Work")
        self.assertEqual(info["avatar"], "W")
        self.assertEqual(info["avatarColor"], "rgb(18, 134, 255)")
        self.assertEqual(info["sub"], p["dataDir"])

    @step
    def test_2_create_with_official_data(self):
        page = self.page
        name = self.open_create_dialog()
        name.send_keys("Imported")
        page.input_in(NEW_DIALOG, kind="checkbox").click()
        page.click("Create", dialog=NEW_DIALOG)
        page.wait_toast("Created · Imported", tone="success", timeout=20)
        page.row("Imported")
        p = self.profile_named("Imported")
        self.assertEqual(p["color"], "orange", "the dialog's default colour")
        self.assertEqual(self.listing(p["dataDir"]), {
            "config.json", "Local Storage", "Local Storage/leveldb", "Local Storage/leveldb/000003.log",
            "Service Worker", "Service Worker/Database", "Service Worker/Database/data",
            "IndexedDB", "IndexedDB/https_claude.ai_0.indexeddb.leveldb", "IndexedDB/https_claude.ai_0.indexeddb.leveldb/LOG",
        })
        with open(os.path.join(p["dataDir"], "config.json"), "rb") as f:
            self.assertEqual(f.read(), b'{"theme":"dark"}')
        # The official folder is copied, never moved.
        self.assertTrue(os.path.exists(os.path.join(self.official, "Cache", "Cache_Data", "data_0")))
        self.assertTrue(os.path.exists(os.path.join(self.official, "config.json")))
        self.assertEqual(page.rows(), ["Work", "Imported"])

    @step
    def test_3_duplicate_name_shows_the_back_end_error(self):
        page = self.page
        name = self.open_create_dialog()
        name.send_keys("work")
        page.click("Create", dialog=NEW_DIALOG)
        # The page words the back-end's failure (named by its code) in the user's language.
        page.wait_toast("A profile named 'work' already exists.", tone="error")
        # The dialog stays open with what the user typed; nothing was created.
        self.assertIn(NEW_DIALOG, page.dialog_labels())
        self.assertEqual(page.input_in(NEW_DIALOG).prop("value"), "work")
        self.assertEqual([p["name"] for p in self.env.profiles()], ["Work", "Imported"])
        self.assertEqual(len(os.listdir(os.path.join(self.env.app_root, "Profiles", "claude"))), 2)
        page.click("Cancel", css=".dialog-footer")
        page.wait_no_dialog(NEW_DIALOG)


if __name__ == "__main__":
    unittest.main()
