"""axe-core in the real page, zh: the main screen and every dialog, light and dark (see
harness/audit.py)."""

import unittest

from harness.audit import Audit
from harness.case import step


class AccessibilityZh(Audit):
    NAME = "16-accessibility-zh"
    LANGUAGE = "zh"

    @step
    def test_1_light(self):
        self.audit("light", first_run=True)

    @step
    def test_2_dark(self):
        self.audit("dark")


if __name__ == "__main__":
    unittest.main()
