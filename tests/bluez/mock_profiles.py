'''The profile side of the Bluetooth daemon, for python3-dbusmock, loaded on top of its bluez5
template (AddTemplate on "/" with this file's path).

bluez5 only records RegisterProfile and never calls a profile back. Here:
- org.bluez.ProfileManager1 on /org/bluez remembers each registration with its caller, object
  path, UUID and options, refuses a second one of the same object, and forgets those of a caller
  that leaves the bus, as the daemon does;
- Device1.ConnectProfile of every device added afterwards answers only after the registered
  profile's NewConnection has answered: it makes a socket pair, hands one end to the profile and
  keeps the other as the remote device's end until the test takes it (TakeRemoteEnd);
- the mock-only interface org.bluez.ProfileMock on "/" lets the test act as the remote side and
  as the daemon: an incoming connection to a server-role profile, the daemon asking a profile to
  disconnect, a connection that fails with a given error, the registrations to check.
'''

import socket

import dbus
import dbus.service

from dbusmock import mockobject

BLUEZ_MOCK_IFACE = 'org.bluez.Mock'
PROFILE_MOCK_IFACE = 'org.bluez.ProfileMock'
PROFILE_MANAGER_IFACE = 'org.bluez.ProfileManager1'
PROFILE_IFACE = 'org.bluez.Profile1'
DEVICE_IFACE = 'org.bluez.Device1'

# Registrations by (caller, object path): (UUID, options).
registrations = {}
# The remote ends of connections not yet taken by the test, by (device path, UUID).
remote_ends = {}
# Errors armed for the next ConnectProfile of a device: (D-Bus error name, message).
armed_failures = {}
# Bus names whose departure is watched.
watched = {}


def _find_profile(uuid, server):
    '''The profile of `uuid` that takes incoming connections (server) or makes outgoing ones;
    one registered without a role does both, as with the daemon.'''
    for (owner, path), (registered_uuid, options) in registrations.items():
        if registered_uuid.lower() != uuid.lower():
            continue
        role = str(options.get('Role', ''))
        if role == ('client' if server else 'server'):
            continue
        return owner, path
    return None


def _forget_owner(owner):
    for key in [key for key in registrations if key[0] == owner]:
        del registrations[key]


def _watch(connection, owner):
    if owner in watched:
        return

    def owner_changed(new_owner):
        if new_owner == '':
            _forget_owner(owner)
            watched.pop(owner).cancel()

    watched[owner] = connection.watch_name_owner(owner, owner_changed)


def _set_connected(device):
    if device.props[DEVICE_IFACE]['Connected']:
        return
    device.UpdateProperties(DEVICE_IFACE, {'Connected': dbus.Boolean(True)})


def _hand_over(connection, owner, profile_path, device_path, on_reply, on_error):
    '''Calls NewConnection with one end of a new socket pair; returns the other end.'''
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        connection.call_async(owner, profile_path, PROFILE_IFACE, 'NewConnection', 'oha{sv}',
                              (dbus.ObjectPath(device_path), dbus.types.UnixFd(theirs.fileno()),
                               dbus.Dictionary({}, signature='sv')),
                              on_reply, on_error)
    finally:
        theirs.close()  # the message holds its own duplicate
    return ours


def _register_profile(manager, path, uuid, options, sender=None, connection=None):
    key = (str(sender), str(path))
    if key in registrations:
        raise dbus.exceptions.DBusException('Already Exists', name='org.bluez.Error.AlreadyExists')
    registrations[key] = (str(uuid), dict(options))
    manager.log(f'RegisterProfile {sender} {path} {uuid} {dict(options)}')
    _watch(connection, str(sender))


def _unregister_profile(manager, path, sender=None):
    key = (str(sender), str(path))
    if key not in registrations:
        raise dbus.exceptions.DBusException('Does Not Exist', name='org.bluez.Error.DoesNotExist')
    del registrations[key]
    manager.log(f'UnregisterProfile {sender} {path}')


def _connect_profile(device, uuid, connection=None, ok=None, fail=None):
    device.log(f'ConnectProfile {device.path} {uuid}')
    if device.path in armed_failures:
        name, message = armed_failures.pop(device.path)
        fail(dbus.exceptions.DBusException(message, name=name))
        return
    offered = [str(u).lower() for u in device.props[DEVICE_IFACE]['UUIDs']]
    profile = _find_profile(uuid, server=False)
    if str(uuid).lower() not in offered or profile is None:
        fail(dbus.exceptions.DBusException('br-connection-profile-unavailable',
                                           name='org.bluez.Error.NotAvailable'))
        return
    key = (device.path, str(uuid).lower())
    holder = {}

    def answered():
        remote_ends[key] = holder['end']
        _set_connected(device)
        ok()

    def refused(error):
        holder['end'].close()
        fail(dbus.exceptions.DBusException(f'NewConnection failed: {error}',
                                           name='org.bluez.Error.Failed'))

    holder['end'] = _hand_over(connection, *profile, device.path, answered, refused)


@dbus.service.method(PROFILE_MOCK_IFACE, in_signature='ss', out_signature='h')
def TakeRemoteEnd(_self, device_path, uuid):
    '''The remote device's end of the last connection ConnectProfile made.'''
    end = remote_ends.pop((str(device_path), str(uuid).lower()), None)
    if end is None:
        raise dbus.exceptions.DBusException('no connection to take', name=PROFILE_MOCK_IFACE + '.NoConnection')
    try:
        return dbus.types.UnixFd(end.fileno())
    finally:
        end.close()


@dbus.service.method(PROFILE_MOCK_IFACE, in_signature='ss', out_signature='h',
                     connection_keyword='connection')
def IncomingConnection(self, device_path, uuid, connection=None):
    '''The device connects to the server-role profile of `uuid`; returns the device's end.'''
    profile = _find_profile(uuid, server=True)
    if profile is None:
        raise dbus.exceptions.DBusException(f'no server profile for {uuid}',
                                            name=PROFILE_MOCK_IFACE + '.NoProfile')
    _set_connected(mockobject.objects[str(device_path)])
    end = _hand_over(connection, *profile, str(device_path),
                     lambda: None, lambda error: self.log(f'NewConnection refused: {error}'))
    try:
        return dbus.types.UnixFd(end.fileno())
    finally:
        end.close()


@dbus.service.method(PROFILE_MOCK_IFACE, in_signature='ss', out_signature='',
                     connection_keyword='connection')
def RequestDisconnection(self, device_path, uuid, connection=None):
    '''The daemon asks the profile of `uuid` to let go of its connection to the device (the
    server's when there is one).'''
    profile = _find_profile(uuid, server=True) or _find_profile(uuid, server=False)
    if profile is None:
        raise dbus.exceptions.DBusException(f'no profile for {uuid}', name=PROFILE_MOCK_IFACE + '.NoProfile')
    owner, path = profile
    connection.call_async(owner, path, PROFILE_IFACE, 'RequestDisconnection', 'o',
                          (dbus.ObjectPath(device_path),), lambda: None,
                          lambda error: self.log(f'RequestDisconnection failed: {error}'))


@dbus.service.method(PROFILE_MOCK_IFACE, in_signature='sss', out_signature='')
def FailNextConnect(_self, device_path, error_name, message):
    '''The next ConnectProfile of the device fails with this error.'''
    armed_failures[str(device_path)] = (str(error_name), str(message))


@dbus.service.method(PROFILE_MOCK_IFACE, in_signature='', out_signature='a(ssa{sv})')
def Registrations(_self):
    '''(object path, UUID, options) of every registered profile.'''
    return dbus.Array([dbus.Struct((path, uuid, dbus.Dictionary(options, signature='sv')))
                       for (_owner, path), (uuid, options) in sorted(registrations.items())],
                      signature='(ssa{sv})')


# The methods of the daemon's own objects are made here rather than declared at the top: the mock
# would put every method declared there on "/" too.
register_profile_method = dbus.service.method(
    PROFILE_MANAGER_IFACE, in_signature='osa{sv}', out_signature='', sender_keyword='sender',
    connection_keyword='connection')
unregister_profile_method = dbus.service.method(
    PROFILE_MANAGER_IFACE, in_signature='o', out_signature='', sender_keyword='sender')
connect_profile_method = dbus.service.method(
    DEVICE_IFACE, in_signature='s', out_signature='', connection_keyword='connection',
    async_callbacks=('ok', 'fail'))


def load(mock, _parameters):
    bluez = mockobject.objects['/org/bluez']
    bluez.methods[PROFILE_MANAGER_IFACE]['RegisterProfile'] = (
        'osa{sv}', '', '', register_profile_method(_register_profile))
    bluez.methods[PROFILE_MANAGER_IFACE]['UnregisterProfile'] = (
        'o', '', '', unregister_profile_method(_unregister_profile))
    connect_profile = connect_profile_method(_connect_profile)

    # Devices get the real ConnectProfile; whatever AddDevice did before (bluez5's, or another
    # template's) still runs first.
    previous = mock.methods[BLUEZ_MOCK_IFACE]['AddDevice'][3]

    @dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='sss', out_signature='s')
    def AddDevice(self, adapter_name, address, alias):
        path = previous(self, adapter_name, address, alias)
        mockobject.objects[str(path)].methods[DEVICE_IFACE]['ConnectProfile'] = (
            's', '', '', connect_profile)
        return path

    mock.methods[BLUEZ_MOCK_IFACE]['AddDevice'] = ('sss', 's', '', AddDevice)
