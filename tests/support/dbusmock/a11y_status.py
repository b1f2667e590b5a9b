'''The accessibility bus launcher's org.a11y.Status on the session bus, for Glowmill's tests.

Parameters: ScreenReaderEnabled, IsEnabled (Booleans, default false). Change them with the mock's
UpdateProperties("org.a11y.Status", {...}), which emits PropertiesChanged as the launcher does.
'''

import dbus

BUS_NAME = 'org.a11y.Bus'
MAIN_OBJ = '/org/a11y/bus'
MAIN_IFACE = 'org.a11y.Status'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'IsEnabled': dbus.Boolean(parameters.get('IsEnabled', False)),
        'ScreenReaderEnabled': dbus.Boolean(parameters.get('ScreenReaderEnabled', False)),
    }, signature='sv'))
    mock.AddMethod('org.a11y.Bus', 'GetAddress', '', 's', 'ret = "unix:path=/nonexistent"')
