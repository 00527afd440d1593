#include "live/coveragebriefpresenter.h"

#include "export/desktopsavedialog.h"
#include "export/exportfeedback.h"
#include "live/coveragebriefservice.h"

namespace quillora {

CoverageBriefPresenterCollaborators CoverageBriefPresenterCollaborators::defaults()
{
    return {
        [] { return new CoverageBriefService(); },
        std::make_shared<DesktopSaveDialog>(),
        std::make_shared<DesktopFeedback>(),
    };
}

CoverageBriefPresenter::CoverageBriefPresenter(QObject *parent)
    : CoverageBriefPresenter(CoverageBriefPresenterCollaborators::defaults(), parent)
{
}

CoverageBriefPresenter::CoverageBriefPresenter(CoverageBriefPresenterCollaborators collaborators, QObject *parent)
    : QObject(parent),
      m_makeBriefService(std::move(collaborators.makeBriefService)),
      m_saveDialog(std::move(collaborators.saveDialog)),
      m_feedback(std::move(collaborators.feedback))
{
}

CoverageBriefPresenter::~CoverageBriefPresenter()
{
    if (!m_briefService)
        return;
    // A run still going stores its brief; nothing shows it.
    m_briefService->disconnect(this);
    m_briefService->releaseWhenIdle();
}

CoverageBriefService &CoverageBriefPresenter::briefService()
{
    // Made at the first brief, so a page that never asks for one reaches no provider.
    if (!m_briefService) {
        m_briefService = m_makeBriefService();
        connect(m_briefService, &CoverageBriefService::isGeneratingChanged, this,
                &CoverageBriefPresenter::isGeneratingChanged);
    }
    return *m_briefService;
}

void CoverageBriefPresenter::setMonitor(LiveMonitorService *monitor)
{
    if (m_monitor == monitor)
        return;
    m_monitor = monitor;
    Q_EMIT monitorChanged();
}

bool CoverageBriefPresenter::isGenerating() const { return m_briefService && m_briefService->isGenerating(); }

QString CoverageBriefPresenter::buttonTitle() const
{
    return isGenerating() ? QStringLiteral("Generating\u2026") : QStringLiteral("Generate Brief");
}

void CoverageBriefPresenter::generateBrief()
{
    // The run goes on by itself; the page follows it through the presenter's state.
    QCoro::Task<> run = generateForCurrentCoverage();
    Q_UNUSED(run);
}

QCoro::Task<> CoverageBriefPresenter::generateForCurrentCoverage()
{
    if (!m_monitor || !m_monitor->currentCoverage())
        co_return;
    const CoverageSession coverage = *m_monitor->currentCoverage();
    QPointer<CoverageBriefPresenter> self(this);
    // Lives until its run ends, even when the page goes first (releaseWhenIdle).
    CoverageBriefService *service = &briefService();
    QCoro::Task<std::optional<CoverageBrief>> generating = service->generateBrief(coverage);
    const std::optional<CoverageBrief> brief = co_await std::move(generating);
    if (!self)
        co_return;
    if (!brief || !service->lastBrief()) {
        setBriefError(service->status());
        co_return;
    }
    // Named after the coverage current by now, which may have ended meanwhile.
    const QString name = m_monitor && m_monitor->currentCoverage() ? m_monitor->currentCoverageName()
                                                                   : QStringLiteral("Coverage");
    if (m_briefPanel)
        m_briefPanel->deleteLater();
    m_briefPanel = new CoverageBriefPanel(*service->lastBrief(), name, m_saveDialog, m_feedback, this);
    Q_EMIT briefPanelChanged();
}

void CoverageBriefPresenter::closeBrief()
{
    if (!m_briefPanel)
        return;
    // The sheet may still be closing over it.
    m_briefPanel->deleteLater();
    m_briefPanel = nullptr;
    Q_EMIT briefPanelChanged();
}

void CoverageBriefPresenter::setBriefError(std::optional<QString> text)
{
    if (m_briefError == text)
        return;
    m_briefError = std::move(text);
    Q_EMIT briefErrorChanged();
}

void CoverageBriefPresenter::clearBriefError() { setBriefError(std::nullopt); }

} // namespace quillora
