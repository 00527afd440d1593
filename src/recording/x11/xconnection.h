#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <xcb/xcb.h>

#include <memory>

namespace quillora {

// A connection of our own to the X server of $DISPLAY, never Qt's: the window list and
// each window's frame source open one, so their requests and replies never mix with
// the GUI thread's. One thread at a time.
class XConnection {
public:
    // Fails with why: no server at the display, or no such screen on it.
    static Result<std::unique_ptr<XConnection>, QString> open();
    ~XConnection();
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    xcb_connection_t *get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    // Whether the server has an extension (Composite, MIT-SHM …).
    bool hasExtension(xcb_extension_t &extension) const;
    // The atom of `name`, asked of the server once.
    xcb_atom_t atom(const char *name);
    // Whether the connection broke (the server went away).
    bool hasFailed() const { return xcb_connection_has_error(m_connection) != 0; }

private:
    XConnection(xcb_connection_t *connection, xcb_window_t root) : m_connection(connection), m_root(root) {}

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    QHash<QByteArray, xcb_atom_t> m_atoms;
};

// Owns one reply of xcb, which the caller frees with free().
template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XReply<Reply> takeReply(Reply *reply)
{
    return XReply<Reply>(reply, &std::free);
}

} // namespace quillora
