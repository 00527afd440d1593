/*
 * Drives the first-run steps and mirrors the local model's download for the view. Step changes go
 * through `setStep`, while the download state is not stored here: it is read from the manager on
 * each call, and the manager's signals are relayed to tell the view to read again. When the model
 * becomes ready during the local AI step, a timer moves on to the last step.
 */
#include "app/onboardingmodel.h"

#include "ai/providers/downloadprogress.h"
#include "ai/providers/localaimodel.h"
#include "ai/providers/localmodelmanager.h"
#include "player/clock.h"

namespace quillora {

// `m_ownedClock` is declared before `m_clock`, so the clock exists by the time the reference binds
// to it.
OnboardingModel::OnboardingModel(QObject *parent)
    : QObject(parent), m_ownedClock(std::make_unique<SystemClock>()), m_manager(LocalModelManager::shared()),
      m_clock(*m_ownedClock)
{
    connectManager();
}

// The manager and clock are held by reference and must outlive this object; `m_ownedClock` stays
// null.
OnboardingModel::OnboardingModel(LocalModelManager &manager, Clock &clock, QObject *parent)
    : QObject(parent), m_manager(manager), m_clock(clock)
{
    connectManager();
}

// Defined here because the owning pointers need the complete clock types, which the header only
// forward-declares. Members go in reverse order, so `m_advance` is destroyed before the owned
// clock.
OnboardingModel::~OnboardingModel() = default;

void OnboardingModel::connectManager()
{
    connect(&m_manager, &LocalModelManager::isReadyChanged, this, &OnboardingModel::modelStateChanged);
    connect(&m_manager, &LocalModelManager::isDownloadingChanged, this, &OnboardingModel::modelStateChanged);
    connect(&m_manager, &LocalModelManager::isReadyChanged, this, &OnboardingModel::modelBecameReady);
    connect(&m_manager, &LocalModelManager::downloadProgressChanged, this, &OnboardingModel::downloadChanged);
    connect(&m_manager, &LocalModelManager::statusChanged, this, &OnboardingModel::downloadChanged);
    // A failure shows once the download has stopped, which may come after its status.
    connect(&m_manager, &LocalModelManager::isDownloadingChanged, this, &OnboardingModel::downloadChanged);
}

QString OnboardingModel::transcriptionDetail(WhisperModel model)
{
    return QStringLiteral("Nothing leaves your machine — the model downloads on first use (%1).").arg(model.sizeLabel());
}

QString OnboardingModel::localModelIntro() const
{
    return QStringLiteral("Quillora runs a small AI model on your computer for briefs and synthesis. Download it "
                          "once (%1) and everything stays on-device — no API key, no cloud.")
        .arg(approximateDownloadSize(loadSavedLocalAIModel()));
}

QString OnboardingModel::percentText(double fraction) { return downloadPercentText(fraction); }

void OnboardingModel::setApp(QuilloraApp *app)
{
    if (m_app == app)
        return;
    m_app = app;
    emit appChanged();
}

QString OnboardingModel::primaryLabel() const
{
    return m_step < lastStep ? QStringLiteral("Next") : QStringLiteral("Get Started");
}

QList<bool> OnboardingModel::litDots() const
{
    // On step 1 the result is true, true, false, false.
    QList<bool> dots;
    for (int dot = 0; dot <= lastStep; ++dot)
        dots.append(dot <= m_step);
    return dots;
}

QString OnboardingModel::transcriptionDetail() const
{
    return transcriptionDetail(WhisperModel::loadSaved());
}

OnboardingModel::ModelState OnboardingModel::modelState() const
{
    if (m_manager.isReady())
        return ModelState::Ready;
    if (m_manager.isDownloading())
        return ModelState::Downloading;
    return ModelState::Offered;
}

double OnboardingModel::downloadProgress() const
{
    return boundedDownloadFraction(m_manager.downloadProgress());
}

QString OnboardingModel::downloadStatus() const
{
    return m_manager.status();
}

QString OnboardingModel::downloadFailure() const
{
    const QString status = m_manager.status();
    // The status text alone is not enough: a leftover failure message stays hidden while a new
    // download runs or once the model is ready.
    const bool failed = modelState() == ModelState::Offered && status.startsWith(QLatin1String("Download failed: "));
    return failed ? status : QString();
}

void OnboardingModel::goBack()
{
    if (showsBack())
        setStep(m_step - 1);
}

void OnboardingModel::goForward()
{
    if (m_step < lastStep) {
        setStep(m_step + 1);
        return;
    }
    // `m_app` is null when it was never set or the application object has gone; the last step then
    // does nothing.
    if (m_app)
        m_app->completeOnboarding();
}

void OnboardingModel::downloadModel()
{
    // The saved choice is read at the press, from the same setting that `localModelIntro` takes
    // its size from.
    m_manager.downloadModel(loadSavedLocalAIModel());
}

void OnboardingModel::cancelDownload() { m_manager.cancelDownload(); }

// Does not check the range: callers keep the step within 0 to `lastStep`. Setting the current step
// again emits nothing, so the timer firing after the user has reached the last step is harmless.
void OnboardingModel::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    emit stepChanged();
}

void OnboardingModel::modelBecameReady()
{
    // Only a change while step 2 shows moves on, and then whatever the user does in
    // the meantime: the model being ready when the step first shows does not.
    if (!m_manager.isReady() || m_step != localAIStep)
        return;
    // `m_advance` owns the running timer, and starting another replaces it.
    m_advance = m_clock.start(advanceDelay, false, [this] {
        setStep(lastStep);
        m_advance.reset();
    });
}

} // namespace quillora
