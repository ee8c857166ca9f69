"""The built page in Debian's Chromium, the engine family of WebView2, served the way the
Windows shell serves it: origin https://velmora.localhost, the same files and headers (the
CSP included, from the program's own asset table), and a `window.chrome.webview` that
carries the page's web messages to the real back-end and back.

The pieces: `velmora_webview_standin` (the shell core behind the Windows shell's bridge,
over standard streams: the real dispatcher and the shell's own operations), an HTTPS server
here that serves the files and relays what the view does (a document that starts loading, a
web message with the address of the page that sent it; each page load gets its own numbers,
so a reply never crosses a reload), and chromedriver driving a headless Chromium whose
resolver maps velmora.localhost to that server."""

import http.client
import http.server
import json
import os
import queue
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import time

from .webdriver import Session, wait_until

ORIGIN = "https://velmora.localhost"

# What the page gets for window.chrome.webview: postMessage goes to the relay; the relay's
# messages for this page load come back through one long poll at a time.
SHIM = r"""
(() => {
  const token = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const listeners = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(message) {
      fetch('/__bridge?page=' + token, { method: 'POST', body: JSON.stringify(message) }).catch(() => {});
    },
    addEventListener(type, listener) { if (type === 'message') listeners.push(listener); },
    removeEventListener(type, listener) { const i = listeners.indexOf(listener); if (i >= 0) listeners.splice(i, 1); },
  };
  (async () => {
    for (;;) {
      try {
        const r = await fetch('/__messages?page=' + token, { cache: 'no-store' });
        for (const text of await r.json()) { const data = JSON.parse(text); for (const l of [...listeners]) l({ data }); }
      } catch { await new Promise((done) => setTimeout(done, 200)); }
    }
  })();
})();
"""


class Relay:
    """One back-end for every page load; numbers are rewritten so each load sees its own."""

    def __init__(self, standin, env, log):
        self.proc = subprocess.Popen([standin, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log,
                                     env=env, text=True, bufsize=1)
        self.lock = threading.Lock()
        self.write_lock = threading.Lock()  # one line at a time from the server's threads
        self.next_id = 1
        self.routes = {}        # relay id -> (page, page's id)
        self.queues = {}        # page -> queue of message texts
        self.current = None     # the page load that gets events
        self.platform = None    # what get_shell_state says the shell runs on, when set
        self.requests = []      # (page, cmd) as they came, for the tests
        threading.Thread(target=self._read, daemon=True).start()

    def queue_of(self, page):
        with self.lock:
            return self.queues.setdefault(page, queue.Queue())

    def _write(self, line):
        with self.write_lock:
            self.proc.stdin.write(json.dumps(line) + "\n")
            self.proc.stdin.flush()

    def navigation(self, uri):
        """The view starts loading a document (WebView2's NavigationStarting)."""
        self._write({"navigation": uri})

    def send(self, page, message, source):
        with self.lock:
            self.current = page
            self.queues.setdefault(page, queue.Queue())
            rid = self.next_id
            self.next_id += 1
            self.routes[rid] = (page, message.get("id"), message.get("cmd"))
            self.requests.append((page, message.get("cmd")))
        # WebView2 hands the shell the message's JSON text and the address of its page.
        self._write({"source": source, "message": json.dumps(dict(message, id=rid))})

    def _read(self):
        for line in self.proc.stdout:
            data = json.loads(line)
            with self.lock:
                if "id" in data:
                    page, page_id, cmd = self.routes.pop(data["id"], (None, None, None))
                    if page is None:
                        continue
                    data["id"] = page_id
                    # The page's Windows texts: the same back-end, said to run on Windows.
                    ok = data.get("reply", {}).get("ok")
                    if self.platform and cmd == "get_shell_state" and isinstance(ok, dict):
                        ok["platform"] = self.platform
                    target = self.queues.get(page)
                else:
                    target = self.queues.get(self.current)
            if target is not None:
                target.put(json.dumps(data))

    def close(self):
        try:
            self.proc.stdin.close()
            self.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()


def _server(root, headers, relay):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _page(self):
            return self.path.split("page=", 1)[1] if "page=" in self.path else "?"

        def _send(self, status, body, header_list):
            self.send_response(status)
            for name, value in header_list:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            if self.path.startswith("/__messages"):
                q = relay.queue_of(self._page())
                out = []
                try:
                    out.append(q.get(timeout=20))
                    while True:
                        out.append(q.get_nowait())
                except queue.Empty:
                    pass
                return self._send(200, json.dumps(out).encode(), [("Content-Type", "application/json")])
            path = self.path.split("?", 1)[0]
            if path == "/":
                path = "/index.html"
            if path == "/index.html":
                relay.navigation(ORIGIN + self.path)
            file = os.path.join(root, path.lstrip("/"))
            if path in headers and os.path.isfile(file):
                with open(file, "rb") as f:
                    return self._send(200, f.read(), headers[path])
            return self._send(404, b"not found", headers["404"])

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if self.path.startswith("/__bridge"):
                relay.send(self._page(), json.loads(body), self.headers.get("Referer", ""))
                return self._send(204, b"", [])
            return self._send(404, b"not found", headers["404"])

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    return server


class ChromiumPage:
    def __init__(self, env_vars, out_dir, language="en", size=(1080, 720)):
        self.work = tempfile.mkdtemp(prefix="velmora-chromium-")
        self.log = open(os.path.join(out_dir, "chromium.log"), "w")
        standin = os.environ["VELMORA_WEBVIEW_STANDIN"]
        assets = os.path.join(self.work, "assets")
        subprocess.run([standin, "assets", assets], check=True, env=env_vars)
        with open(os.path.join(assets, "headers.json")) as f:
            self.headers = {k: [tuple(h) for h in v] for k, v in json.load(f).items()}
        cert, key = os.path.join(self.work, "cert.pem"), os.path.join(self.work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=velmora.localhost",
                        "-addext", "subjectAltName=DNS:velmora.localhost", "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
        self.relay = Relay(standin, env_vars, self.log)
        self.server = _server(assets, self.headers, self.relay)
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(cert, key)
        self.server.socket = tls.wrap_socket(self.server.socket, server_side=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        port = self.server.server_address[1]

        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.driver_port = s.getsockname()[1]
        self.driver = subprocess.Popen(["chromedriver", f"--port={self.driver_port}"], stdout=self.log, stderr=self.log)
        wait_until(self._driver_ready, timeout=20, message="chromedriver to listen")
        args = ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-default-browser-check",
                f"--host-rules=MAP velmora.localhost:443 127.0.0.1:{port}", "--ignore-certificate-errors",
                f"--window-size={size[0]},{size[1]}", f"--lang={language}", f"--user-data-dir={os.path.join(self.work, 'profile')}"]
        caps = {"alwaysMatch": {"browserName": "chrome", "goog:chromeOptions": {"binary": shutil.which("chromium"), "args": args,
                                                                               "prefs": {"intl.accept_languages": language}}}}
        self.s = Session(self.driver_port, caps, timeout=90)
        self.s.timeouts(script_ms=30000)
        self.s._request("POST", f"/session/{self.s.id}/goog/cdp/execute",
                        {"cmd": "Page.addScriptToEvaluateOnNewDocument", "params": {"source": SHIM}})
        self.s.cmd("POST", "/url", {"url": ORIGIN + "/index.html"})

    def _driver_ready(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.driver_port, timeout=2)
        try:
            conn.request("GET", "/status")
            return conn.getresponse().status == 200
        except OSError:
            return False
        finally:
            conn.close()

    def js(self, body, *args):
        return self.s.execute(body, *args)

    def wait(self, predicate, timeout=15, message="condition"):
        return wait_until(predicate, timeout=timeout, message=message)

    def reload(self):
        self.s.cmd("POST", "/refresh", {})

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(self.s.screenshot_png())

    def close(self):
        try:
            self.s.delete()
        except Exception:
            pass
        self.driver.terminate()
        try:
            self.driver.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.driver.kill()
        self.server.shutdown()
        self.relay.close()
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)
