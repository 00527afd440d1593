#pragma once

#include "live/coveragetimeline.h"
#include "store/coveragebrief.h"
#include "store/coveragesession.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace quillora {

class AIManager;
class AppDatabase;

// Turns what a coverage's streams recorded into one timeline, asks the providers in
// turn for a journalist's brief of it and stores the first answer. Each live page owns
// one, on the GUI thread. A run is not cancelled with its page: the page hands the
// service back with releaseWhenIdle(), and the brief of a run still going is stored.
class CoverageBriefService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page that owns it.")
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool hasLastBrief READ hasLastBrief NOTIFY lastBriefChanged)

public:
    using TimelineItem = CoverageTimelineItem;
    // Whole Unix seconds.
    using Clock = std::function<std::int64_t()>;

    // The shared provider manager and store, and the system clock.
    explicit CoverageBriefService(QObject *parent = nullptr);
    CoverageBriefService(AIManager &aiManager, AppDatabase &store, Clock clock, QObject *parent = nullptr);

    bool isGenerating() const { return m_isGenerating; }
    QString status() const { return m_status; }
    // The brief of the latest run that made one; failures leave it.
    const std::optional<CoverageBrief> &lastBrief() const { return m_lastBrief; }
    bool hasLastBrief() const { return m_lastBrief.has_value(); }

    // The coverage's timeline text, read and built on a worker, since a long coverage
    // holds tens of thousands of rows; empty when it has no stream.
    QCoro::Task<QString> buildTimeline(CoverageSession coverage);
    static QString systemText();
    static QString userText(const CoverageSession &coverage, const QString &timeline);

    // A new brief of the coverage, stored; none when no brief was made, and `status`
    // says why. A run already going is not refused: the pages disable their button.
    QCoro::Task<std::optional<CoverageBrief>> generateBrief(CoverageSession coverage);

    // The owner lets go of the service: it is deleted now when no run is going, else
    // once the last run has ended.
    void releaseWhenIdle();

Q_SIGNALS:
    void isGeneratingChanged();
    void statusChanged();
    void lastBriefChanged();

private:
    void setGenerating(bool generating);
    void setStatus(const QString &status);
    void endRun();

    AIManager &m_aiManager;
    AppDatabase &m_store;
    Clock m_clock;

    bool m_isGenerating = false;
    QString m_status;
    std::optional<CoverageBrief> m_lastBrief;
    int m_runsGoing = 0;
    bool m_released = false;
};

} // namespace quillora
