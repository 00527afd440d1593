// A window of another program, for the window mirror's tests: a titled window of one
// colour on the X server of $DISPLAY, with _NET_WM_PID and WM_CLASS set as programs
// set them. Once mapped it prints "window <id>"; then it takes one command a line on
// its standard input and answers "ok" once the X server has done it:
//
//   colour RRGGBB | size WIDTH HEIGHT | unmap | map | destroy
//
//   quillora-test-window TITLE RRGGBB WIDTH HEIGHT
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

void setText(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type, const std::string &text)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, name, type, 8, std::uint32_t(text.size()), text.data());
}

// Waits until the server has handled every request sent so far.
void sync(xcb_connection_t *connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void paint(xcb_connection_t *connection, xcb_window_t window, std::uint32_t colour)
{
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &colour);
    xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s TITLE RRGGBB WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t colour = std::uint32_t(std::strtoul(argv[2], nullptr, 16));
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                      std::uint16_t(std::atoi(argv[3])), std::uint16_t(std::atoi(argv[4])), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &colour);
    const std::string title = argv[1];
    setText(connection, window, atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING"), title);
    setText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    // The instance name and the class name, each ending in NUL.
    const char wmClass[] = "quillora-test-window\0QuilloraTestWindow";
    setText(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string(wmClass, sizeof wmClass));
    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    xcb_map_window(connection, window);
    sync(connection);
    std::cout << "window " << window << std::endl;

    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "colour") {
            std::string hex;
            words >> hex;
            paint(connection, window, std::uint32_t(std::strtoul(hex.c_str(), nullptr, 16)));
        } else if (command == "size") {
            std::uint32_t size[2] = {};
            words >> size[0] >> size[1];
            xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        } else if (command == "unmap") {
            xcb_unmap_window(connection, window);
        } else if (command == "map") {
            xcb_map_window(connection, window);
        } else if (command == "destroy") {
            xcb_destroy_window(connection, window);
        } else {
            std::cout << "unknown " << command << std::endl;
            continue;
        }
        sync(connection);
        std::cout << "ok" << std::endl;
    }
    xcb_disconnect(connection);
    return 0;
}
