"""A loopback update server and a throwaway minisign key for the update flow."""

import base64
import http.server
import os
import platform
import subprocess
import threading


def platform_key():
    machine = platform.machine()
    return f"linux-{ {'amd64': 'x86_64', 'arm64': 'aarch64'}.get(machine, machine) }".replace(" ", "")


class SigningKey:
    """A minisign key pair made for one test run (no password)."""

    def __init__(self, folder):
        self.pub = os.path.join(folder, "e2e-update.pub")
        self.key = os.path.join(folder, "e2e-update.key")
        subprocess.run(["minisign", "-G", "-W", "-f", "-p", self.pub, "-s", self.key],
                       check=True, capture_output=True, stdin=subprocess.DEVNULL, timeout=30)
        with open(self.pub, "rb") as f:
            self.pubkey_b64 = base64.b64encode(f.read()).decode()

    def sign(self, path, trusted_comment):
        """The release record's signature field for a file: base64 of its .minisig text."""
        sig = path + ".minisig"
        subprocess.run(["minisign", "-S", "-s", self.key, "-m", path, "-x", sig, "-t", trusted_comment],
                       check=True, capture_output=True, stdin=subprocess.DEVNULL, timeout=30)
        with open(sig, "rb") as f:
            return base64.b64encode(f.read()).decode()


class UpdateServer:
    """Serves fixed bodies by path on 127.0.0.1; `routes` may be changed while it runs."""

    def __init__(self):
        self.routes = {}
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.requests.append(self.path)
                body = outer.routes.get(self.path)
                if body is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/json" if self.path.endswith(".json") else "application/octet-stream")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, name="update-server", daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
