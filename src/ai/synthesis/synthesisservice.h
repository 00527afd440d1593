#pragma once

#include "ai/providers/aimanager.h"
#include "ai/providers/aiprovider.h"
#include "store/appdatabase.h"
#include "store/brief.h"
#include "store/compileddocument.h"
#include "store/topiccluster.h"
#include "store/video.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace quillora {

// The engine of cross-video synthesis: clusters the claims of many briefs by shared
// words, asks the synthesis provider to classify each cluster and compiles the
// clusters into a saved research document. One object per synthesis page, on the
// GUI thread; nothing but the compiled documents is stored.
class SynthesisService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
public:
    // The providers synthesis may use, best first. Only the first is ever asked.
    using ProviderList = std::function<QList<AIProvider *>()>;

    // The model's answer to a deep-analysis request.
    struct ClassResult {
        QString classification;
    };

    // Asks the manager's configured providers with its routed synthesis type first.
    explicit SynthesisService(AIManager &aiManager = AIManager::shared(), AppDatabase &database = AppDatabase::shared(),
                              QObject *parent = nullptr);
    SynthesisService(ProviderList providers, AppDatabase &database, QObject *parent = nullptr);

    bool isProcessing() const { return m_isProcessing; }
    QString status() const { return m_status; }

    // Synchronous and silent: changes no property.
    static std::vector<TopicCluster> buildTopicClusters(const std::vector<Brief> &briefs,
                                                        const std::vector<Video> &videos);

    // The same clusters in the same order; only a classification the provider names
    // exactly replaces the first one. A failed request leaves its cluster as it was,
    // and the last status says how many failed and the provider's first reason.
    QCoro::Task<std::vector<TopicCluster>> runDeepAnalysis(std::vector<TopicCluster> clusters);

    // The document over every cluster not decided "exclude", saved once. Nothing when
    // the provider's request fails; a failed save still returns the document and
    // says in `status` that it was not saved.
    QCoro::Task<std::optional<CompiledDocument>> compileDocument(QString title, QString scope,
                                                                 std::vector<TopicCluster> clusters,
                                                                 std::vector<Brief> briefs);

signals:
    void isProcessingChanged();
    void statusChanged();

private:
    AIProvider *firstProvider() const;
    void setProcessing(bool processing);
    void setStatus(const QString &status);

    ProviderList m_providers;
    AppDatabase &m_database;
    bool m_isProcessing = false;
    QString m_status;
};

// A missing key or a classification that is not text fails the decode.
void from_json(const nlohmann::json &json, SynthesisService::ClassResult &result);

} // namespace quillora
