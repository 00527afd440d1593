#include "recording/x11/x11windowlist.h"

#include <optional>

namespace quillora {
namespace {

// Longer property values are cut here: titles and class names are far shorter.
constexpr std::uint32_t maximumPropertyWords = 16384;

XReply<xcb_get_property_reply_t> property(XConnection &x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    return takeReply(xcb_get_property_reply(
        x.get(), xcb_get_property(x.get(), 0, window, name, type, 0, maximumPropertyWords), nullptr));
}

QByteArray propertyBytes(const xcb_get_property_reply_t &reply)
{
    return QByteArray(static_cast<const char *>(xcb_get_property_value(&reply)),
                      xcb_get_property_value_length(&reply) * (reply.format / 8));
}

// The window manager's clients; none when no window manager publishes them.
std::optional<QList<xcb_window_t>> clientList(XConnection &x)
{
    const auto reply = property(x, x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32)
        return std::nullopt;
    const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    return QList<xcb_window_t>(ids, ids + xcb_get_property_value_length(reply.get()));
}

bool isViewableInputOutput(XConnection &x, xcb_window_t window)
{
    const auto attributes = takeReply(
        xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
        && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
}

QList<xcb_window_t> viewableChildrenOfRoot(XConnection &x)
{
    QList<xcb_window_t> windows;
    const auto tree = takeReply(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (isViewableInputOutput(x, children[i]))
            windows.append(children[i]);
    }
    return windows;
}

// _NET_WM_NAME in UTF-8, else WM_NAME, which is Latin-1 unless it says otherwise.
QString titleOf(XConnection &x, xcb_window_t window)
{
    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    if (const auto name = property(x, window, x.atom("_NET_WM_NAME"), utf8); name && name->type == utf8)
        return QString::fromUtf8(propertyBytes(*name));
    const auto name = property(x, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    if (!name || name->format != 8)
        return {};
    return name->type == utf8 ? QString::fromUtf8(propertyBytes(*name)) : QString::fromLatin1(propertyBytes(*name));
}

// WM_CLASS holds the instance name and then the class name, each ending in NUL.
QString applicationOf(XConnection &x, xcb_window_t window)
{
    const auto names = property(x, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!names || names->format != 8)
        return {};
    const QList<QByteArray> parts = propertyBytes(*names).split('\0');
    return parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();
}

qint64 processIdOf(XConnection &x, xcb_window_t window)
{
    const auto pid = property(x, window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) < 1)
        return 0;
    return *static_cast<const std::uint32_t *>(xcb_get_property_value(pid.get()));
}

std::optional<QSize> sizeOf(XConnection &x, xcb_window_t window)
{
    const auto geometry = takeReply(xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
    if (!geometry)
        return std::nullopt; // gone since it was listed
    return QSize(geometry->width, geometry->height);
}

} // namespace

QList<X11Window> listPickableWindows(XConnection &x, const OwnWindows &own)
{
    const std::optional<QList<xcb_window_t>> clients = clientList(x);
    const bool fromWindowManager = clients.has_value();
    QList<X11Window> windows;
    for (const xcb_window_t id : fromWindowManager ? *clients : viewableChildrenOfRoot(x)) {
        if (own.windowIds.contains(id))
            continue;
        const std::optional<QSize> size = sizeOf(x, id);
        if (!size)
            continue;
        X11Window window{id, titleOf(x, id), applicationOf(x, id), processIdOf(x, id), *size};
        if (window.processId != 0 && window.processId == own.processId)
            continue;
        // Without a window manager, untitled children of the root are other
        // programs' helpers (menus, tooltips), not windows a person picks.
        if (!fromWindowManager && window.title.isEmpty())
            continue;
        windows.append(window);
    }
    return windows;
}

} // namespace quillora
