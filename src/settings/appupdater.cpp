/*
 * Mirrors whether an update check is possible from the controller it owns, and passes requests for
 * a check on to it.
 */
#include "settings/appupdater.h"

namespace quillora {

AppUpdater::AppUpdater(std::unique_ptr<UpdaterController> controller, QObject *parent)
    : QObject(parent), m_controller(std::move(controller))
{
    connect(m_controller.get(), &UpdaterController::canCheckForUpdatesChanged, this,
            [this] { setCanCheckForUpdates(m_controller->canCheckForUpdates()); });
    // The signal reports only later changes, so the starting value is fetched here.
    setCanCheckForUpdates(m_controller->canCheckForUpdates());
}

AppUpdater &AppUpdater::shared()
{
    static AppUpdater instance(std::make_unique<NoUpdaterController>());
    return instance;
}

void AppUpdater::checkForUpdates() { m_controller->checkForUpdates(); }

void AppUpdater::setCanCheckForUpdates(bool value)
{
    // Listeners hear only of real changes, not repeated values.
    if (m_canCheckForUpdates == value)
        return;
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged();
}

} // namespace quillora
