"""What a paste would give: the text the X clipboard's owner hands over, asked for as any program asks."""

import select
import time

from Xlib import X, display as xdisplay


def clipboard_text(display_name, within=5.0):
    """The clipboard's text, or None when nothing owns it or its owner gives no text within `within` s."""
    shown = xdisplay.Display(display_name)
    try:
        asker = shown.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        landing = shown.intern_atom("QUILLORA_SCENARIO_PASTE")
        asker.convert_selection(shown.intern_atom("CLIPBOARD"), shown.intern_atom("UTF8_STRING"), landing,
                                X.CurrentTime)
        shown.flush()
        until = time.monotonic() + within
        while time.monotonic() < until:
            while shown.pending_events():
                event = shown.next_event()
                if event.type == X.SelectionNotify:
                    if event.property == X.NONE:
                        return None
                    given = asker.get_full_property(landing, X.AnyPropertyType)
                    return None if given is None else bytes(given.value).decode("utf-8", "replace")
            select.select([shown.fileno()], [], [], max(0.0, until - time.monotonic()))
        return None
    finally:
        shown.close()
