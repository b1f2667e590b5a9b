#!/usr/bin/python3
'''A screen reader's view of Glowmill, for its tests: an AT-SPI client on the accessibility bus that
the session bus in DBUS_SESSION_BUS_ADDRESS names (org.a11y.Bus), as Orca reads it.

  atspi_client.py APP dump              every object of the application, one JSON object a line
  atspi_client.py APP set-value NAME V  sets the Value of the first object named NAME to V
  atspi_client.py APP press NAME        performs "Press" on the first object named NAME (its first
                                        action when it has no "Press")
  atspi_client.py APP toggle NAME       performs "Toggle" on the first object named NAME

Only objects on screen (state "showing") are looked up by name.

Each dumped line has: depth, role, name, description, states, and where the object has them, value
(current, minimum, maximum, increment), text (its Text interface's characters) and actions. Exit 2 when
the application or the object is not on the bus, with the reason on stderr.
'''

import json
import sys

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402


def application(name):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_name() == name:
            return app
    return None


def describe(node, depth):
    interfaces = node.get_interfaces()
    entry = {
        'depth': depth,
        'role': node.get_role_name(),
        'name': node.get_name() or '',
        'description': node.get_description() or '',
        'states': sorted(Atspi.StateType(s).value_nick for s in node.get_state_set().get_states()),
    }
    if 'Value' in interfaces:
        entry['value'] = {
            'current': node.get_current_value(),
            'minimum': node.get_minimum_value(),
            'maximum': node.get_maximum_value(),
            'increment': node.get_minimum_increment(),
        }
    if 'Text' in interfaces:
        entry['text'] = Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    if 'Action' in interfaces:
        entry['actions'] = [Atspi.Action.get_action_name(node, i) for i in range(node.get_n_actions())]
    return entry


def walk(node, depth=0):
    yield node, depth
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from walk(child, depth + 1)


def find(app, name):
    '''The first object named `name` that is on screen.'''
    for node, _ in walk(app):
        if node.get_name() == name and node.get_state_set().contains(Atspi.StateType.SHOWING):
            return node
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    app = application(argv[1])
    if app is None:
        print('no application named %r on the accessibility bus' % argv[1], file=sys.stderr)
        return 2
    command = argv[2]
    if command == 'dump':
        for node, depth in walk(app):
            print(json.dumps(describe(node, depth), ensure_ascii=False))
        return 0
    target = find(app, argv[3]) if len(argv) > 3 else None
    if target is None:
        print('no object named %r' % (argv[3] if len(argv) > 3 else ''), file=sys.stderr)
        return 2
    if command == 'set-value' and len(argv) == 5:
        if 'Value' not in target.get_interfaces():
            print('%r has no value' % argv[3], file=sys.stderr)
            return 1
        return 0 if target.set_current_value(float(argv[4])) else 1
    if command in ('press', 'toggle'):
        if 'Action' not in target.get_interfaces() or target.get_n_actions() == 0:
            print('%r has no action' % argv[3], file=sys.stderr)
            return 1
        # As a screen reader does: the action by its name, not its place (a focusable tab lists
        # "SetFocus" first).
        names = [Atspi.Action.get_action_name(target, i) for i in range(target.get_n_actions())]
        wanted = command.capitalize()
        if wanted in names:
            return 0 if target.do_action(names.index(wanted)) else 1
        if command == 'toggle':
            print('%r has no %s action' % (argv[3], wanted), file=sys.stderr)
            return 1
        return 0 if target.do_action(0) else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
