'''The desktop portal's Settings and Inhibit interfaces, for Glowmill's tests.

Parameters:
  settings: {"group": {"key": value}} that Settings.Read answers; any other key is NotFound
  inhibit: false leaves the Inhibit interface out (as a portal without that backend)

Mock methods (org.freedesktop.DBus.Mock): SetSetting(group, key, value) changes a setting and emits
SettingChanged; ListInhibitions() gives (flags, reason) of every inhibition not closed yet.
'''

import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Settings'
SYSTEM_BUS = False

INHIBIT_IFACE = 'org.freedesktop.portal.Inhibit'
REQUEST_IFACE = 'org.freedesktop.portal.Request'


def load(mock, parameters):
    mock.settings = {group: dict(keys) for group, keys in parameters.get('settings', {}).items()}
    mock.inhibitions = {}
    mock.next_request = 0
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(1))
    if parameters.get('inhibit', True):
        mock.AddMethod(INHIBIT_IFACE, 'Inhibit', 'sua{sv}', 'o', 'ret = self.inhibit(args[1], args[2])')
        mock.AddProperty(INHIBIT_IFACE, 'version', dbus.UInt32(3))


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='v')
def Read(self, group, key):
    try:
        value = self.settings[group][key]
    except KeyError as e:
        raise dbus.exceptions.DBusException('no such setting', name='org.freedesktop.portal.Error.NotFound') from e
    # As the portal does: the value in one variant more than the signature says.
    if isinstance(value, (bool, dbus.Boolean)):
        return dbus.Boolean(value, variant_level=2)
    return dbus.String(value, variant_level=2)


@dbus.service.method(MAIN_IFACE, in_signature='as', out_signature='a{sa{sv}}')
def ReadAll(self, groups):
    return {g: k for g, k in self.settings.items() if not groups or g in groups}


def inhibit(self, flags, options):
    self.next_request += 1
    path = f'/org/freedesktop/portal/desktop/request/glowmill/{self.next_request}'
    self.inhibitions[path] = (dbus.UInt32(flags), dbus.String(options.get('reason', '')))
    self.AddObject(path, REQUEST_IFACE, {}, [('Close', '', '', f'objects["{MAIN_OBJ}"].close_request("{path}")')])
    return dbus.ObjectPath(path)


def close_request(self, path):
    self.inhibitions.pop(path, None)
    self.RemoveObject(path)


mockobject.DBusMockObject.inhibit = inhibit
mockobject.DBusMockObject.close_request = close_request


@dbus.service.method(MOCK_IFACE, in_signature='ssv', out_signature='')
def SetSetting(self, group, key, value):
    self.settings.setdefault(group, {})[key] = value
    self.EmitSignal(MAIN_IFACE, 'SettingChanged', 'ssv', [group, key, value])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(us)')
def ListInhibitions(self):
    return list(self.inhibitions.values())
