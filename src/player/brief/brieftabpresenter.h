#pragma once

#include "ai/brief/extractionpipeline.h"
#include "player/playerviewmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// What the Brief tab and its row of actions show: the brief, a run's progress or
// the empty state with its message and button, and which button the row offers.
// A run shows its progress only on the video it is for; on any other video the
// tab shows that video's own brief or empty state, its buttons disabled until the
// run ends. Each tab and row holds its own; they agree through the pipeline.
class BriefTabPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::PlayerViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(quillora::ExtractionPipeline *pipeline READ pipeline WRITE setPipeline NOTIFY pipelineChanged)
    // The brief the window shows for the open video (a record map), or null.
    Q_PROPERTY(QVariant displayedBrief READ displayedBrief WRITE setDisplayedBrief NOTIFY displayedBriefChanged)
    Q_PROPERTY(bool hasAnyProvider READ hasAnyProvider WRITE setHasAnyProvider NOTIFY hasAnyProviderChanged)

    Q_PROPERTY(quillora::BriefTabPresenter::Content content READ content NOTIFY stateChanged)
    Q_PROPERTY(QString runStatus READ runStatus NOTIFY stateChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY stateChanged)
    // Empty when the empty state has no tip.
    Q_PROPERTY(QString emptyTip READ emptyTip NOTIFY stateChanged)
    Q_PROPERTY(quillora::BriefTabPresenter::EmptyAction emptyAction READ emptyAction NOTIFY stateChanged)
    Q_PROPERTY(QString emptyButtonTitle READ emptyButtonTitle NOTIFY stateChanged)
    Q_PROPERTY(bool rowShown READ rowShown NOTIFY stateChanged)
    Q_PROPERTY(quillora::BriefTabPresenter::RowControl rowControl READ rowControl NOTIFY stateChanged)
    // Why the last run for the open video failed, shown above the brief it kept
    // until the next run; empty when there is none or no brief to keep.
    Q_PROPERTY(QString keptBriefFailure READ keptBriefFailure NOTIFY stateChanged)
    // For "Generate Brief" and "Regenerate", wherever they are.
    Q_PROPERTY(bool generateEnabled READ generateEnabled NOTIFY stateChanged)

public:
    enum class Content { Brief, Progress, Empty };
    Q_ENUM(Content)
    enum class EmptyAction { GenerateBrief, SwitchToTranscript, OpenSettings };
    Q_ENUM(EmptyAction)
    enum class RowControl { Nothing, RunProgress, GenerateButton, RegenerateButton };
    Q_ENUM(RowControl)

    explicit BriefTabPresenter(QObject *parent = nullptr);

    PlayerViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(PlayerViewModel *model);
    ExtractionPipeline *pipeline() const { return m_pipeline; }
    void setPipeline(ExtractionPipeline *pipeline);
    const QVariant &displayedBrief() const { return m_displayedBrief; }
    void setDisplayedBrief(const QVariant &brief);
    bool hasAnyProvider() const { return m_hasAnyProvider; }
    void setHasAnyProvider(bool has);

    Content content() const;
    QString runStatus() const;
    QString emptyMessage() const;
    QString emptyTip() const;
    EmptyAction emptyAction() const;
    QString emptyButtonTitle() const;
    QString keptBriefFailure() const;
    bool rowShown() const;
    RowControl rowControl() const;
    bool generateEnabled() const;

    Q_INVOKABLE void startBriefGeneration();
    Q_INVOKABLE void regenerateBrief();

signals:
    void viewModelChanged();
    void pipelineChanged();
    void displayedBriefChanged();
    void hasAnyProviderChanged();
    void stateChanged();

private:
    bool hasBrief() const;
    bool hasVideo() const;
    bool canGenerate() const;
    bool hasTranscript() const;
    bool showsRun() const;
    std::optional<QString> failureForOpenVideo() const;

    QPointer<PlayerViewModel> m_viewModel;
    QPointer<ExtractionPipeline> m_pipeline;
    QVariant m_displayedBrief;
    bool m_hasAnyProvider = false;
};

} // namespace quillora
