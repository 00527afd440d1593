"""Opening a file as a user does: the toolbar's Open Video, its path typed into the file dialog."""


def open_through_the_dialog(s, path):
    s.click(name="Open Video", role="push button")
    dialog = s.window(name="Open Video")
    s.type_into(s.wait_for(role="text", name="File name:", within=dialog), path)
    s.press("Return")
    s.wait_gone(role="dialog", name="Open Video")
