'''The Bluetooth daemon's side of agents, loaded on top of python3-dbusmock's bluez5 template.

bluez5 records agent registrations but never calls an agent back, and its Device1.Pair asks
nobody. This template gives:

- org.bluez.AgentManager1 on /org/bluez that remembers which connection registered which agent
  and which one is the default;
- adapters with the Connectable property of current daemons;
- org.bluez.AgentMock on /, for the test only: questions the daemon puts to the default agent
  (RequestPinCode, RequestPasskey, RequestConfirmation, AuthorizeService, Cancel, Release), each
  asked asynchronously and its answer recorded for Answers(); and SetDevicePin, after which the
  device's Pair asks the default agent for a PIN and succeeds only when the answer matches.

Load it with org.freedesktop.DBus.Mock.AddTemplate on / after the daemon started with bluez5.
'''

import dbus
import dbus.service

from dbusmock import mockobject

AGENT_MANAGER_IFACE = 'org.bluez.AgentManager1'
AGENT_IFACE = 'org.bluez.Agent1'
ADAPTER_IFACE = 'org.bluez.Adapter1'
DEVICE_IFACE = 'org.bluez.Device1'
BLUEZ_MOCK_IFACE = 'org.bluez.Mock'
AGENT_MOCK_IFACE = 'org.bluez.AgentMock'

# How long the daemon waits for an agent; a person answers within this.
AGENT_TIMEOUT_S = 60.0


def _error(name, text):
    return dbus.exceptions.DBusException(text, name='org.bluez.Error.' + name)


def _add_method(obj, interface, name, in_sig, out_sig, function):
    '''Puts a dbus-python method (one that may know its caller and answer later) on obj.'''
    obj.methods.setdefault(interface, {})[name] = (in_sig, out_sig, '', function)


def _set_up_agent_manager(manager):
    manager.agents = {}  # unique name of the caller -> (agent path, capability)
    manager.default_agent = None  # (unique name, agent path)

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='os', out_signature='',
                         sender_keyword='sender')
    def register_agent(self, agent_path, capability, sender=None):
        if capability not in ('DisplayOnly', 'DisplayYesNo', 'KeyboardOnly', 'NoInputNoOutput',
                              'KeyboardDisplay', ''):
            raise _error('InvalidArguments', 'unsupported capability ' + capability)
        if sender in self.agents:
            raise _error('AlreadyExists', 'an agent of this connection is registered')
        self.agents[sender] = (str(agent_path), str(capability))
        self.log(f'RegisterAgent {sender} {agent_path} {capability}')

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='o', out_signature='',
                         sender_keyword='sender')
    def request_default_agent(self, agent_path, sender=None):
        if self.agents.get(sender, (None,))[0] != str(agent_path):
            raise _error('DoesNotExist', 'no such agent of this connection')
        self.default_agent = (sender, str(agent_path))
        self.log(f'RequestDefaultAgent {sender} {agent_path}')

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='o', out_signature='',
                         sender_keyword='sender')
    def unregister_agent(self, agent_path, sender=None):
        if self.agents.get(sender, (None,))[0] != str(agent_path):
            raise _error('DoesNotExist', 'no such agent of this connection')
        del self.agents[sender]
        if self.default_agent == (sender, str(agent_path)):
            self.default_agent = None
        self.log(f'UnregisterAgent {sender} {agent_path}')

    _add_method(manager, AGENT_MANAGER_IFACE, 'RegisterAgent', 'os', '', register_agent)
    _add_method(manager, AGENT_MANAGER_IFACE, 'RequestDefaultAgent', 'o', '',
                request_default_agent)
    _add_method(manager, AGENT_MANAGER_IFACE, 'UnregisterAgent', 'o', '', unregister_agent)


def _ask_agent(manager, method, signature, args, on_reply, on_error):
    '''Calls the default agent without waiting; False when there is none.'''
    if manager.default_agent is None:
        return False
    owner, path = manager.default_agent
    manager.connection.call_async(owner, path, AGENT_IFACE, method, signature, args,
                                  on_reply, on_error, timeout=AGENT_TIMEOUT_S)
    return True


def _error_name(error):
    return error.get_dbus_name() if isinstance(error, dbus.exceptions.DBusException) else str(error)


def _set_up_questions(root, manager):
    root.answers = []

    def record(line):
        root.answers.append(line)
        root.log('agent answered: ' + line)

    def ask(method, signature, args, describe):
        asked = _ask_agent(
            manager, method, signature, args,
            lambda *reply: record(describe(reply)),
            lambda error: record(f'{method} {args[0]} error {_error_name(error)}'))
        if not asked:
            raise _error('DoesNotExist', 'no default agent')

    @dbus.service.method(AGENT_MOCK_IFACE, in_signature='o', out_signature='')
    def ask_pin_code(self, device):
        ask('RequestPinCode', 'o', (device,), lambda reply: f'RequestPinCode {device} pin {reply[0]}')

    @dbus.service.method(AGENT_MOCK_IFACE, in_signature='o', out_signature='')
    def ask_passkey(self, device):
        ask('RequestPasskey', 'o', (device,),
            lambda reply: f'RequestPasskey {device} passkey {int(reply[0])}')

    @dbus.service.method(AGENT_MOCK_IFACE, in_signature='ou', out_signature='')
    def ask_confirmation(self, device, passkey):
        ask('RequestConfirmation', 'ou', (device, passkey),
            lambda reply: f'RequestConfirmation {device} confirmed')

    @dbus.service.method(AGENT_MOCK_IFACE, in_signature='os', out_signature='')
    def ask_authorize_service(self, device, uuid):
        ask('AuthorizeService', 'os', (device, uuid),
            lambda reply: f'AuthorizeService {device} authorized')

    @dbus.service.method(AGENT_MOCK_IFACE, in_signature='s', out_signature='')
    def tell_agent(self, method):
        '''Cancel or Release, which take no arguments.'''
        if method not in ('Cancel', 'Release'):
            raise _error('InvalidArguments', 'no such call without arguments: ' + method)
        ask(method, '', (), lambda reply: f'{method} done')

    @dbus.service.method(AGENT_MOCK_IFACE, in_signature='', out_signature='as')
    def get_answers(self):
        return dbus.Array(self.answers, signature='s')

    @dbus.service.method(AGENT_MOCK_IFACE, in_signature='', out_signature='ss')
    def get_default_agent(self):
        '''The caller's unique name and the object path of the default agent; empty without one.'''
        return manager.default_agent or ('', '')

    @dbus.service.method(AGENT_MOCK_IFACE, in_signature='os', out_signature='')
    def set_device_pin(self, device_path, pin):
        device = mockobject.objects[str(device_path)]
        device.pin = str(pin)
        _add_method(device, DEVICE_IFACE, 'Pair', '', '', pair_with_pin)

    for name, in_sig, out_sig, function in (
            ('AskPinCode', 'o', '', ask_pin_code),
            ('AskPasskey', 'o', '', ask_passkey),
            ('AskConfirmation', 'ou', '', ask_confirmation),
            ('AskAuthorizeService', 'os', '', ask_authorize_service),
            ('TellAgent', 's', '', tell_agent),
            ('Answers', '', 'as', get_answers),
            ('DefaultAgent', '', 'ss', get_default_agent),
            ('SetDevicePin', 'os', '', set_device_pin)):
        _add_method(root, AGENT_MOCK_IFACE, name, in_sig, out_sig, function)

    @dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='',
                         async_callbacks=('ok', 'fail'))
    def pair_with_pin(self, ok=None, fail=None):
        if self.props[DEVICE_IFACE]['Paired']:
            fail(_error('AlreadyExists', 'already paired'))
            return
        self.log(f'Pair {self.path} asks the agent')

        def answered(pin):
            if str(pin) != self.pin:
                fail(_error('AuthenticationFailed', 'the PINs differ'))
                return
            self.UpdateProperties(DEVICE_IFACE, {'Paired': dbus.Boolean(True, variant_level=1)})
            ok()

        def refused(error):
            self.log('the agent refused: ' + _error_name(error))
            fail(_error('AuthenticationFailed', 'no PIN'))

        if not _ask_agent(manager, 'RequestPinCode', 'o', (dbus.ObjectPath(self.path),), answered,
                          refused):
            fail(_error('AuthenticationFailed', 'no agent'))


def _give_adapters_connectable(root):
    '''Adapters made by bluez5's AddAdapter get the Connectable property of BlueZ 5.54 and later.'''
    in_sig, out_sig, _, add_adapter = root.methods[BLUEZ_MOCK_IFACE]['AddAdapter']

    @dbus.service.method(BLUEZ_MOCK_IFACE, in_signature=in_sig, out_signature=out_sig)
    def add_connectable_adapter(self, device_name, system_name):
        path = add_adapter(self, device_name, system_name)
        mockobject.objects[path].props[ADAPTER_IFACE]['Connectable'] = dbus.Boolean(
            True, variant_level=1)
        return path

    _add_method(root, BLUEZ_MOCK_IFACE, 'AddAdapter', in_sig, out_sig, add_connectable_adapter)


def load(mock, _parameters):
    manager = mockobject.objects['/org/bluez']
    _set_up_agent_manager(manager)
    _set_up_questions(mock, manager)
    _give_adapters_connectable(mock)
