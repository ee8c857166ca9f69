"""What the user sees: the page's dialogs, buttons, rows and toasts, found by role, label and
visible text (the way a person finds them), and acted on through WebDriver."""

import os
import time

from .env import output_dir
from .webdriver import KEYS, WebDriverError, wait_until

# Finds visible elements by accessible name inside a scope. A scope is the topmost open
# dialog with a given label, a profile row with a given name, or the whole page.
_LIB = r"""
const norm = (s) => (s || '').replace(/\s+/g, ' ').trim();
const visible = (el) => !!el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
const nameOf = (el) => norm(el.getAttribute('aria-label') || el.textContent);
const dialogs = () => [...document.querySelectorAll('[role=dialog]')].filter(visible);
const scopeOf = (scope) => {
  if (!scope) return document;
  if (scope.dialog !== undefined) {
    const ds = dialogs().filter((d) => norm(d.getAttribute('aria-label')) === scope.dialog);
    return ds.length ? ds[ds.length - 1] : null;
  }
  if (scope.row !== undefined) {
    return [...document.querySelectorAll('.profile-row')].find((r) => norm(r.querySelector('.row-name')?.textContent) === scope.row) || null;
  }
  if (scope.css !== undefined) return document.querySelector(scope.css);
  return document;
};
"""


class Page:
    def __init__(self, velmora):
        self.velmora = velmora
        self.s = velmora.session
        self.env = velmora.env

    # ---- plumbing -----------------------------------------------------------------------
    def js(self, body, *args):
        return self.s.execute(_LIB + body, *args)

    def wait(self, predicate, timeout=10, message="condition"):
        return wait_until(predicate, timeout=timeout, message=message)

    def wait_ready(self, language="en", timeout=30):
        """Until the page has its preferences and the installed applications' list."""
        def ready():
            return self.js("""
                const official = document.querySelector('.official-row .row-link');
                return document.documentElement.lang === arguments[0] && !!official
                  && !!document.querySelector('.official-row .badge, .official-row [class*=badge]')
                  && norm(official.textContent).startsWith('/');""", language)
        self.wait(ready, timeout=timeout, message=f"the page to load in language {language!r}")

    # ---- finding ------------------------------------------------------------------------
    def find_button(self, name, dialog=None, row=None, css=None):
        scope = {"dialog": dialog} if dialog is not None else {"row": row} if row is not None else {"css": css} if css else None
        return self.js("""
            const root = scopeOf(arguments[1]);
            if (!root) return null;
            const all = [...root.querySelectorAll('button')].filter(visible);
            return all.find((b) => nameOf(b) === arguments[0]) || null;""", name, scope)

    def button(self, name, dialog=None, row=None, css=None, timeout=10):
        return self.wait(lambda: self.find_button(name, dialog, row, css), timeout=timeout,
                         message=f"button {name!r}" + (f" in dialog {dialog!r}" if dialog else "") + (f" in row {row!r}" if row else ""))

    def click(self, name, dialog=None, row=None, css=None, timeout=10):
        """Clicks the named button once it is there and enabled (found again each time, as
        the page may redraw it meanwhile)."""
        def enabled_button():
            b = self.find_button(name, dialog, row, css)
            return b if b is not None and b.enabled else None
        where = (f" in dialog {dialog!r}" if dialog else "") + (f" in row {row!r}" if row else "")
        for attempt in (1, 2):
            el = self.wait(enabled_button, timeout=timeout, message=f"enabled button {name!r}{where}")
            try:
                el.click()
                return el
            except WebDriverError as e:
                if e.error != "stale element reference" or attempt == 2:
                    raise

    def dialog_labels(self):
        return self.js("return dialogs().map((d) => norm(d.getAttribute('aria-label')));")

    def wait_dialog(self, label, timeout=10):
        self.wait(lambda: label in self.dialog_labels(), timeout=timeout, message=f"dialog {label!r}")

    def wait_no_dialog(self, label, timeout=10):
        self.wait(lambda: label not in self.dialog_labels(), timeout=timeout, message=f"dialog {label!r} to close")

    def dialog_text(self, label):
        return self.js("""const d = scopeOf({dialog: arguments[0]}); return d ? d.innerText : null;""", label)

    def input_in(self, dialog, index=0, kind="text"):
        return self.js("""
            const d = scopeOf({dialog: arguments[0]});
            const sel = arguments[2] === 'checkbox' ? 'input[type=checkbox]' : 'input:not([type=checkbox])';
            return d ? [...d.querySelectorAll(sel)][arguments[1]] || null : null;""", dialog, index, kind)

    def type_text(self, element, text, replace=True):
        if replace:
            # Select everything and delete it, as a user would, so React sees the edits.
            element.click()
            self.s.send_keys_to_page(KEYS["CONTROL"], "a")
            element.send_keys(KEYS["BACKSPACE"])
        element.send_keys(text)

    # ---- toasts -------------------------------------------------------------------------
    def toast(self):
        return self.js("""
            const t = document.querySelector('.toast');
            return t ? {tone: t.dataset.tone || '', text: norm(t.querySelector('.toast-text')?.textContent),
                        full: norm(t.getAttribute('title'))} : null;""")

    def wait_toast(self, text=None, tone=None, timeout=10, startswith=None):
        seen = []

        def match():
            t = self.toast()
            if t and t not in seen:
                seen.append(t)
            if not t:
                return None
            if text is not None and t["text"] != text:
                return None
            if startswith is not None and not t["text"].startswith(startswith):
                return None
            if tone is not None and t["tone"] != tone:
                return None
            return t
        what = text if text is not None else startswith
        try:
            return self.wait(match, timeout=timeout, message=f"toast {what!r} ({tone or 'any tone'})")
        except TimeoutError as e:
            raise AssertionError(f"{e}; toasts seen meanwhile: {seen!r}") from None

    # ---- profile rows -------------------------------------------------------------------
    def rows(self):
        """Names of the profile rows in their shown order."""
        return self.js("return [...document.querySelectorAll('.profile-row .row-name')].map((n) => norm(n.textContent));")

    def wait_rows(self, names, timeout=10):
        try:
            self.wait(lambda: self.rows() == list(names), timeout=timeout, message=f"rows {list(names)!r}")
        except TimeoutError as e:
            raise AssertionError(f"{e}; the page shows {self.rows()!r}") from None

    def row(self, name, timeout=10):
        return self.wait(lambda: self.js("return scopeOf({row: arguments[0]});", name), timeout=timeout, message=f"row {name!r}")

    def row_status(self, name):
        return self.js("const r = scopeOf({row: arguments[0]}); return r ? norm(r.querySelector('.row-status').textContent) : null;", name)

    def wait_row_status(self, name, status, timeout=10):
        self.wait(lambda: self.row_status(name) == status, timeout=timeout, message=f"row {name!r} to show {status!r}")

    def row_info(self, name):
        return self.js("""
            const r = scopeOf({row: arguments[0]});
            if (!r) return null;
            const av = r.querySelector('.avatar');
            return {id: r.dataset.profileId, sub: norm(r.querySelector('.row-sub')?.textContent),
                    avatar: av ? norm(av.textContent) : null, avatarColor: av ? getComputedStyle(av).color : null,
                    buttons: [...r.querySelectorAll('.row-actions button')].map(nameOf)};""", name)

    def select_kind(self, display_name):
        """Presses the switch whose tooltip is the kind's display name."""
        el = self.wait(lambda: self.js("return [...document.querySelectorAll('.switcher button')].find((b) => b.title === arguments[0]) || null;",
                                       display_name), message=f"the switch {display_name!r}")
        el.click()
        self.wait(lambda: self.js("""return [...document.querySelectorAll('.switcher button')]
            .some((b) => b.title === arguments[0] && b.getAttribute('aria-pressed') === 'true');""", display_name),
            message=f"kind {display_name!r} selected")

    def focused(self):
        """The focused element: its accessible name and the profile row it is in (or None)."""
        return self.js("""
            const a = document.activeElement;
            if (!a || a === document.body) return null;
            return {name: nameOf(a), row: norm(a.closest('.profile-row')?.querySelector('.row-name')?.textContent) || null};""")

    # ---- other ----------------------------------------------------------------------------
    def wake_pointer(self):
        """Before the real pointer (xdotool) is used on the page: WebKitGTK (2.50) passes
        X pointer events to a view taken over by an automation session reliably only after
        the session has moved the pointer itself; until then often only the first event
        gets through and the rest stay queued. One move to the page's empty corner does."""
        self.s.perform_actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                 "actions": [{"type": "pointerMove", "x": 4, "y": 4}]}])
        time.sleep(0.2)

    def screenshot(self, name):
        """Saves what the X server shows: Velmora's window, or the whole screen when the
        window is hidden. WebDriver's own screenshot paints the page afresh and leaves out
        or shows stale composited layers (dialogs, the toast); the screen is the truth, but
        on a loaded machine it follows the page with a delay, so the picture is taken again
        until two in a row agree (for at most a few seconds)."""
        path = os.path.join(output_dir("shots"), f"{name}.png")
        try:
            # Let the last changes and the dialogs' short animations reach the screen.
            self.s.execute_async("""
                const done = arguments[arguments.length - 1];
                let fired = false;
                const finish = () => { if (!fired) { fired = true; done(true); } };
                requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(finish, 300)));
                setTimeout(finish, 1500);""")
        except WebDriverError:
            pass
        pid = self.velmora.pid()
        windows = self.env.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Velmora$"]).stdout.split() if pid else []
        target = windows[0] if windows else "root"
        previous = None
        deadline = time.monotonic() + 4
        while True:
            self.env.run(["import", "-window", target, path])
            with open(path, "rb") as f:
                current = f.read()
            blank = len(current) < 4096  # one colour: nothing painted yet
            if (current == previous and not blank) or time.monotonic() > deadline:
                return path
            previous = current
            time.sleep(0.5)

    # ---- the page's confirmation dialog ---------------------------------------------------
    _QUESTION = "const qs = dialogs().filter((d) => d.querySelector('[data-confirm]')); const q = qs[qs.length - 1] || null;"

    def confirm_state(self, timeout=10):
        """The open question (waits for it): its title, texts, the focused button's name and
        its buttons (name, danger style)."""
        def state():
            return self.js(self._QUESTION + """
                if (!q) return null;
                const part = (sel) => { const e = q.querySelector(sel); return e ? e.innerText.trim() : null; };
                return {title: part('.dialog-title'), detail: part('.confirm-detail'), message: part('.confirm-message'),
                        focused: q.contains(document.activeElement) ? nameOf(document.activeElement) : null,
                        buttons: [...q.querySelectorAll('[data-confirm]')].map((b) => [nameOf(b), b.classList.contains('btn-danger')])};""")
        return self.wait(state, timeout=timeout, message="a confirmation dialog")

    def confirm_prompt(self, timeout=10):
        """Text of the open question: title, what it is about and the message, a blank line apart."""
        st = self.confirm_state(timeout)
        return "\n\n".join(p for p in (st["title"], st["detail"], st["message"]) if p)

    def answer_confirm(self, yes):
        """Clicks the action (yes) or Cancel in the open question, and waits until it closes."""
        self.confirm_state()
        el = self.js(self._QUESTION + "return q.querySelector(arguments[0]);", f"[data-confirm={'accept' if yes else 'cancel'}]")
        el.click()
        self.wait(lambda: not self.js(self._QUESTION + "return !!q;"), message="the question to close")

    def sleep(self, seconds):
        time.sleep(seconds)
