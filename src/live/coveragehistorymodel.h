#pragma once

#include "export/filedialog.h"
#include "live/coveragebriefpanel.h"
#include "live/coverageexporter.h"
#include "live/coveragelistmodel.h"
#include "live/livemonitorservice.h"
#include "store/coveragebrief.h"
#include "store/coveragesession.h"
#include "store/livecapture.h"
#include "store/livequote.h"
#include "store/livesession.h"
#include "ui/recordlistmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillora {

class AppDatabase;
class CoverageBriefService;
class ExportFeedback;
class SaveDialog;

// What the coverage history page works with. The defaults are the application's own:
// the shared store, a brief service of its own, the bundle export's sources, the
// export area's folder dialog, and the desktop's alerts, file manager and save dialog.
struct CoverageHistoryCollaborators {
    AppDatabase *store = nullptr;
    // A new brief service for the page, which hands it back with releaseWhenIdle().
    std::function<CoverageBriefService *()> makeBriefService;
    CoverageExporter::BundleSources bundleSources;
    // The folder the user picks; nothing when they cancel.
    std::function<std::optional<QString>(const FileDialogSetup &)> chooseFolder;
    std::shared_ptr<ExportFeedback> feedback;
    std::shared_ptr<SaveDialog> saveDialog;

    static CoverageHistoryCollaborators defaults();
};

// The model of the coverage history page: every coverage, newest first, the one
// selected with what it gathered (streams, quotes, captures, briefs), its brief,
// export and deletion, and every text the page shows. Made afresh each time the page
// opens, with the live page's monitor. GUI thread.
class CoverageHistoryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::LiveMonitorService *monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(QAbstractListModel *coverages READ coveragesModel CONSTANT)
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // Whether the selection names a listed coverage; the placeholder shows otherwise.
    Q_PROPERTY(bool showsDetail READ showsDetail NOTIFY detailChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY detailChanged)
    Q_PROPERTY(QString dateRangeText READ dateRangeText NOTIFY detailChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY detailChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY detailChanged)
    Q_PROPERTY(int streamCount READ streamCount NOTIFY detailChanged)
    Q_PROPERTY(int quoteCount READ quoteCount NOTIFY detailChanged)
    Q_PROPERTY(int captureCount READ captureCount NOTIFY detailChanged)
    Q_PROPERTY(int briefCount READ briefCount NOTIFY detailChanged)
    // Empty when the section is not shown.
    Q_PROPERTY(QString streamsHeading READ streamsHeading NOTIFY detailChanged)
    Q_PROPERTY(QAbstractListModel *streams READ streamsModel CONSTANT)
    Q_PROPERTY(QString quotesHeading READ quotesHeading NOTIFY detailChanged)
    Q_PROPERTY(QAbstractListModel *shownQuotes READ shownQuotesModel CONSTANT)
    Q_PROPERTY(QString moreQuotesText READ moreQuotesText NOTIFY detailChanged)
    Q_PROPERTY(bool canOpenBrief READ canOpenBrief NOTIFY detailChanged)
    Q_PROPERTY(QString briefButtonTitle READ briefButtonTitle NOTIFY briefButtonChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY briefButtonChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)
    Q_PROPERTY(quillora::CoverageBriefPanel *briefPanel READ briefPanel NOTIFY briefPanelChanged)
    Q_PROPERTY(bool hasExportError READ hasExportError NOTIFY exportErrorChanged)
    Q_PROPERTY(QString exportError READ exportErrorText NOTIFY exportErrorChanged)
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY confirmDeleteChanged)

public:
    // The most quotes the page lists; the bundle holds them all.
    static constexpr int kListedQuotes = 8;

    explicit CoverageHistoryModel(QObject *parent = nullptr);
    explicit CoverageHistoryModel(CoverageHistoryCollaborators collaborators, QObject *parent = nullptr);
    ~CoverageHistoryModel() override;

    LiveMonitorService *monitor() const { return m_monitor; }
    void setMonitor(LiveMonitorService *monitor);
    QAbstractListModel *coveragesModel() { return &m_coverages; }
    const std::vector<CoverageSession> &coverages() const { return m_coverages.coverages(); }
    QString selection() const { return m_selection; }
    void setSelection(const QString &id);

    // The selected coverage when it is listed.
    std::optional<CoverageSession> shownCoverage() const;
    bool showsDetail() const { return shownCoverage().has_value(); }
    QString placeholderText() const { return QStringLiteral("Select a coverage to view its contents"); }
    QString title() const;
    QString dateRangeText() const;
    bool isRunning() const;
    QString statusText() const;
    const std::vector<LiveSession> &sessions() const { return m_sessions.records(); }
    const std::vector<LiveQuote> &quotes() const { return m_quotes; }
    const std::vector<LiveCapture> &captures() const { return m_captures; }
    const std::vector<CoverageBrief> &briefs() const { return m_briefs; }
    int streamCount() const { return int(m_sessions.records().size()); }
    int quoteCount() const { return int(m_quotes.size()); }
    int captureCount() const { return int(m_captures.size()); }
    int briefCount() const { return int(m_briefs.size()); }
    QString streamsHeading() const;
    QAbstractListModel *streamsModel() { return &m_sessions; }
    QString quotesHeading() const;
    const std::vector<LiveQuote> &shownQuotes() const { return m_shownQuotes.records(); }
    QAbstractListModel *shownQuotesModel() { return &m_shownQuotes; }
    QString moreQuotesText() const;
    bool canOpenBrief() const { return !m_briefs.empty(); }
    QString briefButtonTitle() const;
    bool isGenerating() const;
    bool isExporting() const { return m_isExporting; }
    CoverageBriefPanel *briefPanel() const { return m_briefPanel; }
    bool hasExportError() const { return m_exportError.has_value(); }
    QString exportErrorText() const { return m_exportError.value_or(QString()); }
    bool confirmingDelete() const { return m_confirmDeleteId.has_value(); }

    // Reads every coverage again; selects the newest when nothing is selected.
    Q_INVOKABLE void loadCoverages();
    // Reads the four lists of `coverageId`, each on its own; none empties them.
    void loadDetail(const std::optional<QString> &coverageId);

    // Shows the newest brief in the brief sheet.
    Q_INVOKABLE void openBrief();
    Q_INVOKABLE void closeBrief();
    // A new brief of the shown coverage; shown when it comes, else its failure in the alert.
    Q_INVOKABLE void startBriefGeneration();
    // Asks for a folder and writes the shown coverage's bundle into it, revealing it.
    Q_INVOKABLE void exportBundle();
    Q_INVOKABLE void clearExportError();
    // The confirmation first; then the coverage, its streams and what they recorded go.
    Q_INVOKABLE void requestDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void confirmDelete();

    // The awaitable forms of the two long actions, for tests.
    QCoro::Task<> generateBriefForShown();
    QCoro::Task<> exportShown();

Q_SIGNALS:
    void monitorChanged();
    void selectionChanged();
    void detailChanged();
    void briefButtonChanged();
    void isExportingChanged();
    void briefPanelChanged();
    void exportErrorChanged();
    void confirmDeleteChanged();

private:
    void showBrief(const CoverageBrief &brief);
    void setExportError(std::optional<QString> text);
    void setExporting(bool exporting);
    void deleteCoverage(const QString &coverageId);

    AppDatabase &m_store;
    CoverageBriefService *m_briefService; // handed back with releaseWhenIdle()
    CoverageExporter::BundleSources m_bundleSources;
    std::function<std::optional<QString>(const FileDialogSetup &)> m_chooseFolder;
    std::shared_ptr<ExportFeedback> m_feedback;
    std::shared_ptr<SaveDialog> m_saveDialog;
    QPointer<LiveMonitorService> m_monitor;

    CoverageListModel m_coverages;
    QString m_selection;
    RecordListModel<LiveSession> m_sessions;
    std::vector<LiveQuote> m_quotes;
    RecordListModel<LiveQuote> m_shownQuotes;
    std::vector<LiveCapture> m_captures;
    std::vector<CoverageBrief> m_briefs;
    CoverageBriefPanel *m_briefPanel = nullptr;
    std::optional<QString> m_exportError;
    std::optional<QString> m_confirmDeleteId;
    bool m_isExporting = false;
};

} // namespace quillora
