#!/usr/bin/python3
"""Plays another program on the system bus (DBUS_SYSTEM_BUS_ADDRESS) that sends one forged signal
to the connection of process PID alone, as if the bus itself or the Bluetooth daemon had sent it:

    forge_signal.py PID daemon-left               NameOwnerChanged: org.bluez lost its owner
    forge_signal.py PID adapter-removed PATH      InterfacesRemoved of the adapter at PATH
    forge_signal.py PID paired PATH               PropertiesChanged of the device at PATH:
                                                  Paired is true
"""

import sys

import dbus
import dbus.lowlevel

BUS = "org.freedesktop.DBus"


def connection_of(bus, pid):
    proxy = dbus.Interface(bus.get_object(BUS, "/org/freedesktop/DBus"), BUS)
    for name in proxy.ListNames():
        if name.startswith(":") and proxy.GetConnectionUnixProcessID(name) == pid:
            return name
    raise SystemExit("no connection of process %d on the bus" % pid)


def signal(path, interface, member, signature, *arguments):
    message = dbus.lowlevel.SignalMessage(path, interface, member)
    message.append(*arguments, signature=signature)
    return message


def main(arguments):
    bus = dbus.SystemBus()
    owner = dbus.Interface(bus.get_object(BUS, "/org/freedesktop/DBus"), BUS).GetNameOwner(
        "org.bluez")
    forged = {
        "daemon-left": lambda: signal("/org/freedesktop/DBus", BUS, "NameOwnerChanged", "sss",
                                      "org.bluez", owner, ""),
        "adapter-removed": lambda path: signal("/", "org.freedesktop.DBus.ObjectManager",
                                               "InterfacesRemoved", "oas", path,
                                               ["org.bluez.Adapter1"]),
        "paired": lambda path: signal(path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                      "sa{sv}as", "org.bluez.Device1",
                                      {"Paired": dbus.Boolean(True)}, []),
    }
    if len(arguments) < 2 or arguments[1] not in forged:
        sys.stderr.write(__doc__)
        return 2
    message = forged[arguments[1]](*arguments[2:])
    message.set_destination(connection_of(bus, int(arguments[0])))
    bus.send_message(message)
    bus.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
