/*
 * Sends files to the player by two paths that meet in open(): a pending one taken when the view
 * appears, and one delivered by the openVideoFile signal. setApp() has to come first, since it
 * makes that connection and open() uses m_app unchecked.
 */
#include "app/mainviewcontroller.h"

#include "app/appevents.h"
#include "app/quilloraapp.h"
#include "ui/thememanager.h"

#include <QFileInfo>

namespace quillora {

void MainViewController::setApp(QuilloraApp *app)
{
    if (m_app == app)
        return;
    disconnect(m_openConnection);
    m_app = app;
    if (m_app)
        m_openConnection = connect(m_app->events(), &AppEvents::openVideoFile, this,
                                   &MainViewController::handleOpenVideoFile);
    emit appChanged();
}

void MainViewController::handleMainWindowAppear()
{
    ThemeManager::shared().applyToWindows();
    if (!m_app)
        return;
    const QUrl pending = m_app->events()->takePendingOpenURL();
    if (!pending.isEmpty())
        open(pending);
}

void MainViewController::handleOpenVideoFile(const QUrl &url)
{
    if (!m_app || url.isEmpty())
        return;
    m_app->events()->markOpened(url);
    open(url);
}

void MainViewController::open(const QUrl &file)
{
    m_app->openInPlayer(file);
    const QString name = QFileInfo(file.toLocalFile()).fileName();
    // Only the name is compared, so a same-named file from another folder emits nothing.
    if (name != m_openedFileName) {
        m_openedFileName = name;
        emit openedFileNameChanged();
    }
}

} // namespace quillora
