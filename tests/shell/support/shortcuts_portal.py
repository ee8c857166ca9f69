#!/usr/bin/python3
"""A stand-in for the desktop's GlobalShortcuts portal, for the display tests.

    shortcuts_portal.py [--refuse]

Owns org.freedesktop.portal.Desktop on the session bus and serves
org.freedesktop.portal.GlobalShortcuts at /org/freedesktop/portal/desktop: CreateSession and
BindShortcuts answer through Request objects' Response signals, as the real portal does.
With --refuse, binding is declined (response 1), as when the user says no. Prints what it
was asked ("session PATH", "bound ID=TRIGGER,..."). The test presses a chord with
io.velmora.test.Portal.Activate(ID), which emits Activated for the last session.
"""
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/><arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="io.velmora.test.Portal">
    <method name="Activate"><arg type="s" name="shortcut_id" direction="in"/></method>
  </interface>
</node>
"""
SESSION_XML = """
<node><interface name="org.freedesktop.portal.Session"><method name="Close"/></interface></node>
"""

refuse = "--refuse" in sys.argv[1:]
state = {"session": None, "owner": None, "registrations": {}}


def say(text):
    print(text, flush=True)


def sender_part(sender):
    return sender.lstrip(":").replace(".", "_")


def respond_later(conn, sender, path, code, results):
    def emit():
        conn.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response", GLib.Variant("(ua{sv})", (code, results)))
        return False
    GLib.timeout_add(50, emit)


def on_session_call(conn, sender, path, iface, method, params, invocation):
    say("closed " + path)
    reg = state["registrations"].pop(path, None)
    if reg:
        conn.unregister_object(reg)
    if state["session"] == path:
        state["session"] = None
    invocation.return_value(None)


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "CreateSession":
        (options,) = params.unpack()
        token = options.get("handle_token", "t")
        session = "/org/freedesktop/portal/desktop/session/%s/%s" % (sender_part(sender), options.get("session_handle_token", "s"))
        request = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender_part(sender), token)
        info = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]
        state["registrations"][session] = conn.register_object(session, info, on_session_call, None, None)
        state["session"], state["owner"] = session, sender
        say("session " + session)
        invocation.return_value(GLib.Variant("(o)", (request,)))
        respond_later(conn, sender, request, 0, {"session_handle": GLib.Variant("s", session)})
    elif method == "BindShortcuts":
        session, shortcuts, _parent, options = params.unpack()
        request = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender_part(sender), options.get("handle_token", "t"))
        say("bound " + ",".join("%s=%s" % (sid, props.get("preferred_trigger", "")) for sid, props in shortcuts))
        invocation.return_value(GLib.Variant("(o)", (request,)))
        if refuse:
            respond_later(conn, sender, request, 1, {})
        else:
            given = [(sid, {"description": GLib.Variant("s", props.get("description", "")),
                            "trigger_description": GLib.Variant("s", props.get("preferred_trigger", ""))})
                     for sid, props in shortcuts]
            respond_later(conn, sender, request, 0, {"shortcuts": GLib.Variant("a(sa{sv})", given)})
    elif method == "Activate":
        (sid,) = params.unpack()
        if state["session"] is None:
            invocation.return_dbus_error("io.velmora.test.NoSession", "no session to activate")
            return
        conn.emit_signal(state["owner"], "/org/freedesktop/portal/desktop", "org.freedesktop.portal.GlobalShortcuts",
                         "Activated", GLib.Variant("(osta{sv})", (state["session"], sid, 0, {})))
        say("activated " + sid)
        invocation.return_value(None)


def on_get(conn, sender, path, iface, prop):
    return GLib.Variant("u", 1)


def on_bus(conn, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for info in node.interfaces:
        conn.register_object("/org/freedesktop/portal/desktop", info, on_call, on_get, None)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                 on_bus, lambda *a: say("ready"), lambda *a: loop.quit())
loop.run()
