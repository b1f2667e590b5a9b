'''BlueZ with a bike trainer, for python3-dbusmock.

dbusmock's bluez5 template (adapters and devices on org.bluez), plus what the tests need of a
trainer: its GATT services, characteristics and configuration descriptors as BlueZ exports them,
a connection that ends with ServicesResolved (the property Qt waits for), notifications, and a
record of every write. Load it with `python3 -m dbusmock --system --template bluez_trainer.py`.
'''

import dbus

from dbusmock import OBJECT_MANAGER_IFACE, mockobject
from dbusmock.templates import bluez5
# The bluez5 template's methods are taken from this module's names, so they are all brought in.
from dbusmock.templates.bluez5 import *  # noqa: F401,F403 pylint: disable=wildcard-import,unused-wildcard-import

BUS_NAME = bluez5.BUS_NAME
MAIN_OBJ = bluez5.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MOCK_IFACE = bluez5.BLUEZ_MOCK_IFACE
ADAPTER_IFACE = bluez5.ADAPTER_IFACE
DEVICE_IFACE = bluez5.DEVICE_IFACE
SERVICE_IFACE = 'org.bluez.GattService1'
CHAR_IFACE = 'org.bluez.GattCharacteristic1'
DESC_IFACE = 'org.bluez.GattDescriptor1'

CCCD = '00002902-0000-1000-8000-00805f9b34fb'


def uuid16(short):
    return f'0000{short:04x}-0000-1000-8000-00805f9b34fb'


FEC_SERVICE = '6e40fec1-b5a3-f393-e0a9-e50e24dcca9e'
FEC_NOTIFY = '6e40fec2-b5a3-f393-e0a9-e50e24dcca9e'
FEC_WRITE = '6e40fec3-b5a3-f393-e0a9-e50e24dcca9e'

# (service, [(characteristic, flags, value)]) in the trainer's order.
TRAINER = [
    (uuid16(0x180a), [(uuid16(0x2a29), ['read'], b'Tallowby'),
                      (uuid16(0x2a26), ['read'], b'4.2.1\0\0')]),
    (uuid16(0x1818), [(uuid16(0x2a65), ['read'], b'\0\0\0\0'),
                      (uuid16(0x2a63), ['notify'], b'')]),
    (uuid16(0x1826), [(uuid16(0x2ad2), ['notify'], b'')]),
    (FEC_SERVICE, [(FEC_NOTIFY, ['notify'], b''),
                   (FEC_WRITE, ['write', 'write-without-response'], b'')]),
]


def load(mock, parameters):
    bluez5.load(mock, parameters)


def device_path(adapter_name, address):
    return f'/org/bluez/{adapter_name}/dev_' + address.replace(':', '_').upper()


def emit_changed(obj, interface, changed):
    obj.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as', [interface, changed, []])


def set_props(obj, interface, changed):
    for name, value in changed.items():
        obj.props[interface][name] = value
    emit_changed(obj, interface, changed)


def connect_device(device):
    if device.props[DEVICE_IFACE]['Blocked']:
        raise dbus.exceptions.DBusException('Blocked', name='org.bluez.Error.Failed')
    set_props(device, DEVICE_IFACE, {'Connected': dbus.Boolean(True, variant_level=1),
                                     'ServicesResolved': dbus.Boolean(True, variant_level=1)})


def disconnect_device(device):
    set_props(device, DEVICE_IFACE, {'ServicesResolved': dbus.Boolean(False, variant_level=1),
                                     'Connected': dbus.Boolean(False, variant_level=1)})


def read_value(characteristic, _options):
    if characteristic.refuse_read:
        raise dbus.exceptions.DBusException('Not permitted', name='org.bluez.Error.NotPermitted')
    return dbus.ByteArray(bytes(characteristic.props[CHAR_IFACE]['Value']))


def write_value(characteristic, value, options):
    characteristic.writes.append((bytes(value), str(options.get('type', 'request'))))
    if characteristic.refuse_write:
        raise dbus.exceptions.DBusException('Not permitted', name='org.bluez.Error.NotPermitted')


def start_notify(characteristic):
    if characteristic.refuse_notify:
        raise dbus.exceptions.DBusException('Not permitted', name='org.bluez.Error.NotPermitted')
    set_props(characteristic, CHAR_IFACE, {'Notifying': dbus.Boolean(True, variant_level=1)})


def stop_notify(characteristic):
    set_props(characteristic, CHAR_IFACE, {'Notifying': dbus.Boolean(False, variant_level=1)})


def find_characteristic(adapter_name, address, uuid):
    prefix = device_path(adapter_name, address) + '/'
    for path, obj in mockobject.objects.items():
        if path.startswith(prefix) and CHAR_IFACE in obj.props and \
                str(obj.props[CHAR_IFACE]['UUID']).lower() == uuid.lower():
            return obj
    raise dbus.exceptions.DBusException(f'no characteristic {uuid} on {address}', name=MOCK_IFACE + '.NoSuchCharacteristic')


@dbus.service.method(MOCK_IFACE, in_signature='sssn', out_signature='s')
def AddTrainer(self, adapter_name, address, name, rssi):
    '''A trainer advertising Cycling Power and Fitness Machine, with Device Information and FE-C.'''
    path = self.AddDevice(adapter_name, address, name)
    device = mockobject.objects[path]
    # Its advertisement, as BlueZ reports it once heard.
    set_props(device, DEVICE_IFACE, {
        'UUIDs': dbus.Array([uuid16(0x1818), uuid16(0x1826)], signature='s', variant_level=1),
        'RSSI': dbus.Int16(rssi, variant_level=1),
    })
    device.AddMethod(DEVICE_IFACE, 'Connect', '', '', connect_device)
    device.AddMethod(DEVICE_IFACE, 'Disconnect', '', '', disconnect_device)

    handle = 0x0a
    for service_uuid, characteristics in TRAINER:
        service_path = f'{path}/service{handle:04x}'
        handle += 1
        self.AddObject(service_path, SERVICE_IFACE, {
            'UUID': dbus.String(service_uuid, variant_level=1),
            'Primary': dbus.Boolean(True, variant_level=1),
            'Device': dbus.ObjectPath(path, variant_level=1),
        }, [])
        for char_uuid, flags, value in characteristics:
            char_path = f'{service_path}/char{handle:04x}'
            handle += 2
            self.AddObject(char_path, CHAR_IFACE, {
                'UUID': dbus.String(char_uuid, variant_level=1),
                'Service': dbus.ObjectPath(service_path, variant_level=1),
                'Flags': dbus.Array(flags, signature='s', variant_level=1),
                'Value': dbus.ByteArray(value, variant_level=1),
                'Notifying': dbus.Boolean(False, variant_level=1),
            }, [
                ('ReadValue', 'a{sv}', 'ay', read_value),
                ('WriteValue', 'aya{sv}', '', write_value),
                ('StartNotify', '', '', start_notify),
                ('StopNotify', '', '', stop_notify),
            ])
            characteristic = mockobject.objects[char_path]
            characteristic.writes = []
            characteristic.refuse_write = False
            characteristic.refuse_read = False
            characteristic.refuse_notify = False
            if 'notify' in flags:
                self.AddObject(f'{char_path}/desc{handle:04x}', DESC_IFACE, {
                    'UUID': dbus.String(CCCD, variant_level=1),
                    'Characteristic': dbus.ObjectPath(char_path, variant_level=1),
                }, [('ReadValue', 'a{sv}', 'ay', 'ret = dbus.ByteArray(b"\\0\\0")'),
                    ('WriteValue', 'aya{sv}', '', '')])
                handle += 1
    return path


@dbus.service.method(MOCK_IFACE, in_signature='sb', out_signature='')
def SetPowered(_self, adapter_name, powered):
    '''Switches an adapter on or off, as the user does in the desktop's settings.'''
    adapter = mockobject.objects['/org/bluez/' + adapter_name]
    set_props(adapter, ADAPTER_IFACE, {'Powered': dbus.Boolean(powered, variant_level=1)})


@dbus.service.method(MOCK_IFACE, in_signature='ssn', out_signature='')
def Advertise(_self, adapter_name, address, rssi):
    '''An advertisement heard: the device's signal strength changes.'''
    device = mockobject.objects[device_path(adapter_name, address)]
    set_props(device, DEVICE_IFACE, {'RSSI': dbus.Int16(rssi, variant_level=1)})


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def LoseLink(_self, adapter_name, address):
    '''The device went out of range: its connection ends without being asked to.'''
    disconnect_device(mockobject.objects[device_path(adapter_name, address)])


@dbus.service.method(MOCK_IFACE, in_signature='sssay', out_signature='')
def Notify(_self, adapter_name, address, uuid, value):
    '''A notification of `value` from the characteristic `uuid`, as BlueZ sends it: a new Value.'''
    characteristic = find_characteristic(adapter_name, address, uuid)
    if not characteristic.props[CHAR_IFACE]['Notifying']:
        return
    set_props(characteristic, CHAR_IFACE, {'Value': dbus.ByteArray(bytes(value), variant_level=1)})


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='b')
def IsNotifying(_self, adapter_name, address, uuid):
    return bool(find_characteristic(adapter_name, address, uuid).props[CHAR_IFACE]['Notifying'])


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='a(ays)')
def Writes(_self, adapter_name, address, uuid):
    '''Every write to `uuid` so far: the value and its type ("request" or "command").'''
    return dbus.Array([(dbus.ByteArray(v), t) for v, t in find_characteristic(adapter_name, address, uuid).writes],
                      signature='(ays)')


@dbus.service.method(MOCK_IFACE, in_signature='ssssb', out_signature='')
def Refuse(_self, adapter_name, address, uuid, operation, refuse):
    '''Makes the characteristic refuse "write", "read" or "notify" requests, or take them again.'''
    characteristic = find_characteristic(adapter_name, address, uuid)
    if not hasattr(characteristic, 'refuse_' + operation):
        raise dbus.exceptions.DBusException(f'no operation {operation}', name=MOCK_IFACE + '.NoSuchOperation')
    setattr(characteristic, 'refuse_' + operation, refuse)


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def RemoveTrainer(_self, adapter_name, address):
    '''BlueZ forgets the device: its objects go, the device's last.'''
    path = device_path(adapter_name, address)
    manager = mockobject.objects['/']
    for child in sorted((p for p in mockobject.objects if p.startswith(path + '/')), reverse=True):
        interfaces = [i for i in mockobject.objects[child].props if i.startswith('org.bluez.')]
        manager.RemoveObject(child)
        manager.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesRemoved', 'oas', [dbus.ObjectPath(child), interfaces])
    manager.RemoveObject(path)
    manager.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesRemoved', 'oas', [dbus.ObjectPath(path), [DEVICE_IFACE]])
