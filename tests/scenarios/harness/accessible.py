"""What a screen reader sees of the application: its windows and controls on the accessibility bus,
with their names, roles, states, texts and places on the screen."""

import re


def _pyatspi():
    # Imported on first use: the library finds the accessibility bus through the session bus
    # and X server of the environment it is imported in, which the desktop sets first.
    import pyatspi
    return pyatspi


class Control:
    """One accessible object; every read asks the application afresh."""

    def __init__(self, node):
        self._node = node

    @property
    def name(self):
        return self._node.name or ""

    @property
    def role(self):
        return self._node.getRoleName()

    @property
    def description(self):
        return self._node.description or ""

    def _has(self, state):
        return self._node.getState().contains(state)

    @property
    def showing(self):
        return self._has(_pyatspi().STATE_SHOWING)

    @property
    def enabled(self):
        return self._has(_pyatspi().STATE_ENABLED)

    @property
    def checked(self):
        atspi = _pyatspi()
        return self._has(atspi.STATE_CHECKED) or self._has(atspi.STATE_PRESSED)

    @property
    def focused(self):
        return self._has(_pyatspi().STATE_FOCUSED)

    @property
    def active(self):
        """A window that has the keyboard: what is typed goes to it."""
        return self._has(_pyatspi().STATE_ACTIVE)

    @property
    def selected(self):
        return self._has(_pyatspi().STATE_SELECTED)

    @property
    def extents(self):
        """(x, y, width, height) on the screen."""
        box = self._node.queryComponent().getExtents(_pyatspi().DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    @property
    def center(self):
        x, y, width, height = self.extents
        return x + width // 2, y + height // 2

    @property
    def text(self):
        """A text field's or label's text: its Text interface where it has one, else its name."""
        try:
            text = self._node.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return self.name

    @property
    def value(self):
        return self._node.queryValue().currentValue

    def children(self):
        return [Control(child) for child in self._node if child is not None]

    def describe(self):
        return f"{self.role} '{self.name}'"

    def __repr__(self):
        return f"<{self.describe()}>"


def matches(control, name=None, role=None, name_like=None, predicate=None):
    if role is not None and control.role != role:
        return False
    if name is not None and control.name != name:
        return False
    if name_like is not None and not re.search(name_like, control.name):
        return False
    return predicate is None or predicate(control)


def walk_showing(control, depth=0):
    """The control and everything under it that is on the screen; hidden subtrees are skipped."""
    yield control, depth
    for child in control.children():
        try:
            if child.showing:
                yield from walk_showing(child, depth + 1)
        except Exception:  # gone while we looked
            continue


class Application:
    """The running application as the accessibility bus lists it, found by its name."""

    def __init__(self, name="Quillora", pid=None):
        self._name = name
        self._pid = pid

    def _node(self):
        for app in _pyatspi().Registry.getDesktop(0):
            if app is None or app.name != self._name:
                continue
            if self._pid is not None and app.get_process_id() != self._pid:
                continue
            return app
        return None

    def is_listed(self):
        return self._node() is not None

    def windows(self):
        """Its windows on the screen (frames, dialogs), topmost last as the bus lists them."""
        node = self._node()
        if node is None:
            return []
        return [window for window in (Control(child) for child in node if child is not None) if window.showing]

    def find_all(self, name=None, role=None, name_like=None, predicate=None, within=None):
        roots = [within] if within is not None else self.windows()
        found = []
        for root in roots:
            for control, _ in walk_showing(root):
                if matches(control, name, role, name_like, predicate):
                    found.append(control)
        return found

    def find(self, **criteria):
        found = self.find_all(**criteria)
        return found[0] if found else None

    def outline(self):
        """Every showing control, indented, for a failure's report."""
        lines = []
        for window in self.windows():
            for control, depth in walk_showing(window):
                try:
                    lines.append("  " * depth + control.describe() + ("" if control.enabled else " (disabled)"))
                except Exception:
                    continue
        return "\n".join(lines)
