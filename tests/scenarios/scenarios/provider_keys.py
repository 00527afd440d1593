"""A provider's key typed into the settings page as a user types it: in the main window's Settings sheet
and in the settings window alike."""


def settings_page(s, within=None):
    """The settings page's scrolling column (the panel that holds its sections), in `within` if given."""
    return s.wait_for(role="panel", within=within,
                      predicate=lambda c: any(child.name == "Appearance" for child in c.children()))


def key_field(s, page, provider):
    """The key field under `provider`'s title (the bus gives a password field no name), scrolled whole
    into view. The page goes on scrolling after the wheel stops, so the field is taken once it holds still:
    a click at a place read while it still moves, or on a field cut by the window's edge, misses it."""
    title = s.scroll_to(page, name=provider, role="label", within=page)
    s.scroll_into_view(page, s.below(title, role="password text", within=page))

    def field():
        title = s.find(name=provider, role="label", within=page)
        return s.below(title, role="password text", within=page) if title is not None else None
    return s.wait_still(field, f"{provider}'s key field")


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
