#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "app/quilloraapp.h"

namespace quillora {

// The main view's own handlers: what runs each time it comes on screen, and what it
// does with an "openVideoFile" request. Made by the main view's QML, which sets
// `app`; lives as long as that view.
class MainViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::QuilloraApp *app READ app WRITE setApp NOTIFY appChanged)
    // The name of the last file this view sent to the player; empty before the first.
    Q_PROPERTY(QString openedFileName READ openedFileName NOTIFY openedFileNameChanged)
public:
    using QObject::QObject;

    QuilloraApp *app() const { return m_app; }
    void setApp(QuilloraApp *app);
    QString openedFileName() const { return m_openedFileName; }

    // The main view came on screen: the theme styles every window, and a file that
    // arrived before the view existed is opened (and no longer pending).
    Q_INVOKABLE void handleMainWindowAppear();
    // A file opened while the view shows opens at once. When it is the file still
    // pending, it stops being pending, so a later showing does not reopen it over
    // whatever is open then.
    void handleOpenVideoFile(const QUrl &url);

signals:
    void appChanged();
    void openedFileNameChanged();

private:
    void open(const QUrl &file);

    QPointer<QuilloraApp> m_app;
    QMetaObject::Connection m_openConnection;
    QString m_openedFileName;
};

} // namespace quillora
