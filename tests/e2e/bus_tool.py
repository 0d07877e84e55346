#!/usr/bin/python3
"""Small steps on vornik's interface on the session bus, for the end-to-end scripts:

    bus_tool.py service ADDRESS UUID   waits for the service of the device and prints its path
    bus_tool.py call PATH INTERFACE METHOD [SIGNATURE VALUE]
                                       calls a method of de.vornik.Vornik1 (the value is a GLib
                                       variant text of the signature) and prints the reply;
                                       a named error is printed as NAME: MESSAGE, exit code 2
    bus_tool.py agent PIN              registers as the agent, prints "registered", answers every
                                       PIN request with PIN (a line "answered ADDRESS" each) and
                                       every authorization with yes, until it is ended

Every wait has a deadline (20 s of a release build, times VORNIK_TEST_SLOWDOWN).
"""
import os
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "de.vornik.Vornik1"
ROOT = "/de/vornik/Vornik1"
MANAGER = NAME + ".Manager"
PATIENCE = 20 * int(os.environ.get("VORNIK_TEST_SLOWDOWN", "1"))

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(path, interface, method, parameters=None, reply=None):
    return bus.call_sync(NAME, path, interface, method, parameters,
                         GLib.VariantType.new(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, PATIENCE * 1000, None)


def service(address, uuid):
    device = f"{ROOT}/device/dev_{address.replace('-', '_')}"
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        try:
            objects = call(ROOT, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                           reply="(a{oa{sa{sv}}})").unpack()[0]
        except GLib.Error:
            objects = {}
        for path, interfaces in objects.items():
            found = interfaces.get(NAME + ".Service")
            if found and found["Device"] == device and found["Uuid"] == uuid:
                print(path)
                return 0
        time.sleep(0.1)
    print(f"no service {uuid} of {address} on the bus", file=sys.stderr)
    return 1


def method(path, interface, name, signature=None, value=None):
    parameters = GLib.Variant.parse(GLib.VariantType.new(f"({signature})"), f"({value},)") \
        if signature else None
    try:
        result = call(path, interface, name, parameters)
    except GLib.Error as error:
        remote = Gio.DBusError.get_remote_error(error)
        print(f"{remote}: {error.message.removeprefix(f'GDBus.Error:{remote}: ')}")
        return 2
    print(result.print_(True) if result is not None else "()")
    return 0


def agent(pin):
    def on_signal(_connection, _sender, _path, _interface, member, parameters):
        request, address, _name = parameters.unpack()
        if member == "PinRequested":
            call(ROOT, MANAGER, "AnswerPin", GLib.Variant("(us)", (request, pin)))
        else:
            call(ROOT, MANAGER, "Authorize", GLib.Variant("(ub)", (request, True)))
        print(f"answered {address}", flush=True)

    for member in ("PinRequested", "AuthorizationRequested"):
        bus.signal_subscribe(NAME, MANAGER, member, ROOT, None, Gio.DBusSignalFlags.NONE,
                             on_signal)
    call(ROOT, MANAGER, "RegisterAgent")
    print("registered", flush=True)
    GLib.MainLoop().run()


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "service":
        return service(*arguments)
    if command == "call":
        return method(*arguments)
    if command == "agent":
        return agent(*arguments)
    print(f"unknown command {command}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
