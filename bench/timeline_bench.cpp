// Reloading the Notes timeline of a long lecture (500 entries, notes and captures
// alternating) after one capture was added near the top, as a running visual
// timeline does with every capture. The same reload is applied by entry identity
// (the timeline's way: one row inserted, the other delegates kept) and by a model
// reset (every delegate made anew), each to a list view of its own, in the same
// run. Targets: the identity update no slower than the reset, and under 2 ms.
#include "player/notes/timelinemodel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace quillora;

constexpr int entryCount = 500;

// The same rows as the timeline, replaced wholesale with a reset.
class ResetTimeline : public QAbstractListModel {
public:
    void setItems(std::vector<TimelineItem> items)
    {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return TimelineModel::itemData(m_items[size_t(index.row())], role);
    }
    QHash<int, QByteArray> roleNames() const override { return TimelineModel::roles(); }

private:
    std::vector<TimelineItem> m_items;
};

struct Lecture {
    std::vector<Note> notes;
    std::vector<CapturedFrame> frames;
    std::vector<CapturedFrame> framesWithOneMore;
};

Lecture lecture()
{
    Lecture made;
    for (int i = 0; i < entryCount; ++i) {
        const double at = 10.0 * i;
        if (i % 2 == 0) {
            made.notes.push_back(Note{QStringLiteral("note-%1").arg(i), QStringLiteral("v"), at,
                                      QStringLiteral("What the speaker said at entry %1, in a line or two.").arg(i), 1, 1});
        } else {
            made.frames.push_back(CapturedFrame{QStringLiteral("shot-%1").arg(i), QStringLiteral("v"), at,
                                                QStringLiteral("/captures/shot-%1.png").arg(i),
                                                QStringLiteral("Slide text %1").arg(i),
                                                QStringLiteral("$$x_%1 = %1$$").arg(i), 1});
        }
    }
    made.framesWithOneMore = made.frames;
    made.framesWithOneMore.push_back(CapturedFrame{QStringLiteral("shot-new"), QStringLiteral("v"), 55,
                                                   QStringLiteral("/captures/shot-new.png"),
                                                   QStringLiteral("New slide"), QStringLiteral("$$y = 1$$"), 1});
    return made;
}

// A list as tall as a side panel, with a delegate of a header line and a text
// line per entry.
std::unique_ptr<QQuickItem> listView(QQmlEngine &engine, QAbstractItemModel &model)
{
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
ListView {
    width: 350; height: 800
    spacing: 6
    delegate: Column {
        required property string timeLabel
        required property string body
        required property string annotation
        width: ListView.view.width
        Text { text: parent.timeLabel; textFormat: Text.PlainText; font.family: "monospace" }
        Text { text: parent.body + parent.annotation; textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap }
    }
})",
                      QUrl());
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(component.create()));
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::abort();
    }
    view->setProperty("model", QVariant::fromValue(&model));
    return view;
}

// Lets the view catch up with the model now, as it would before the next frame.
void layOut(QQuickItem &view) { QMetaObject::invokeMethod(&view, "forceLayout"); }

template <typename Model>
double timedReload(Model &model, QQuickItem &view, const Lecture &lecture)
{
    const auto start = std::chrono::steady_clock::now();
    model.setItems(buildTimelineItems(lecture.notes, lecture.framesWithOneMore));
    layOut(view);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    // Back to the lecture before the capture, outside the measurement.
    model.setItems(buildTimelineItems(lecture.notes, lecture.frames));
    layOut(view);
    return took.count();
}

void BM_ReloadAfterOneCaptureByIdentityAndByReset(benchmark::State &state)
{
    const Lecture made = lecture();
    QQmlEngine engine;
    TimelineModel byIdentity;
    ResetTimeline byReset;
    const auto identityView = listView(engine, byIdentity);
    const auto resetView = listView(engine, byReset);
    byIdentity.setItems(buildTimelineItems(made.notes, made.frames));
    byReset.setItems(buildTimelineItems(made.notes, made.frames));
    layOut(*identityView);
    layOut(*resetView);

    double identityMs = 0;
    double resetMs = 0;
    for (auto _ : state) {
        identityMs += timedReload(byIdentity, *identityView, made);
        resetMs += timedReload(byReset, *resetView, made);
    }
    const double n = double(state.iterations());
    state.counters["identity_ms"] = identityMs / n;
    state.counters["reset_ms"] = resetMs / n;
    state.counters["identity_over_reset"] = identityMs / resetMs;
    state.counters["target_identity_ms"] = 2;
    state.counters["target_ratio"] = 1;
    state.counters["delegates"] = double(identityView->property("contentItem").value<QQuickItem *>()->childItems().size());
}

BENCHMARK(BM_ReloadAfterOneCaptureByIdentityAndByReset)->Unit(benchmark::kMillisecond);

} // namespace
