"""axe-core, the accessibility rule engine, run inside the real page (the page's own web
view, as a user gets it). The script comes from ui/node_modules (a devDependency of the page,
installed by tools/install-deps.sh)."""

import json
import os

_HERE = os.path.dirname(os.path.abspath(__file__))
AXE_JS = os.path.normpath(os.path.join(_HERE, "..", "..", "..", "ui", "node_modules", "axe-core", "axe.min.js"))


def _source():
    with open(AXE_JS, encoding="utf-8") as f:
        return f.read()


def violations(page):
    """axe's violations on the page as it is now (WCAG 2.1 A and AA and best practices), each
    as "rule: target (summary)" lines, so that a failure says what and where."""
    if not page.js("return typeof window.axe === 'object';"):
        page.s.execute(_source() + "\nreturn true;")
    result = page.s.execute_async("""
        const done = arguments[arguments.length - 1];
        window.axe.run(document, {resultTypes: ['violations'],
                                  runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice']}})
          .then((r) => done(JSON.stringify(r.violations.map((v) => ({id: v.id, help: v.help,
                nodes: v.nodes.map((n) => ({target: n.target.join(' '), summary: n.failureSummary}))})))))
          .catch((e) => done(JSON.stringify([{id: 'axe-error', help: String(e), nodes: []}])));""")
    out = []
    for v in json.loads(result):
        for n in v["nodes"] or [{"target": "", "summary": ""}]:
            out.append(f"{v['id']}: {n['target']} ({(n['summary'] or v['help']).strip()})")
    return out
