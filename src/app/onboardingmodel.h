#pragma once

#include "app/quilloraapp.h"
#include "transcription/whispermodel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace quillora {

class Clock;
class ClockTimer;
class LocalModelManager;

// The first-run introduction's state and rules: the step (0 welcome, 1
// transcription, 2 local AI, 3 ready), the navigation, the step dots, the texts that
// depend on the settings, and the local model's download as step 2 shows it. Made by
// the onboarding view (which sets `app`) over the shared local-model manager, or by a
// test with its own manager and clock; lives on the GUI thread as long as the view.
class OnboardingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::QuilloraApp *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(bool showsBack READ showsBack NOTIFY stepChanged)
    // "Next", or "Get Started" on the last step.
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY stepChanged)
    // One per step: lit up to and including the current one.
    Q_PROPERTY(QList<bool> litDots READ litDots NOTIFY stepChanged)
    // Step 1's second line, with the download size of the chosen Whisper model; read
    // again at each step change, so a change in the settings shows.
    Q_PROPERTY(QString transcriptionDetail READ transcriptionDetail NOTIFY stepChanged)
    // The local AI step's first sentence, with the size of the model its button downloads.
    Q_PROPERTY(QString localModelIntro READ localModelIntro NOTIFY stepChanged)
    Q_PROPERTY(quillora::OnboardingModel::ModelState modelState READ modelState NOTIFY modelStateChanged)
    // The download's fraction, 0 to 1, for the progress bar.
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY downloadChanged)
    Q_PROPERTY(QString downloadStatus READ downloadStatus NOTIFY downloadChanged)
    // "Download failed: …" while the offer is back after a failed download; else empty.
    Q_PROPERTY(QString downloadFailure READ downloadFailure NOTIFY downloadChanged)

public:
    static constexpr int lastStep = 3;
    static constexpr int localAIStep = 2;
    // How long "Model ready" shows before the onboarding moves on by itself.
    static constexpr std::chrono::milliseconds advanceDelay{1500};

    // What step 2 shows of the local model, in this order of precedence.
    enum class ModelState {
        Ready,       // "Model ready"
        Downloading, // the progress bar, the percentage and the manager's status
        Offered,     // "Download Model" and "Skip — I'll set up later"
    };
    Q_ENUM(ModelState)

    // Over the shared local-model manager and the system clock.
    explicit OnboardingModel(QObject *parent = nullptr);
    OnboardingModel(LocalModelManager &manager, Clock &clock, QObject *parent = nullptr);
    ~OnboardingModel() override;

    // "~970 MB" and the like, in step 1's sentence.
    static QString transcriptionDetail(WhisperModel model);
    // The rule every download percentage follows (downloadPercentText).
    static QString percentText(double fraction);

    QuilloraApp *app() const { return m_app.data(); }
    void setApp(QuilloraApp *app);

    int step() const { return m_step; }
    bool showsBack() const { return m_step >= 1; }
    QString primaryLabel() const;
    QList<bool> litDots() const;
    QString transcriptionDetail() const;
    QString localModelIntro() const;
    ModelState modelState() const;
    double downloadProgress() const;
    QString percentText() const { return percentText(downloadProgress()); }
    QString downloadStatus() const;
    QString downloadFailure() const;

    // "Back" (and Escape): one step back; nothing on the first step.
    Q_INVOKABLE void goBack();
    // "Next", "Skip — I'll set up later" and Return: one step on; on the last step,
    // "Get Started".
    Q_INVOKABLE void goForward();
    // "Download Model": the model chosen in the settings, through the shared manager.
    // The download goes on when the onboarding ends.
    Q_INVOKABLE void downloadModel();
    // Back to the offer; what was fetched stays for the next download to resume from.
    Q_INVOKABLE void cancelDownload();

signals:
    void appChanged();
    void stepChanged();
    void modelStateChanged();
    void downloadChanged();

private:
    void connectManager();
    void setStep(int step);
    void modelBecameReady();

    std::unique_ptr<Clock> m_ownedClock;
    LocalModelManager &m_manager;
    Clock &m_clock;
    QPointer<QuilloraApp> m_app;
    int m_step = 0;
    std::unique_ptr<ClockTimer> m_advance;
};

} // namespace quillora
