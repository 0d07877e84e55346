#!/usr/bin/python3
"""Steers python3-dbusmock's bluez5 template, the Bluetooth daemon of the end-to-end tests, on the
system bus that DBUS_SYSTEM_BUS_ADDRESS names. It plays what the daemon would learn from the radio:
the adapter's own address, the devices around it with their names and classes, and that they
answer a search.

    bluez_mock.py adapter NAME ALIAS ADDRESS     adds the adapter NAME ("hci0") with that alias and
                                                 address ("00:1B:DC:0F:4E:27")
    bluez_mock.py remove-adapter NAME            the adapter NAME is unplugged: its devices and then
                                                 the adapter go
    bluez_mock.py device NAME ADDRESS ALIAS CLASS
                                                 adds a device the daemon knows on adapter NAME,
                                                 with its name and Class of Device (0x5A0204)
    bluez_mock.py agent-template FILE            loads the template FILE (tests/bluez/mock_agent.py)
                                                 on top of bluez5: a daemon that asks its agent
    bluez_mock.py default-agent                  prints the object path of the agent the daemon
                                                 asks (empty without one)
    bluez_mock.py ask-pin NAME ADDRESS           the daemon asks its agent for the PIN of the
                                                 device of adapter NAME, as when that device
                                                 begins a pairing; returns at once
    bluez_mock.py answers                        prints the agent's answers, one a line
    bluez_mock.py answer-searches NAME           runs until ended: whenever a discovery of adapter
                                                 NAME starts, every device of it is heard again
                                                 (its RSSI changes), as the daemon reports a known
                                                 device that answers an inquiry; prints
                                                 "listening" once it does
"""

import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

BLUEZ = "org.bluez"
MOCK = "org.bluez.Mock"
OBJECT_MOCK = "org.freedesktop.DBus.Mock"
AGENT_MOCK = "org.bluez.AgentMock"
ADAPTER = "org.bluez.Adapter1"
DEVICE = "org.bluez.Device1"


def add_adapter(bus, name, alias, address):
    path = dbus.Interface(bus.get_object(BLUEZ, "/"), MOCK).AddAdapter(name, alias)
    dbus.Interface(bus.get_object(BLUEZ, path), OBJECT_MOCK).UpdateProperties(
        ADAPTER, {"Address": dbus.String(address)})


def remove_adapter(bus, name):
    dbus.Interface(bus.get_object(BLUEZ, "/"), MOCK).RemoveAdapterWithDevices(name)


def add_device(bus, adapter, address, alias, device_class):
    path = dbus.Interface(bus.get_object(BLUEZ, "/"), MOCK).AddDevice(adapter, address, alias)
    dbus.Interface(bus.get_object(BLUEZ, path), OBJECT_MOCK).UpdateProperties(
        DEVICE, {"Class": dbus.UInt32(int(device_class, 0))})


def agent_template(bus, template):
    dbus.Interface(bus.get_object(BLUEZ, "/"), OBJECT_MOCK).AddTemplate(
        template, dbus.Dictionary({}, signature="sv"))


def default_agent(bus):
    print(dbus.Interface(bus.get_object(BLUEZ, "/"), AGENT_MOCK).DefaultAgent()[1])


def ask_pin(bus, adapter, address):
    device = "/org/bluez/%s/dev_%s" % (adapter, address.replace(":", "_").upper())
    dbus.Interface(bus.get_object(BLUEZ, "/"), AGENT_MOCK).AskPinCode(dbus.ObjectPath(device))


def answers(bus):
    for line in dbus.Interface(bus.get_object(BLUEZ, "/"), AGENT_MOCK).Answers():
        print(line)


def answer_searches(bus, adapter):
    adapter_path = "/org/bluez/" + adapter
    heard = [0]

    def changed(interface, properties, _invalidated):
        if interface != ADAPTER or not properties.get("Discovering", False):
            return
        heard[0] += 1
        objects = dbus.Interface(bus.get_object(BLUEZ, "/"),
                                 "org.freedesktop.DBus.ObjectManager").GetManagedObjects()
        for path, interfaces in objects.items():
            if DEVICE in interfaces and path.startswith(adapter_path + "/"):
                dbus.Interface(bus.get_object(BLUEZ, path), OBJECT_MOCK).UpdateProperties(
                    DEVICE, {"RSSI": dbus.Int16(-60 - heard[0] % 20)})

    bus.add_signal_receiver(changed, "PropertiesChanged", "org.freedesktop.DBus.Properties",
                            BLUEZ, adapter_path)
    print("listening", flush=True)
    GLib.MainLoop().run()


def main(arguments):
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    commands = {
        "adapter": (3, add_adapter),
        "remove-adapter": (1, remove_adapter),
        "device": (4, add_device),
        "agent-template": (1, agent_template),
        "default-agent": (0, default_agent),
        "ask-pin": (2, ask_pin),
        "answers": (0, answers),
        "answer-searches": (1, answer_searches),
    }
    if not arguments or arguments[0] not in commands or \
            len(arguments) - 1 != commands[arguments[0]][0]:
        sys.stderr.write(__doc__)
        return 2
    commands[arguments[0]][1](bus, *arguments[1:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
