/*
 * Opens and owns one xcb connection together with the root window of the display's chosen screen,
 * and remembers the atoms looked up through it.
 */
#include "recording/x11/xconnection.h"

#include "recording/recordingtexts.h"

#include <cstring>

namespace quillora {

Result<std::unique_ptr<XConnection>, QString> XConnection::open()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (const int error = xcb_connection_has_error(connection); error != 0) {
        // xcb_connect returns a connection object even when it fails, and that must be
        // disconnected as well.
        xcb_disconnect(connection);
        return Failure{RecordingTexts::xServerUnreachable(qEnvironmentVariable("DISPLAY"), error)};
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen $DISPLAY names; running out of screens on the way leaves rem at 0,
    // reported below as missing.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return Failure{RecordingTexts::xScreenMissing(screenNumber)};
    }
    return std::unique_ptr<XConnection>(new XConnection(connection, screens.data->root));
}

XConnection::~XConnection() { xcb_disconnect(m_connection); }

bool XConnection::hasExtension(xcb_extension_t &extension) const
{
    // xcb caches this reply and keeps owning it, so it isn't wrapped in takeReply().
    const xcb_query_extension_reply_t *present = xcb_get_extension_data(m_connection, &extension);
    return present && present->present;
}

xcb_atom_t XConnection::atom(const char *name)
{
    const QByteArray key(name);
    if (const auto known = m_atoms.constFind(key); known != m_atoms.cend())
        return *known;
    const auto reply = takeReply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(key.size()), name), nullptr));
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failed lookup is remembered too, as XCB_ATOM_NONE, and not asked again.
    m_atoms.insert(key, atom);
    return atom;
}

} // namespace quillora
