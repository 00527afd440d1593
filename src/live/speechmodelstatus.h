#pragma once

#include <QObject>

namespace quillora {

// Where the speech model of the live streams stands: ready (or not asked for yet),
// being downloaded with the share done so far, or being loaded. A stream that waits
// for its first words says so on its tile. GUI thread only.
class SpeechModelStatus : public QObject {
    Q_OBJECT

public:
    enum class Stage { Ready, Downloading, Loading };

    using QObject::QObject;

    Stage stage() const { return m_stage; }
    // 0 to 1 while downloading; 0 otherwise.
    double downloadedFraction() const { return m_downloadedFraction; }
    void set(Stage stage, double downloadedFraction = 0);

Q_SIGNALS:
    void changed();

private:
    Stage m_stage = Stage::Ready;
    double m_downloadedFraction = 0;
};

} // namespace quillora
