"""Create with the one-time import copies the default setup into the folder that the CLI
reads (claude-home with ~/.claude.json, codex-home): the imported profile reports the same
login method as the default setup, and its user settings (an MCP server) are there."""

import json

from harness import CLAUDE, CODEX, RealCliCase, plant_claude_api_key, plant_claude_oauth


class Import(RealCliCase):
    def claude_status_default(self):
        r = self.w.cli(CLAUDE, "auth", "status", "--json")
        return json.loads(r.stdout)

    def claude_status_profile(self, profile):
        r = self.w.ctl_raw("run", self.w.ref(profile), "--", "auth", "status", "--json")
        try:
            return json.loads(r.stdout)
        except ValueError:
            self.fail(f"`claude auth status` in the profile printed no JSON: {r.stdout}{r.stderr}")

    def add_user_mcp_server(self):
        path = self.w.home / ".claude.json"
        data = json.loads(path.read_text())
        data["mcpServers"] = {"velmora-probe": {"type": "stdio", "command": "/bin/true", "args": []}}
        path.write_text(json.dumps(data, indent=2))

    def check_claude_import(self, plant, fields):
        w = self.w
        plant()
        self.add_user_mcp_server()
        default = self.claude_status_default()
        self.assertTrue(default["loggedIn"], f"the planted default login is not seen: {default}")
        imported = w.create_profile("claude", "Imported", import_default=True)
        with self.subTest("auth status"):
            status = self.claude_status_profile(imported)
            for field in fields:
                self.assertEqual(status.get(field), default.get(field), f"{field}: profile {status} vs default {default}")
            self.assertEqual(status.get("configDirectory"), str(w.cli_home(imported)))
        with self.subTest("user MCP server"):
            r = w.ctl_raw("run", w.ref(imported), "--", "mcp", "list")
            self.assertIn("velmora-probe", r.stdout, f"`claude mcp list` in the profile: {r.stdout}{r.stderr}")

    def test_claude_import_claude_ai_login(self):
        home = self.w.home
        self.check_claude_import(lambda: plant_claude_oauth(home / ".claude", home / ".claude.json", email="me@example.com"),
                                 ("loggedIn", "authMethod", "subscriptionType", "email"))

    def test_claude_import_api_key_login(self):
        home = self.w.home
        (home / ".claude").mkdir()
        self.check_claude_import(lambda: plant_claude_api_key(home / ".claude.json"), ("loggedIn", "authMethod"))

    def test_codex_import(self):
        w = self.w
        (w.home / ".codex").mkdir()
        (w.home / ".codex" / "config.toml").write_text('[mcp_servers.velmora-probe]\ncommand = "/bin/true"\n')
        w.codex_login(None)
        default = w.cli(CODEX, "login", "status")
        self.assertIn("API key configured", default.stdout + default.stderr, "the planted default login is not seen")
        imported = w.create_profile("codex", "Imported", import_default=True)
        with self.subTest("login status"):
            r = w.ctl_raw("run", w.ref(imported), "--", "login", "status")
            self.assertEqual(r.returncode, 0, f"`codex login status` in the profile: {r.stdout}{r.stderr}")
            self.assertIn("API key configured", r.stdout + r.stderr)
        with self.subTest("MCP server from config.toml"):
            r = w.ctl_raw("run", w.ref(imported), "--", "mcp", "list")
            self.assertIn("velmora-probe", r.stdout, f"`codex mcp list` in the profile: {r.stdout}{r.stderr}")
