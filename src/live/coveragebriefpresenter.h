#pragma once

#include "live/coveragebriefpanel.h"
#include "live/livemonitorservice.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quillora {

class CoverageBriefService;
class ExportFeedback;
class SaveDialog;

// What the live page's "Generate Brief" works with. The defaults are the
// application's own: a brief service of the page's own and the desktop's save dialog
// and alerts.
struct CoverageBriefPresenterCollaborators {
    // A new brief service for the page, which hands it back with releaseWhenIdle().
    std::function<CoverageBriefService *()> makeBriefService;
    std::shared_ptr<SaveDialog> saveDialog;
    std::shared_ptr<ExportFeedback> feedback;

    static CoverageBriefPresenterCollaborators defaults();
};

// The live page's coverage brief: its "Generate Brief" button, the brief sheet it
// opens and the "Brief generation failed" alert. Made with the page and its monitor;
// a run that outlives the page still stores its brief, and nothing shows it. GUI thread.
class CoverageBriefPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::LiveMonitorService *monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY isGeneratingChanged)
    Q_PROPERTY(quillora::CoverageBriefPanel *briefPanel READ briefPanel NOTIFY briefPanelChanged)
    Q_PROPERTY(bool hasBriefError READ hasBriefError NOTIFY briefErrorChanged)
    Q_PROPERTY(QString briefError READ briefErrorText NOTIFY briefErrorChanged)

public:
    explicit CoverageBriefPresenter(QObject *parent = nullptr);
    explicit CoverageBriefPresenter(CoverageBriefPresenterCollaborators collaborators, QObject *parent = nullptr);
    ~CoverageBriefPresenter() override;

    LiveMonitorService *monitor() const { return m_monitor; }
    void setMonitor(LiveMonitorService *monitor);
    bool isGenerating() const;
    // "Generating…" while a brief is being made, else "Generate Brief".
    QString buttonTitle() const;
    CoverageBriefPanel *briefPanel() const { return m_briefPanel; }
    bool hasBriefError() const { return m_briefError.has_value(); }
    QString briefErrorText() const { return m_briefError.value_or(QString()); }

    // A brief of the coverage current now: its sheet when it comes, else the failure
    // in the alert. Nothing without a current coverage.
    Q_INVOKABLE void generateBrief();
    QCoro::Task<> generateForCurrentCoverage();
    Q_INVOKABLE void closeBrief();
    Q_INVOKABLE void clearBriefError();

Q_SIGNALS:
    void monitorChanged();
    void isGeneratingChanged();
    void briefPanelChanged();
    void briefErrorChanged();

private:
    void setBriefError(std::optional<QString> text);
    CoverageBriefService &briefService();

    std::function<CoverageBriefService *()> m_makeBriefService;
    CoverageBriefService *m_briefService = nullptr; // handed back with releaseWhenIdle()
    std::shared_ptr<SaveDialog> m_saveDialog;
    std::shared_ptr<ExportFeedback> m_feedback;
    QPointer<LiveMonitorService> m_monitor;
    CoverageBriefPanel *m_briefPanel = nullptr;
    std::optional<QString> m_briefError;
};

} // namespace quillora
