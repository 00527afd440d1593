"""The settings sheet over the main window, opened and closed from the toolbar, and the windows opened after it
has closed (the Live Monitor) open and close while Quillora goes on."""
from harness import entry


def open_and_close_the_settings_sheet(s, screenshot=None):
    s.click(name="Settings", role="push button")
    s.wait_for(name="Appearance", role="label")
    if screenshot:
        s.screenshot(screenshot)
    s.click(name="Close Settings", role="push button")
    s.wait_gone(name="Close Settings", role="push button")


@entry("closing_the_settings_sheet_leaves_the_next_windows_working")
def closing_the_settings_sheet_leaves_the_next_windows_working(s):
    s.skip_onboarding()
    s.app.start()

    with s.step("open the settings sheet from the toolbar and close it, twice"):
        open_and_close_the_settings_sheet(s, screenshot="settings-sheet")
        open_and_close_the_settings_sheet(s)

    for opening in ("first", "second"):
        with s.step(f"open the Live Monitor from the toolbar and close it, the {opening} time"):
            s.click(name="Live", role="push button")
            s.window(name="Live Monitor")
            s.click(name="Close Live Monitor", role="push button")
            s.wait_until(lambda: all(w.name != "Live Monitor" for w in s.app.accessible.windows()),
                         "the Live Monitor's window to close")
            assert s.app.running, "Quillora ended after the Live Monitor closed"

    with s.step("the main window still answers: the settings sheet opens and closes once more"):
        open_and_close_the_settings_sheet(s)
        assert s.app.running
