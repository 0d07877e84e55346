#!/usr/bin/python3
"""Drives the running vornik through its interface on the session bus, as a script does, and
checks what the program and the driver make of it.

    bus_check.py KOLVO_SIM ROOT DOC

The steps of a session on the built-in scenario: the device list, an install, its connection test
and its port's echo,
the active connection, questions as named errors, the PIN and authorization agent, the pairings,
an own service;
then, while an object of every kind exists, every interface of the program's objects is compared
with the member blocks of the document DOC; then the settings, the deletion of the pairing and
the uninstalls.

Every wait is a condition with a deadline (20 s of a release build, times VORNIK_TEST_SLOWDOWN).
A failure names what it waited for or what differed and ends with exit code 1.
"""
import os
import re
import select
import subprocess
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "de.vornik.Vornik1"
ROOT = "/de/vornik/Vornik1"
PREFIX = NAME + "."
PATIENCE = 20 * int(os.environ.get("VORNIK_TEST_SLOWDOWN", "1"))


class Failed(Exception):
    pass


def wait(what, condition, seconds=PATIENCE):
    """Waits until condition() is true, handling the bus's signals meanwhile."""
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failed("waited in vain for " + what)
        time.sleep(0.05)


class Bus:
    def __init__(self, connection=None):
        self.connection = connection or Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(self, path, interface, method, signature="", args=(), reply="()"):
        parameters = GLib.Variant("(" + signature + ")", tuple(args)) if signature else None
        result = self.connection.call_sync(
            NAME, path, interface, method, parameters, GLib.VariantType.new(reply),
            Gio.DBusCallFlags.NONE, PATIENCE * 1000, None)
        return result.unpack()

    def error_of(self, path, interface, method, signature="", args=()):
        """The (name, message) of the error the call ends with; fails when it succeeds."""
        try:
            self.call(path, interface, method, signature, args)
        except GLib.Error as error:
            name = Gio.DBusError.get_remote_error(error)
            return (name, error.message.removeprefix(f"GDBus.Error:{name}: "))
        raise Failed(f"{method} on {path} succeeded, an error was expected")

    def get(self, path, interface, name):
        return self.call(path, "org.freedesktop.DBus.Properties", "Get", "ss",
                         (interface, name), "(v)")[0]

    def set(self, path, interface, name, value):
        self.call(path, "org.freedesktop.DBus.Properties", "Set", "ssv",
                  (interface, name, value))

    def objects(self):
        """Path -> {interface: {property: value}} of the object manager."""
        try:
            return self.call(ROOT, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                             reply="(a{oa{sa{sv}}})")[0]
        except GLib.Error:
            return {}

    def introspect(self, path):
        xml = self.call(path, "org.freedesktop.DBus.Introspectable", "Introspect", reply="(s)")[0]
        return Gio.DBusNodeInfo.new_for_xml(xml)


def member_lines(node_info):
    """The program's interfaces of one node, each as the set of the document's member lines."""
    def args(arguments):
        return ", ".join(f"{argument.signature} {argument.name}" for argument in arguments)

    found = {}
    for interface in node_info.interfaces:
        if not interface.name.startswith(PREFIX):
            continue
        lines = set()
        for method in interface.methods:
            lines.add(f"method {method.name}({args(method.in_args)}) -> ({args(method.out_args)})")
        for signal in interface.signals:
            lines.add(f"signal {signal.name}({args(signal.args)})")
        for prop in interface.properties:
            access = "readwrite" if prop.flags & Gio.DBusPropertyInfoFlags.WRITABLE else "read"
            lines.add(f"property {prop.name} {prop.signature} {access}")
        found[interface.name] = lines
    return found


def documented(doc_path):
    """The document's interfaces: the ```dbus blocks, each 'interface NAME' and member lines."""
    text = open(doc_path, encoding="utf-8").read()
    interfaces = {}
    for block in re.findall(r"```dbus\n(.*?)```", text, re.S):
        lines = [line.strip() for line in block.splitlines() if line.strip()]
        if not lines or not lines[0].startswith("interface "):
            raise Failed("a dbus block of the document does not start with its interface")
        name = lines[0].split()[1]
        interfaces[name] = {re.sub(r"\s+", " ", line) for line in lines[1:]}
    return interfaces


def check_interface(doc_path):
    bus = Bus()
    wanted = documented(doc_path)
    seen = {}
    pending = [ROOT]
    while pending:
        path = pending.pop()
        node = bus.introspect(path)
        for name, lines in member_lines(node).items():
            if name in seen and seen[name] != lines:
                raise Failed(f"{name} differs between objects")
            seen[name] = lines
        pending += [path.rstrip("/") + "/" + child.path for child in node.nodes]
    problems = []
    for name in sorted(set(wanted) | set(seen)):
        if name not in seen:
            problems.append(f"{name}: documented, but no object of the program has it")
            continue
        if name not in wanted:
            problems.append(f"{name}: offered, but not documented")
            continue
        for line in sorted(wanted[name] - seen[name]):
            problems.append(f"{name}: documented, not offered: {line}")
        for line in sorted(seen[name] - wanted[name]):
            problems.append(f"{name}: offered, not documented: {line}")
    if problems:
        raise Failed("the interface differs from the document:\n  " + "\n  ".join(problems))
    print(f"{len(seen)} interfaces as documented")


class Session:
    T68I = "00-80-37-1F-22-5B"
    SERIAL_PORT = "00001101-0000-1000-8000-00805F9B34FB"
    DIAL_UP = "00001103-0000-1000-8000-00805F9B34FB"

    def __init__(self, sim, root, doc):
        self.sim = sim
        self.root = root
        self.doc = doc
        self.bus = Bus()
        self.signals = []
        self.bus.connection.signal_subscribe(
            NAME, PREFIX + "Manager", None, ROOT, None, Gio.DBusSignalFlags.NONE,
            lambda _c, _s, _p, _i, member, parameters: self.signals.append(
                (member, parameters.unpack())))

    def sim_state(self):
        return subprocess.run([self.sim, "--root", self.root, "ctl", "state"], check=True,
                              capture_output=True, text=True, timeout=PATIENCE).stdout

    def ctl(self, *verb):
        subprocess.run([self.sim, "--root", self.root, "ctl", *verb], check=True,
                       capture_output=True, timeout=PATIENCE)

    def expect_sim(self, line):
        wait(f"kolvo-sim to report {line!r}", lambda: line in self.sim_state())

    def device_path(self, address):
        return f"{ROOT}/device/dev_{address.replace('-', '_')}"

    def service_path(self, address, uuid):
        device = self.device_path(address)

        def find():
            for path, interfaces in self.bus.objects().items():
                service = interfaces.get(PREFIX + "Service")
                if service and service["Device"] == device and service["Uuid"] == uuid:
                    return path
            return None
        return wait(f"the service {uuid} of {address}", find)

    def signal(self, member, test=lambda args: True):
        def find():
            for index, (name, args) in enumerate(self.signals):
                if name == member and test(args):
                    return self.signals.pop(index)[1]
            return None
        return wait(f"the signal {member}", find)

    def run(self):
        self.device_list()
        port = self.install()
        self.test(port)
        handle = self.echo(port)
        self.connection(port)
        self.agent()
        self.pairing()
        own = self.own_service()
        check_interface(self.doc)
        self.settings()
        self.unpair()
        os.close(handle)
        self.uninstall(port)
        self.uninstall_own(own)

    def device_list(self):
        devices = wait("the scenario's devices with their names", lambda: {
            interfaces[PREFIX + "Device"]["Name"]: path
            for path, interfaces in self.bus.objects().items()
            if PREFIX + "Device" in interfaces and interfaces[PREFIX + "Device"]["Name"]}
            if len([1 for i in self.bus.objects().values()
                    if PREFIX + "Device" in i and i[PREFIX + "Device"]["Name"]]) >= 8 else None)
        for name in ("T68i", "Nokia 6310i", "Büro-PC Müller"):
            if name not in devices:
                raise Failed(f"the device list lacks {name}: {sorted(devices)}")
        t68i = self.bus.get(self.device_path(self.T68I), PREFIX + "Device", "Class")
        if t68i != 0x52020C:
            raise Failed(f"T68i shows the class {t68i:#x}")
        adapter = self.bus.get(f"{ROOT}/adapter", PREFIX + "Adapter", "Address")
        if not re.fullmatch(r"([0-9A-F]{2}-){5}[0-9A-F]{2}", adapter):
            raise Failed(f"the adapter shows the address {adapter!r}")

    def install(self):
        serial = self.service_path(self.T68I, self.SERIAL_PORT)
        options = {"Port": GLib.Variant("s", "COM5"), "Authentication": GLib.Variant("b", False)}
        port = self.bus.call(serial, PREFIX + "Service", "Install", "a{sv}", (options,), "(s)")[0]
        if port != "COM5":
            raise Failed(f"the install gave the port {port!r}")
        wait("the service to show its port",
             lambda: self.bus.get(serial, PREFIX + "Service", "Port") == "COM5")
        dial_up = self.service_path(self.T68I, self.DIAL_UP)
        taken = self.bus.error_of(dial_up, PREFIX + "Service", "Install", "a{sv}",
                                  ({"Port": GLib.Variant("s", "COM5")},))
        if taken != (PREFIX + "Error.Question",
                     "Die von Ihnen ausgewählte Schnittstelle ist bereits\nbelegt. "
                     "Wollen Sie den vorhandenen Eintrag überschreiben?"):
            raise Failed(f"installing on a taken port ended with {taken}")
        not_offered = self.bus.error_of(dial_up, PREFIX + "Service", "Install", "a{sv}",
                                        ({"Port": GLib.Variant("s", "COM1")},))
        if not_offered[0] != PREFIX + "Error.InvalidArgs":
            raise Failed(f"installing on a system port ended with {not_offered}")
        if self.bus.get(dial_up, PREFIX + "Service", "Port") != "":
            raise Failed("a refused install left the service installed")
        return f"{ROOT}/port/COM5"

    def test(self, port):
        connected, message = self.bus.call(port, PREFIX + "Port", "Test", reply="(bs)")
        if not connected or message != "Es wurde erfolgreich eine Verbindung aufgebaut.":
            raise Failed(f"the connection test answered {connected} {message!r}")

    def echo(self, port):
        properties = wait("the port object", lambda: self.bus.objects().get(port))
        path = properties[PREFIX + "Port"]["DevicePath"]
        if properties[PREFIX + "Port"]["Service"] != "Serial Port":
            raise Failed(f"the port shows {properties[PREFIX + 'Port']}")
        wait(f"the device {path}", lambda: os.path.exists(path))
        handle = os.open(path, os.O_RDWR | os.O_NOCTTY)
        os.write(handle, b"Vornik ohne Bildschirm\r\n")
        got = b""
        deadline = time.monotonic() + PATIENCE
        while b"Bildschirm" not in got and time.monotonic() < deadline:
            if select.select([handle], [], [], 0.2)[0]:
                got += os.read(handle, 256)
        if b"Vornik ohne Bildschirm" not in got:
            raise Failed(f"the port echoed {got!r}")
        return handle

    def connection(self, port):
        wait("the open port", lambda: self.bus.get(port, PREFIX + "Port", "Open"))
        cells = wait("the active connection of COM5", lambda: self.bus.objects().get(
            f"{ROOT}/connection/COM5", {}).get(PREFIX + "Connection", {}).get("Cells"))
        if cells.get("Port") != "COM5" or cells.get("Gerät") != "T68i":
            raise Failed(f"the connection row shows {cells}")

    def agent(self):
        manager = PREFIX + "Manager"
        self.bus.call(ROOT, manager, "RegisterAgent")
        if not self.bus.get(ROOT, manager, "AgentRegistered"):
            raise Failed("the agent is not registered")
        other = Bus(Gio.DBusConnection.new_for_address_sync(
            os.environ["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None))
        second = other.error_of(ROOT, manager, "RegisterAgent")
        if second[0] != PREFIX + "Error.AgentExists":
            raise Failed(f"a second agent was answered {second}")

        self.ctl("pin-request", self.T68I)
        request, address, name = self.signal("PinRequested", lambda a: a[1] == self.T68I)
        if name != "T68i":
            raise Failed(f"the PIN request names the device {name!r}")
        self.bus.call(ROOT, manager, "AnswerPin", "us", (request, "1234"))
        self.signal("RequestEnded", lambda a: a[0] == request)
        self.expect_sim(f"PIN for {self.T68I}: paired")
        again = self.bus.error_of(ROOT, manager, "AnswerPin", "us", (request, "1234"))
        if again[0] != PREFIX + "Error.UnknownRequest":
            raise Failed(f"answering twice ended with {again}")

        self.ctl("authorization-request", self.T68I, "7")
        request = self.signal("AuthorizationRequested", lambda a: a[1] == self.T68I)[0]
        self.bus.call(ROOT, manager, "Authorize", "ub", (request, False))
        self.signal("RequestEnded", lambda a: a[0] == request)
        self.expect_sim(f"authorization 7 for {self.T68I}: refused")

        # The registration goes with the agent's connection.
        self.bus.call(ROOT, manager, "UnregisterAgent")
        other.call(ROOT, manager, "RegisterAgent")
        wait("the other agent", lambda: self.bus.get(ROOT, manager, "AgentRegistered"))
        other.connection.close_sync(None)
        wait("the end of the agent that left",
             lambda: not self.bus.get(ROOT, manager, "AgentRegistered"))

    def own_service(self):
        options = {"Port": GLib.Variant("s", "COM7"), "Type": GLib.Variant("s", "Serial Port"),
                   "Description": GLib.Variant("s", "Messgerät")}
        port, started = self.bus.call(f"{ROOT}/adapter", PREFIX + "Adapter", "InstallOwnService",
                                      "a{sv}", (options,), "(sb)")
        if port != "COM7":
            raise Failed(f"the own service went to {port!r}")
        # The fresh root configures no application for the service type: the window's note.
        if started is not False:
            raise Failed(f"an application was said to be started on COM7: {started!r}")
        own = f"{ROOT}/ownservice/COM7"
        properties = wait("the own service object", lambda: self.bus.objects().get(own))
        path = properties[PREFIX + "OwnService"]["DevicePath"]
        wait(f"the device {path}", lambda: os.path.exists(path))
        wrong = self.bus.error_of(f"{ROOT}/adapter", PREFIX + "Adapter", "InstallOwnService",
                                  "a{sv}", ({"Type": GLib.Variant("s", "Fax")},))
        if wrong[0] != PREFIX + "Error.InvalidArgs":
            raise Failed(f"an unknown service type ended with {wrong}")
        return own

    def uninstall_own(self, own):
        self.bus.call(own, PREFIX + "OwnService", "Uninstall", "a{sv}",
                      ({"Confirm": GLib.Variant("b", True)},))
        wait("the own service to go", lambda: own not in self.bus.objects())

    def settings(self):
        settings, interface = f"{ROOT}/settings", PREFIX + "Settings"
        before = self.bus.get(settings, interface, "InquiryPause")
        wanted = 45 if before != 45 else 50
        self.bus.set(settings, interface, "InquiryPause", GLib.Variant("i", wanted))
        wait("the new pause", lambda: self.bus.get(settings, interface, "InquiryPause") == wanted)
        try:
            self.bus.set(settings, interface, "NonFoundLimit", GLib.Variant("i", -5))
            raise Failed("a negative ageing limit was taken")
        except GLib.Error as error:
            if Gio.DBusError.get_remote_error(error) != PREFIX + "Error.InvalidArgs":
                raise Failed(f"a negative ageing limit ended with {error.message}")

    def pairing_path(self):
        return f"{ROOT}/pairing/dev_{self.T68I.replace('-', '_')}"

    def pairing(self):
        self.bus.call(ROOT, PREFIX + "Manager", "ReloadPairings")
        pairing = self.pairing_path()
        wait("the pairing object", lambda: pairing in self.bus.objects())
        if self.bus.get(pairing, PREFIX + "Pairing", "Address") != self.T68I:
            raise Failed("the pairing shows another address")

    def unpair(self):
        pairing = self.pairing_path()
        self.bus.call(pairing, PREFIX + "Pairing", "Delete")
        wait("the pairing to go", lambda: pairing not in self.bus.objects())
        self.expect_sim(f"paired: {self.T68I} (deleted)")

    def uninstall(self, port):
        wait("the closed port", lambda: not self.bus.get(port, PREFIX + "Port", "Open"))
        asked = self.bus.error_of(port, PREFIX + "Port", "Uninstall", "a{sv}", ({},))
        if asked[0] != PREFIX + "Error.Question" or "deinstallieren" not in asked[1]:
            raise Failed(f"an uninstall without confirmation ended with {asked}")
        self.bus.call(port, PREFIX + "Port", "Uninstall", "a{sv}",
                      ({"Confirm": GLib.Variant("b", True)},))
        wait("the port object to go", lambda: port not in self.bus.objects())
        serial = self.service_path(self.T68I, self.SERIAL_PORT)
        wait("the service to lose its port",
             lambda: self.bus.get(serial, PREFIX + "Service", "Port") == "")


def main():
    try:
        Session(*sys.argv[1:4]).run()
    except (Failed, GLib.Error) as error:
        print(f"bus_check.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
