"""A small W3C WebDriver client over http.client (the standard library has no other)."""

import base64
import http.client
import json
import time


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{error}: {message} (HTTP {status})")
        self.status = status
        self.error = error
        self.message = message


ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"

# Key codes of the WebDriver key table used by the suite.
KEYS = {
    "ENTER": "\ue007",
    "ESCAPE": "\ue00c",
    "CONTROL": "\ue009",
    "SHIFT": "\ue008",
    "BACKSPACE": "\ue003",
}


class Element:
    def __init__(self, session, element_id):
        self.session = session
        self.id = element_id

    def _path(self, suffix=""):
        return f"/element/{self.id}{suffix}"

    def click(self):
        self.session.cmd("POST", self._path("/click"), {})

    def send_keys(self, text):
        self.session.cmd("POST", self._path("/value"), {"text": text})

    def clear(self):
        self.session.cmd("POST", self._path("/clear"), {})

    @property
    def text(self):
        return self.session.cmd("GET", self._path("/text"))

    @property
    def enabled(self):
        return self.session.cmd("GET", self._path("/enabled"))

    def attribute(self, name):
        return self.session.cmd("GET", self._path(f"/attribute/{name}"))

    def prop(self, name):
        return self.session.cmd("GET", self._path(f"/property/{name}"))

    def rect(self):
        return self.session.cmd("GET", self._path("/rect"))

    def find(self, css):
        return self.session._wrap(self.session.cmd("POST", self._path("/element"), {"using": "css selector", "value": css}))

    def find_all(self, css):
        raw = self.session.cmd("POST", self._path("/elements"), {"using": "css selector", "value": css})
        return [self.session._wrap(r) for r in raw]

    def to_json(self):
        return {ELEMENT_KEY: self.id}

    def __repr__(self):
        return f"<Element {self.id}>"


class Session:
    """One WebDriver session; every call goes to /session/<id>/..."""

    def __init__(self, port, capabilities, timeout=60):
        self.port = port
        self.timeout = timeout
        reply = self._request("POST", "/session", {"capabilities": capabilities})
        self.id = reply["sessionId"]
        self.capabilities = reply.get("capabilities", {})

    # ---- transport ----------------------------------------------------------------------
    def _request(self, method, path, body=None, timeout=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout or self.timeout)
        try:
            payload = None if body is None else json.dumps(body).encode()
            headers = {"Content-Type": "application/json; charset=utf-8"} if payload is not None else {}
            conn.request(method, path, body=payload, headers=headers)
            resp = conn.getresponse()
            raw = resp.read()
        finally:
            conn.close()
        try:
            data = json.loads(raw.decode() or "{}")
        except ValueError:
            raise WebDriverError(resp.status, "invalid reply", raw[:200].decode(errors="replace"))
        value = data.get("value") if isinstance(data, dict) else None
        if resp.status >= 400 or (isinstance(value, dict) and "error" in value and resp.status != 200):
            v = value if isinstance(value, dict) else {}
            raise WebDriverError(resp.status, v.get("error", "unknown error"), v.get("message", ""))
        return value

    def cmd(self, method, suffix, body=None, timeout=None):
        return self._request(method, f"/session/{self.id}{suffix}", body, timeout)

    def _wrap(self, raw):
        if isinstance(raw, dict) and ELEMENT_KEY in raw:
            return Element(self, raw[ELEMENT_KEY])
        if isinstance(raw, list):
            return [self._wrap(x) for x in raw]
        return raw

    @staticmethod
    def _unwrap(arg):
        if isinstance(arg, Element):
            return arg.to_json()
        if isinstance(arg, (list, tuple)):
            return [Session._unwrap(a) for a in arg]
        return arg

    # ---- commands -----------------------------------------------------------------------
    def delete(self):
        try:
            self._request("DELETE", f"/session/{self.id}", timeout=20)
        except (OSError, WebDriverError):
            pass

    def timeouts(self, script_ms=30000, page_load_ms=30000, implicit_ms=0):
        self.cmd("POST", "/timeouts", {"script": script_ms, "pageLoad": page_load_ms, "implicit": implicit_ms})

    def execute(self, script, *args):
        return self._wrap(self.cmd("POST", "/execute/sync", {"script": script, "args": [self._unwrap(a) for a in args]}))

    def execute_async(self, script, *args):
        return self._wrap(self.cmd("POST", "/execute/async", {"script": script, "args": [self._unwrap(a) for a in args]}))

    def find(self, css):
        return self._wrap(self.cmd("POST", "/element", {"using": "css selector", "value": css}))

    def find_all(self, css):
        return self._wrap(self.cmd("POST", "/elements", {"using": "css selector", "value": css}))

    def url(self):
        return self.cmd("GET", "/url")

    def title(self):
        return self.cmd("GET", "/title")

    def alert_text(self):
        return self.cmd("GET", "/alert/text")

    def accept_alert(self):
        self.cmd("POST", "/alert/accept", {})

    def dismiss_alert(self):
        self.cmd("POST", "/alert/dismiss", {})

    def screenshot_png(self):
        return base64.b64decode(self.cmd("GET", "/screenshot"))

    def send_keys_to_page(self, *keys):
        """Key presses as a keyboard action sequence (modifier chords included)."""
        down = [{"type": "keyDown", "value": k} for k in keys]
        up = [{"type": "keyUp", "value": k} for k in reversed(keys)]
        self.perform_actions([{"type": "key", "id": "keyboard", "actions": down + up}])

    def perform_actions(self, actions):
        self.cmd("POST", "/actions", {"actions": actions})
        self.cmd("DELETE", "/actions")

    def window_rect(self):
        return self.cmd("GET", "/window/rect")


def wait_until(predicate, timeout=10.0, interval=0.1, message="condition"):
    """Polls `predicate` until it returns a truthy value; returns that value."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except WebDriverError as e:
            if e.error in ("unexpected alert open",):
                raise
            last_error = e
        if time.monotonic() >= deadline:
            extra = f" (last error: {last_error})" if last_error else ""
            raise TimeoutError(f"timed out after {timeout:.1f}s waiting for {message}{extra}")
        time.sleep(interval)
