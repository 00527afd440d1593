#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillora {

// Files opened with the application (at launch, or handed over by a second start)
// on their way to the main window. When the first file of a request is a local,
// readable regular file, it is kept in `pendingOpenURL` and announced as
// "openVideoFile"; every Quillora pack of the request goes to the pack import
// alone, in order. Anything else (an address, a folder, a missing file) is
// ignored, so no address is ever streamed or stored as a local video. One object
// on the GUI thread, owned by the application.
class AppEvents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application")
    Q_PROPERTY(QUrl pendingOpenURL READ pendingOpenURL NOTIFY pendingOpenURLChanged)
public:
    using QObject::QObject;

    // The file a command-line argument names: a path (relative to the working
    // folder) or a "file:" URL of an existing regular file; nothing otherwise.
    static std::optional<QUrl> localFileFromArgument(const QString &argument);
    // The same test for a URL the system delivers.
    static std::optional<QUrl> localFile(const QUrl &url);
    // Whether the file is a Quillora pack (".quillora", in any letter case).
    static bool isPack(const QUrl &file);

    QUrl pendingOpenURL() const { return m_pendingOpenURL; }

    // The system's open request: every pack, and only the first URL as a video.
    void openURLs(const QList<QUrl> &urls);
    // Empties `pendingOpenURL` and returns what it held (an empty URL when nothing).
    QUrl takePendingOpenURL();
    // The main window opened `url`: when it is the one still pending, it is no
    // longer pending, so a later showing of the main view does not open it again.
    void markOpened(const QUrl &url);

signals:
    void pendingOpenURLChanged();
    // "openVideoFile": a local media file to open in the player.
    void openVideoFile(const QUrl &url);
    // A pack file to import; the player never sees it.
    void openPackFile(const QUrl &url);
    // "quilloraLibraryDidChange": videos were added to the library behind the
    // library page's back (a pack import); the page reloads.
    void quilloraLibraryDidChange();

private:
    void setPendingOpenURL(const QUrl &url);

    QUrl m_pendingOpenURL;
};

} // namespace quillora
