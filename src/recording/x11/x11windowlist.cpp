#include "recording/x11/x11windowlist.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace quillora {
namespace {

// Longer property values are cut here: titles and class names are far shorter.
constexpr std::uint32_t maximumPropertyWords = 16384;

// A property's value as it was set: its type and its items' bytes.
struct PropertyValue {
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray bytes;
};

// The property `name` of a window, only when it holds items of `format` bits and is of
// `type` (any type for XCB_GET_PROPERTY_TYPE_ANY). Any program can set any property of
// any window in any format, so the reply is read as the items of its own format it
// counts, and never past what the server sent.
std::optional<PropertyValue> readProperty(XConnection &x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                          std::uint8_t format)
{
    const auto reply = takeReply(xcb_get_property_reply(
        x.get(), xcb_get_property(x.get(), 0, window, name, type, 0, maximumPropertyWords), nullptr));
    if (!reply || reply->format != format || (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type))
        return std::nullopt;
    const std::uint64_t itemBytes = format / 8;
    const std::uint64_t sentBytes = std::uint64_t(reply->length) * 4;
    const std::uint64_t items = std::min<std::uint64_t>(reply->value_len, sentBytes / itemBytes);
    return PropertyValue{reply->type, QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                                 qsizetype(items * itemBytes))};
}

// The 32-bit items of a property (window ids, cardinals), which the server sends in
// this machine's byte order.
QList<std::uint32_t> items32(const QByteArray &bytes)
{
    QList<std::uint32_t> items(bytes.size() / qsizetype(sizeof(std::uint32_t)));
    if (!items.isEmpty())
        std::memcpy(items.data(), bytes.constData(), size_t(items.size()) * sizeof(std::uint32_t));
    return items;
}

// The window manager's clients; none when no window manager publishes them.
std::optional<QList<xcb_window_t>> clientList(XConnection &x)
{
    const auto clients = readProperty(x, x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32);
    if (!clients)
        return std::nullopt;
    return items32(clients->bytes);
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
    if (const auto name = readProperty(x, window, x.atom("_NET_WM_NAME"), utf8, 8))
        return QString::fromUtf8(name->bytes);
    const auto name = readProperty(x, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 8);
    if (!name)
        return {};
    return name->type == utf8 ? QString::fromUtf8(name->bytes) : QString::fromLatin1(name->bytes);
}

// WM_CLASS holds the instance name and then the class name, each ending in NUL.
QString applicationOf(XConnection &x, xcb_window_t window)
{
    const auto names = readProperty(x, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8);
    if (!names)
        return {};
    const QList<QByteArray> parts = names->bytes.split('\0');
    return parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();
}

qint64 processIdOf(XConnection &x, xcb_window_t window)
{
    const auto pid = readProperty(x, window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32);
    const QList<std::uint32_t> items = pid ? items32(pid->bytes) : QList<std::uint32_t>();
    return items.isEmpty() ? 0 : items.first();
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
