#!/usr/bin/python3
"""A Bluetooth daemon of few words for the tests, on the system bus that DBUS_SYSTEM_BUS_ADDRESS
names: it takes the name org.bluez over from the daemon that owns it and knows one adapter, hci0
(address 00:1B:DC:0F:4E:27), of which it tells only when GetManagedObjects asks, never in a
signal. A test stops it (SIGSTOP) to play a daemon that is slow to answer.
"""

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

OBJECT_MANAGER = "org.freedesktop.DBus.ObjectManager"


class Root(dbus.service.Object):
    @dbus.service.method(OBJECT_MANAGER, in_signature="", out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        adapter = {
            "Address": dbus.String("00:1B:DC:0F:4E:27", variant_level=1),
            "Alias": dbus.String("Langsam", variant_level=1),
            "Powered": dbus.Boolean(True, variant_level=1),
        }
        return {dbus.ObjectPath("/org/bluez/hci0"): {"org.bluez.Adapter1": adapter}}


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    root = Root(bus, "/")
    name = dbus.service.BusName("org.bluez", bus, allow_replacement=True, replace_existing=True,
                                do_not_queue=True)
    GLib.MainLoop().run()
    del root, name


if __name__ == "__main__":
    main()
