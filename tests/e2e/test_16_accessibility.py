"""axe-core in the real page, in one language (VELMORA_E2E_LANGUAGE; ctest runs it once
for each of zh, en and ja): the main screen and every dialog, light and dark (see
harness/audit.py)."""

import os
import unittest

from harness.audit import Audit
from harness.case import step

LANGUAGE = os.environ.get("VELMORA_E2E_LANGUAGE", "en")


class Accessibility(Audit):
    NAME = f"16-accessibility-{LANGUAGE}"
    LANGUAGE = LANGUAGE

    @step
    def test_1_light(self):
        self.audit("light", first_run=True)

    @step
    def test_2_dark(self):
        self.audit("dark")


if __name__ == "__main__":
    unittest.main()
