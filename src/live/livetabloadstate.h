#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <utility>

namespace quillora {

// Where a live tab's playback stands: resolving the address (the start), playing, or
// failed with the sentence the tile shows. There is no way back from failed.
struct LiveTabLoadState {
    Q_GADGET
    QML_VALUE_TYPE(liveTabLoadState)
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)

public:
    enum class Kind { Resolving, Playing, Failed };
    Q_ENUM(Kind)

    Kind kind = Kind::Resolving;
    // The failure's text; empty unless failed.
    QString message;

    static LiveTabLoadState playing() { return {Kind::Playing, {}}; }
    static LiveTabLoadState failed(QString message) { return {Kind::Failed, std::move(message)}; }

    friend bool operator==(const LiveTabLoadState &, const LiveTabLoadState &) = default;
};

} // namespace quillora
