"""Another program's window on the scenario's desktop (a meeting's, say): a top-level X window with a
title and an application name, whose picture changes ten times a second, until the process is ended.

    python3 otherwindow.py TITLE APPLICATION WIDTH HEIGHT

Prints "shown <window id>" once the window manager has mapped it."""

import select
import sys

from Xlib import X, Xatom, display as xdisplay


def main(title, application, width, height):
    shown = xdisplay.Display()
    screen = shown.screen()
    window = screen.root.create_window(40, 40, width, height, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                       background_pixel=screen.white_pixel,
                                       event_mask=X.ExposureMask | X.StructureNotifyMask)
    window.change_property(Xatom.WM_NAME, Xatom.STRING, 8, title.encode("latin-1", "replace"))
    window.change_property(shown.intern_atom("_NET_WM_NAME"), shown.intern_atom("UTF8_STRING"), 8,
                           title.encode("utf-8"))
    window.set_wm_class(application.lower(), application)
    window.set_wm_normal_hints(flags=0x30, min_width=width, min_height=height, max_width=width, max_height=height)
    window.map()
    colours = [screen.default_colormap.alloc_color(r, g, b).pixel
               for r, g, b in ((0xffff, 0x4000, 0x4000), (0x4000, 0xc000, 0x4000), (0x4000, 0x4000, 0xffff))]
    pen = window.create_gc(foreground=screen.black_pixel, background=screen.white_pixel)
    frame = 0
    announced = False
    while True:
        while shown.pending_events():
            event = shown.next_event()
            if event.type == X.MapNotify and not announced:
                print(f"shown {window.id}", flush=True)
                announced = True
        # A band that moves across a still field, so any two frames differ.
        pen.change(foreground=screen.white_pixel)
        window.fill_rectangle(pen, 0, 0, width, height)
        pen.change(foreground=colours[(frame // 10) % len(colours)])
        window.fill_rectangle(pen, (frame * 8) % width, 0, width // 6, height)
        pen.change(foreground=screen.black_pixel)
        window.draw_text(pen, 20, 30, f"{title} {frame}".replace("\u2014", "-").encode("latin-1", "replace"))
        shown.flush()
        frame += 1
        select.select([shown.fileno()], [], [], 0.1)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
