#include "app/quilloraapp.h"

#include "app/appdelegate.h"
#include "app/appevents.h"
#include "app/librarytransfercommands.h"
#include "settings/appupdater.h"
#include "settings/globalhotkeyservice.h"

#include <QSettings>

namespace quillora {

QuilloraApp::QuilloraApp() = default;

QuilloraApp::~QuilloraApp() = default;

void QuilloraApp::setOnboardingComplete(bool complete)
{
    if (m_onboardingComplete == complete)
        return;
    m_onboardingComplete = complete;
    emit onboardingCompleteChanged();
}

void QuilloraApp::completeOnboarding()
{
    QSettings settings;
    settings.setValue(QStringLiteral("onboardingComplete"), true);
    settings.sync();
    setOnboardingComplete(true);
}

PlayerViewModel &QuilloraApp::player()
{
    if (!m_player)
        m_player = &PlayerViewModel::shared();
    return *m_player;
}

void QuilloraApp::openInPlayer(const QUrl &file)
{
    player().openLocalFile(file);
    emit openedInPlayer(file);
}

} // namespace quillora
