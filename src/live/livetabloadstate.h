#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <utility>

namespace quillora {

// Where a live tab's playback stands: resolving the address and waiting for the first
// picture, playing, lost (the stream went; the next try is `retrySeconds` away),
// reconnecting (a try is under way), or failed with the sentence the tile shows. A
// stream that never played fails; one that played is lost and tried again until it
// is stopped.
struct LiveTabLoadState {
    Q_GADGET
    QML_VALUE_TYPE(liveTabLoadState)
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(int retrySeconds MEMBER retrySeconds)

public:
    enum class Kind { Resolving, Playing, Lost, Reconnecting, Failed };
    Q_ENUM(Kind)

    Kind kind = Kind::Resolving;
    // The failure's text; empty unless failed.
    QString message;
    // The wait before the next try; 0 unless lost.
    int retrySeconds = 0;

    static LiveTabLoadState playing() { return {Kind::Playing, {}, 0}; }
    static LiveTabLoadState lost(int retrySeconds) { return {Kind::Lost, {}, retrySeconds}; }
    static LiveTabLoadState reconnecting() { return {Kind::Reconnecting, {}, 0}; }
    static LiveTabLoadState failed(QString message) { return {Kind::Failed, std::move(message), 0}; }

    friend bool operator==(const LiveTabLoadState &, const LiveTabLoadState &) = default;
};

} // namespace quillora
