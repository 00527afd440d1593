"""A provider's key typed into the settings page as a user types it: in the main window's Settings sheet
and in the settings window alike."""

from harness.waiting import ScenarioFailure


def settings_page(s, within=None):
    """The settings page's scrolling column (the panel that holds its sections), in `within` if given."""
    return s.wait_for(role="panel", within=within,
                      predicate=lambda c: any(child.name == "Appearance" for child in c.children()))


def settled(s, page):
    """Waits until the page stops scrolling: the wheel starts a flick that goes on after the last turn."""
    s.wait_still(lambda: s.find(role="label", within=page), "the settings page")


def lies_in_view(page, control):
    _, top, _, height = control.extents
    _, page_top, _, page_height = page.extents
    return top >= page_top and top + height <= page_top + page_height


def in_view_and_still(s, page, control, what):
    """Scrolls `control` whole into view and lets the page come to rest, again if the flick carried it
    past: a click at a place read while the page still moves misses what it aims at."""
    for _ in range(10):
        s.scroll_into_view(page, control)
        settled(s, page)
        if lies_in_view(page, control):
            return control
    raise ScenarioFailure(f"{what} did not come to rest in view")


def toward_the_top(s, page, control):
    """Turns the wheel until `control` lies in the upper half of the page, or the page scrolls no further,
    so that what stands under it is in view too: the bus lists only what the page shows."""
    x, y = page.center
    _, page_top, _, page_height = page.extents
    for _ in range(20):
        settled(s, page)
        top = control.extents[1]
        if top <= page_top + page_height / 2:
            return
        s.input.wheel(x, y, -1)
        settled(s, page)
        if control.extents[1] == top:
            return  # the page's end


def key_field(s, page, provider):
    """The key field under `provider`'s title (the bus gives a password field no name), whole in view with
    the page at rest."""
    title = in_view_and_still(s, page, s.scroll_to(page, name=provider, role="label", within=page), provider)
    toward_the_top(s, page, title)
    field = s.below(title, role="password text", within=page)
    return in_view_and_still(s, page, field, f"{provider}'s key field")


def enter_key(s, page, provider, key, save_with="button"):
    """Types `key` into `provider`'s field and saves it, with Return or with the button beside the field
    (it says "Update" once a key is stored), then waits for the keyring's answer under the keys."""
    field = key_field(s, page, provider)
    s.type_into(field, key)
    if save_with == "Return":
        s.press("Return")
    else:
        s.click(s.nearest(field, name_like="^(Save|Update)$", role="push button"))
    s.scroll_to(page, name_like="^Key (not )?saved", within=page)
    s.wait_for(name="Key saved to keyring", within=page)
    return field
