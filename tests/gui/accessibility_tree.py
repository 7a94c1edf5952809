"""What a screen reader finds of the running game, read over AT-SPI.

Walks the program's screens as a player with a screen reader would: presses
by the controls' own press actions, moves the focus with real keys, plays a
game to its goal with real clicks on the field, and checks on every screen
the roles, names, focus states and actions of its controls, and that each
Tab is reported as a focus change. Prints one line per screen with what it
checked; exits non-zero naming the first control that is wrong.

    accessibility_tree.py PROGRAM_NAME [READY_FILE]

With READY_FILE it writes that file once its listeners are registered, for
the program to be started after that: Qt's bridge asks the registry for the
listeners when it starts and is told of new ones afterwards, and one
registered while it starts may reach it by neither way.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

LEVELS = [
    ("Für Einsteiger: nur das Logo von 2005 fangen", "Ich fange grade erst an [für Einsteiger]"),
    ("Für Fortgeschrittene: die Logos von 2005 und 2002 fangen",
     "Ich war schon in Toronto [für Fortgeschrittene]"),
    ("Für alte Hasen: die Logos von 2005, 2002 und 2000 fangen",
     "Ich war auch schon in Rom [für alte Hasen]"),
    ("Für total Verrückte: alle Logos fangen", "Ich war schon 1984 dabei [für total Verrückte]"),
]
LINKS = [("Highscore", "Zeige Online-Highscore"), ("Hilfe", "Spielanleitung anzeigen"),
         ("Ende", "Ich mach lieber was sinnvolles")]
# The help screen's symbols in their Tab order, by the titles of their descriptions.
SYMBOLS = [
    "XX.Ravelintreff 2005, Köln.", "XVII.Ravelintreff 2002, Toronto", "XV.Ravelintreff 2000, Rom",
    "XII.Ravelintreff 1997, Paris", "X.Ravelintreff 1995, Manila", "VIII.Ravelintreff 1993, Denver",
    "VI.Ravelintreff 1991, Czestochowa", "IV.Ravelintreff 1989, Santiago de Compostela",
    "II.Ravelintreff 1987, Buenos Aires",
    "Übergabe des RLK-Kreuzes an die Jugend der Welt 1984, Rom", "Bonus:", "Bonus:",
    "Das Morvani-Mobil",
]
PAUSE = "Pause – weiter mit der Leertaste"
SUCCESS_TEXTS = ["Alles klar.", "Der Ravelintreff kann kommen!"]

program_name = sys.argv[1]
focus_events = []  # names of the controls reported as taking the focus
value_events = []  # names of the controls whose value changed


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def on_focus(event):
    if event.detail1 == 1:
        focus_events.append(event.source.name)


def on_value(event):
    value_events.append(event.source.name)


def pump(seconds):
    """Lets the events of `seconds` arrive."""
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()


def application():
    for _ in range(150):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == program_name:
                return app
        pump(0.2)
    fail("the program does not show in the accessibility tree after 30 s")


def shown(title, role):
    """The program's shown window `title` of `role`, or None."""
    for child in application():
        if child is not None and child.name == title and child.getRoleName() == role and \
                child.getState().contains(pyatspi.STATE_SHOWING):
            return child
    return None


def window(title, role, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = shown(title, role)
        if found is not None:
            return found
        pump(0.2)
    fail("no %s '%s' in the accessibility tree after %d s" % (role, title, seconds))


def active(win, seconds=30):
    """Waits until `win` has the keyboard: a key sent before would go astray."""
    deadline = time.monotonic() + seconds
    while not win.getState().contains(pyatspi.STATE_ACTIVE):
        if time.monotonic() > deadline:
            fail("'%s' did not get the keyboard within %d s" % (win.name, seconds))
        pump(0.1)


def gone(title, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not any(c is not None and c.name == title and c.getState().contains(pyatspi.STATE_SHOWING)
                   for c in application()):
            return
        pump(0.2)
    fail("'%s' is still shown after %d s" % (title, seconds))


def controls(win):
    return [win.getChildAtIndex(i) for i in range(win.childCount)]


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(node):
    action = node.queryAction()
    names = actions(node)
    name = "Press" if "Press" in names else ("Toggle" if "Toggle" in names else None)
    if name is None:
        fail("'%s' has no press action (%s)" % (node.name, names))
    action.doAction(names.index(name))


def the(win, role, name):
    found = [c for c in controls(win) if c.getRoleName() == role and c.name == name]
    if len(found) != 1:
        seen = ["%s '%s'" % (c.getRoleName(), c.name) for c in controls(win)]
        fail("'%s' has %d %s named '%s'; it has: %s" % (win.name, len(found), role, name, seen))
    return found[0]


def check(win, role, name, description=None, focusable=True, action="Press"):
    node = the(win, role, name)
    if description is not None and node.description != description:
        fail("%s '%s' is described as '%s', not '%s'" % (role, name, node.description, description))
    if node.getState().contains(pyatspi.STATE_FOCUSABLE) != focusable:
        fail("%s '%s' is %sfocusable" % (role, name, "" if not focusable else "not "))
    if action and action not in actions(node):
        fail("%s '%s' has no action '%s' (%s)" % (role, name, action, actions(node)))
    return node


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def tab_reports(win, keys, expected):
    """Each key in `keys` must be reported as the focus moving to the next name of `expected`."""
    for pressed, name in zip(keys, expected):
        focus_events.clear()
        key(pressed)
        deadline = time.monotonic() + 10
        while name not in focus_events and time.monotonic() < deadline:
            pump(0.1)
        if name not in focus_events:
            fail("'%s': %s reported no focus on '%s' (reported: %s)" % (win.name, pressed, name,
                                                                      focus_events))
        focused = [c.name for c in controls(win) if c.getState().contains(pyatspi.STATE_FOCUSED)]
        if focused != [name]:
            fail("'%s': after %s the focused controls are %s, not '%s'" % (win.name, pressed,
                                                                          focused, name))


def listening(win, order, seconds=30):
    """Tabs until a focus move is reported; the index in `order` of the control that has it.

    The program learns of this script's listeners through the registry some
    time after they are registered, longer on a busy machine; the moves
    before that are not sent.
    """
    deadline = time.monotonic() + seconds
    while True:
        focus_events.clear()
        key("Tab")
        waited = time.monotonic() + 1
        while not focus_events and time.monotonic() < waited:
            pump(0.1)
        if focus_events:
            break
        if time.monotonic() > deadline:
            fail("'%s': no focus move was reported within %d s of Tab" % (win.name, seconds))
    # A late report of an earlier Tab may come first: wait for the one of the last.
    settled = time.monotonic() + 10
    while True:
        focused = [c.name for c in controls(win) if c.getState().contains(pyatspi.STATE_FOCUSED)]
        if len(focused) == 1 and focused[0] in order and focus_events[-1] == focused[0]:
            return order.index(focused[0])
        if time.monotonic() > settled:
            fail("'%s': Tab reported %s with %s focused" % (win.name, focus_events, focused))
        pump(0.1)


def report(screen, started, checked, tabs):
    print("%s: %d controls checked, %d focus moves reported, %.1f s" %
          (screen, checked, tabs, time.monotonic() - started))


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
pyatspi.Registry.registerEventListener(on_value, "object:property-change:accessible-value")
if len(sys.argv) > 2:
    pump(0.5)  # the registrations on their way to the registry
    with open(sys.argv[2], "w"):
        pass

# The level screen: four level buttons, three links, the painted frame's moves.
started = time.monotonic()
level = window("Auswahl", "dialog")
for name, description in LEVELS:
    check(level, "push button", name, description)
for name, description in LINKS:
    check(level, "link", name, description)
order = [name for name, _ in LEVELS] + [name for name, _ in LINKS]
active(level)
first = listening(level, order)
# Round from the control after the first one reported, once and one more, and back.
around = order[first + 1:] + order[:first + 1]
tab_reports(level, ["Tab"] * len(order) + ["Tab", "shift+Tab"], around + [around[0], around[-1]])
report("level screen", started, len(order), len(order) + 2)

# The help screen: every symbol named by its description and reached by Tab.
started = time.monotonic()
press(the(level, "link", "Hilfe"))
help_screen = window("Hilfe", "dialog")
symbols = [c for c in controls(help_screen) if c.getRoleName() == "image"]
names = [s.name for s in symbols]
if names != SYMBOLS:
    fail("the help screen's pictures are named %s, not %s" % (names, SYMBOLS))
for symbol in symbols:
    if not symbol.getState().contains(pyatspi.STATE_FOCUSABLE) or not symbol.description:
        fail("the help screen's symbol '%s' is not focusable or has no description" % symbol.name)
# The first symbol has the focus as the screen opens; Tab goes round from it.
active(help_screen)
focus_events.clear()
for _ in SYMBOLS:
    key("Tab")
    pump(0.2)
pump(0.5)
if len(focus_events) < len(SYMBOLS) or set(focus_events) != set(SYMBOLS):
    fail("Tab on the help screen reported the focus on %s" % focus_events)
report("help screen", started, len(symbols), len(focus_events))
key("Escape")
gone("Hilfe")

# The main window: score, lives and the pause notice with their values.
started = time.monotonic()
press(the(level, "push button", LEVELS[3][0]))
main = window("Das Morvanispiel für total Verückte ;-)", "frame")


SYMBOL_SIDE = 90  # the falling symbols are squares of this side


def play_to_goal(field, seconds=200):
    """Clicks across the field's top until the car reaches its goal; the success screen.

    One sweep presses two rows of points a symbol's side apart: every
    symbol coming onto the field covers one of them until it has fallen
    twice its side, and is caught there. Only the top is swept, as the
    success screen opens over the middle of the field.
    """
    left, top, width, _ = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    rows = [top + SYMBOL_SIDE // 2, top + SYMBOL_SIDE + SYMBOL_SIDE // 2]
    sweep = ["xdotool"]
    for y in rows:
        for x in range(left + SYMBOL_SIDE // 2, left + width, SYMBOL_SIDE):
            sweep += ["mousemove", str(x), str(y), "mousedown", "1", "mouseup", "1"]
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        subprocess.run(sweep, check=True)
        pump(0.02)
        success = shown("Glückwunsch", "dialog")
        if success is not None:
            if success.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y <= rows[-1]:
                fail("the success screen opened over the swept rows: a click may have hit it")
            return success
        if shown("Game Over", "dialog") is not None:
            fail("the scripted player lost the game before its goal")
    fail("the car did not reach its goal within %d s" % seconds)


def descendants(node):
    for child in controls(node):
        yield child
        yield from descendants(child)


def named(node, role, name):
    found = [d for d in descendants(node) if d.getRoleName() == role and d.name == name]
    if len(found) != 1:
        fail("the main window has %d %s named '%s'" % (len(found), role, name))
    return found[0]


score = named(main, "label", "Punkte")
lives = named(main, "image", "Leben")
field = named(main, "image", "Spielfeld")
if score.queryValue().currentValue != 0 or lives.queryValue().currentValue != 5:
    fail("a new game shows %s points and %s lives" % (score.queryValue().currentValue,
                                                      lives.queryValue().currentValue))
if field.description != "":
    fail("the running game's field is described as '%s'" % field.description)
active(main)
value_events.clear()
key("space")
# The event comes over the bus after the state it tells of: wait for both.
deadline = time.monotonic() + 10
while ((field.description != PAUSE or "Spielfeld" not in value_events)
       and time.monotonic() < deadline):
    pump(0.1)
if field.description != PAUSE or "Spielfeld" not in value_events:
    fail("the pause was not told: field described as '%s', changes of %s" % (field.description,
                                                                            value_events))
key("space")
deadline = time.monotonic() + 10
while field.description != "" and time.monotonic() < deadline:
    pump(0.1)
if field.description != "":
    fail("after the pause the field is still described as '%s'" % field.description)
report("main window", started, 3, 0)

# On to the goal: a quick player catches every symbol as it comes onto the
# field, and the car drives a step with each new one.
started = time.monotonic()
success = play_to_goal(field)
played = "goal reached after %.0f s with %d lives" % (time.monotonic() - started,
                                                      lives.queryValue().currentValue)
started = time.monotonic()
for text in SUCCESS_TEXTS:
    the(success, "label", text)
on = check(success, "push button", "Weiterspielen", "Auf nach Sydney!", focusable=False)
# Its one way on is the button, also by Return: nothing on it takes the
# focus, and Tab leaves the keyboard with the screen.
active(success)
focus_events.clear()
key("Tab")
key("shift+Tab")
pump(0.5)
focused = [d.name for d in descendants(success) if d.getState().contains(pyatspi.STATE_FOCUSED)]
if focus_events or focused:
    fail("Tab on the success screen moved the focus to %s (focused: %s)" % (focus_events, focused))
if not success.getState().contains(pyatspi.STATE_ACTIVE):
    fail("Tab took the keyboard away from the success screen")
report("success screen (%s)" % played, started, 3, 0)
value_events.clear()
press(on)
gone("Glückwunsch")
active(main)

# Game over in the endless game, nothing caught any more: the lost lives
# are told as they go, which they only are when the game went on.
started = time.monotonic()
over = window("Game Over", "dialog", 180)
if "Leben" not in value_events:
    fail("no life lost was told (changes of %s)" % value_events)
name_edit = check(over, "text", "Name", action=None)
check(over, "text", "Gemeinde", action=None)
online = check(over, "check box", "Eintrag in online-Highscore-Liste (Internetzugang erforderlich)",
               action=None)
retry = check(over, "push button", "Neuer Versuch", "Punkte online übertragen und neuer Versuch",
              focusable=False)
if not name_edit.getState().contains(pyatspi.STATE_FOCUSED):
    fail("the game-over screen opens with the focus elsewhere than on 'Name'")
active(over)
tab_reports(over, ["Tab", "Tab"], ["Gemeinde", online.name])
press(online)  # unchecked: the next game comes without going online
pump(0.5)
if online.getState().contains(pyatspi.STATE_CHECKED):
    fail("the check box is still checked after its action")
report("game-over screen", started, 4, 2)
press(retry)

level = window("Auswahl", "dialog")
press(the(level, "link", "Ende"))
print("all screens read as they should")
