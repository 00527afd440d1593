#pragma once

#include "ai/synthesis/synthesisservice.h"
#include "graphpages/clusterlistmodel.h"
#include "store/brief.h"
#include "store/compileddocument.h"
#include "store/video.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillora {

class AppDatabase;

// The synthesis page's state: every brief and video as read when the page appears,
// the tension map with the user's decisions, the last compiled document and which
// panel shows. It owns its synthesis service. Made afresh at each opening, on the
// GUI thread. One action runs at a time: a press while the service works starts
// nothing. The service's last status stays readable after the action ends.
class SynthesisPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::SynthesisPageModel::Panel panel READ panel NOTIFY panelChanged)
    // "Synthesize across <n> processed videos", n the number of briefs.
    Q_PROPERTY(QString startTitle READ startTitle NOTIFY dataChanged)
    // Two briefs or more: the scope field and "Build Tension Map" show, else the hint.
    Q_PROPERTY(bool canBuild READ canBuild NOTIFY dataChanged)
    Q_PROPERTY(QString scopeQuery READ scopeQuery WRITE setScopeQuery NOTIFY scopeQueryChanged)
    Q_PROPERTY(QAbstractListModel *clusters READ clustersModel CONSTANT)
    // "Tension Map — <n> clusters"
    Q_PROPERTY(QString tensionMapTitle READ tensionMapTitle NOTIFY clustersChanged)
    // Whether a provider is configured; without one the two actions are disabled.
    Q_PROPERTY(bool hasProvider READ hasProvider WRITE setHasProvider NOTIFY hasProviderChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    // The service's status: its progress while it works, then its last word.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString documentTitle READ documentTitle NOTIFY documentChanged)
    Q_PROPERTY(QString documentBody READ documentBody NOTIFY documentChanged)

public:
    enum class Panel { Start, TensionMap, Result };
    Q_ENUM(Panel)

    using Clipboard = std::function<void(const QString &text)>;

    // Over the shared AI manager and store, with the system clipboard: the form the
    // page creates. It follows the manager as providers come and go.
    explicit SynthesisPageModel(QObject *parent = nullptr);
    SynthesisPageModel(SynthesisService::ProviderList providers, AppDatabase &database, bool hasProvider,
                       Clipboard clipboard, QObject *parent = nullptr);
    ~SynthesisPageModel() override;

    // The title every document is compiled under; the page offers no way to change it.
    static inline const QString docTitle = QStringLiteral("Research Synthesis");

    Panel panel() const;
    const std::vector<Brief> &briefs() const { return m_briefs; }
    const std::vector<Video> &videos() const { return m_videos; }
    const std::vector<TopicCluster> &clusters() const { return m_clusters.clusters(); }
    const ClusterListModel &clusterRows() const { return m_clusters; }
    const std::optional<CompiledDocument> &compiledDoc() const { return m_compiledDoc; }
    bool showResult() const { return m_showResult; }

    QString startTitle() const;
    bool canBuild() const { return m_briefs.size() >= 2; }
    QString scopeQuery() const { return m_scopeQuery; }
    void setScopeQuery(const QString &query);
    QString tensionMapTitle() const;
    bool hasProvider() const { return m_hasProvider; }
    void setHasProvider(bool has);
    bool isProcessing() const;
    QString status() const;
    QString documentTitle() const;
    QString documentBody() const;

    // Run when the page appears: every brief and every video; a failed read gives none.
    Q_INVOKABLE void loadData();
    // "Build Tension Map": the clusters of the briefs' claims; the scope plays no part.
    Q_INVOKABLE void buildTensionMap();
    // "Deep Analysis": classifies the clusters as they are now; when it ends, only the
    // classifications it returns are written into the rows, so decisions taken
    // meanwhile stay.
    Q_INVOKABLE void startDeepAnalysis();
    // "Compile Document": the document of the clusters with their decisions, over the
    // scope (or "all" when it is empty); success opens the result panel, a failure
    // keeps the map and drops the previous document.
    Q_INVOKABLE void startCompile();
    // The picker of row `row` chose entry `index` (Keep, Merge, Contrast, Exclude).
    Q_INVOKABLE void setDecision(int row, int index);
    // "Copy Markdown": the document's body, exactly, as plain text.
    Q_INVOKABLE void copyMarkdown();
    // "Back to Map": the map and its decisions as they were; the document is kept.
    Q_INVOKABLE void backToMap();

signals:
    void panelChanged();
    void dataChanged();
    void scopeQueryChanged();
    void clustersChanged();
    void isProcessingChanged();
    void statusChanged();
    void documentChanged();
    void hasProviderChanged();

private:
    SynthesisPageModel(std::unique_ptr<SynthesisService> service, AppDatabase &database, bool hasProvider,
                       Clipboard clipboard, QObject *parent);
    QAbstractListModel *clustersModel() { return &m_clusters; }
    QCoro::Task<> analyse();
    QCoro::Task<> compile();
    void setShowResult(bool show);

    AppDatabase &m_database;
    std::unique_ptr<SynthesisService> m_service;
    bool m_hasProvider;
    Clipboard m_clipboard;

    std::vector<Brief> m_briefs;
    std::vector<Video> m_videos;
    ClusterListModel m_clusters;
    std::optional<CompiledDocument> m_compiledDoc;
    QString m_scopeQuery;
    bool m_showResult = false;
};

} // namespace quillora
