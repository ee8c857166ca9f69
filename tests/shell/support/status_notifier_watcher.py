#!/usr/bin/python3
"""A stand-in org.kde.StatusNotifierWatcher for the display tests, as a desktop panel runs it.

    status_notifier_watcher.py [--no-host]

Owns the watcher name on the session bus and accepts item registrations. With a host (the
default) it reports IsStatusNotifierHostRegistered true, like a panel that shows tray icons;
with --no-host it is a watcher that nothing displays. Runs until killed.
"""
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

host = "--no-host" not in sys.argv[1:]
items = []


def on_call(conn, sender, path, iface, method, params, invocation):
    global host
    if method == "RegisterStatusNotifierItem":
        service = params.unpack()[0]
        # Items may register by object path; the sender's name is then the service.
        item = sender + service if service.startswith("/") else service
        items.append(item)
        conn.emit_signal(None, path, iface, "StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
    elif method == "RegisterStatusNotifierHost":
        host = True
        conn.emit_signal(None, path, iface, "StatusNotifierHostRegistered", None)
    invocation.return_value(None)


def on_get(conn, sender, path, iface, prop):
    if prop == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if prop == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", host)
    return GLib.Variant("i", 0)


def on_bus(conn, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    conn.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                 on_bus, lambda *a: print("ready", flush=True), lambda *a: loop.quit())
loop.run()
