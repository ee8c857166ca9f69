"""MCP servers in the shared setup of a Claude Code profile: the user's own servers
(`~/.claude.json`) are merged into the profile's account file, the profile's own server of
the same name is kept, and the real `claude mcp list` in the profile sees both; turning the
sharing off takes back only what was merged."""

import json

from harness import CLAUDE, RealCliCase


class SharedMcp(RealCliCase):
    def mcp_list(self, profile):
        r = self.w.ctl_raw("run", self.w.ref(profile), "--", "mcp", "list")
        return r.stdout + r.stderr

    def test_claude_servers_shared_and_own_kept(self):
        w = self.w
        (w.home / ".claude").mkdir(exist_ok=True)
        (w.home / ".claude.json").write_text(json.dumps({"hasCompletedOnboarding": True, "mcpServers": {
            "velmora-shared": {"type": "stdio", "command": "/bin/true", "args": ["shared"]},
            "velmora-both": {"type": "stdio", "command": "/bin/true", "args": ["from-default"]}}}, indent=2))
        profile = w.create_profile("claude", "Work")
        home = w.cli_home(profile)
        home.mkdir(parents=True, exist_ok=True)
        (home / ".claude.json").write_text(json.dumps({"hasCompletedOnboarding": True, "numStartups": 3, "mcpServers": {
            "velmora-own": {"type": "stdio", "command": "/bin/true", "args": ["own"]},
            "velmora-both": {"type": "stdio", "command": "/bin/true", "args": ["profile's-own"]}}}, indent=2))
        w.ctl("set_shared_setup", {"id": profile["id"], "enabled": True})
        states = {s["item"]: s for s in w.ctl("shared_setup_status", {"id": profile["id"]})}
        servers = {v["name"]: v["state"] for v in states["MCP servers"].get("servers", [])}
        with self.subTest("states"):
            self.assertEqual(servers, {"velmora-shared": "shared", "velmora-own": "own", "velmora-both": "conflict"})
        with self.subTest("claude mcp list in the profile"):
            listed = self.mcp_list(profile)
            for name in ("velmora-shared", "velmora-own", "velmora-both"):
                self.assertIn(name, listed, listed)
            r = w.ctl_raw("run", w.ref(profile), "--", "mcp", "get", "velmora-both")
            self.assertIn("profile's-own", r.stdout + r.stderr, "the profile's own server under the shared name is kept")
        with self.subTest("the rest of the account file"):
            data = json.loads((home / ".claude.json").read_text())
            self.assertEqual(data.get("numStartups", 0) >= 3, True)
        with self.subTest("off takes back only what was merged"):
            w.ctl("set_shared_setup", {"id": profile["id"], "enabled": False})
            listed = self.mcp_list(profile)
            self.assertNotIn("velmora-shared", listed, listed)
            self.assertIn("velmora-own", listed, listed)
            self.assertIn("velmora-both", listed, listed)
