#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quillora {

// Opens links in the user's browser: only https addresses, everything else goes
// nowhere. The web player hands it the links and windows its page asks for; tests
// give it an opener that records instead.
class BrowserOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using UrlOpener = std::function<void(const QUrl &)>;

    // Without an opener, the desktop's URL handler.
    explicit BrowserOpener(QObject *parent = nullptr);
    BrowserOpener(UrlOpener opener, QObject *parent = nullptr);

    // Whether `url` was handed on.
    Q_INVOKABLE bool open(const QUrl &url);

private:
    UrlOpener m_opener;
};

} // namespace quillora
