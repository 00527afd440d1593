#pragma once

#include <QObject>
#include <QTimer>

namespace quillora {

// The one beat on which every live player hands its newest picture to the screen, about
// 15 times a second. Each picture handed over makes the window redraw, and while the
// render thread draws, the GUI thread waits for it at the next sync; with a beat shared
// by all streams the window redraws at most that often however many streams play.
// The timer runs only while some player has a picture waiting. GUI thread only.
class DisplayTick final : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 66;

    // The beat the application's players share; the application owns it.
    static DisplayTick &shared();

    explicit DisplayTick(QObject *parent = nullptr);

    // A picture waits: `ticked` comes on the next beat.
    void request();

Q_SIGNALS:
    void ticked();

private:
    void beat();

    QTimer m_timer;
    bool m_requested = false;
};

} // namespace quillora
