#pragma once

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace quillora {

// One microphone the user can choose: a source of the sound server that is not the
// monitor of an output.
struct AudioInputDevice {
    Q_GADGET
    QML_VALUE_TYPE(audioInputDevice)
    Q_PROPERTY(quint32 id MEMBER id)
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString name MEMBER name)

public:
    std::uint32_t id = 0; // the source's index, what MicCapture::start takes
    QString uid;          // the source's name: stable across restarts and replugging
    QString name;         // its description, shown to the user

    bool operator==(const AudioInputDevice &) const = default;
};

inline size_t qHash(const AudioInputDevice &device, size_t seed = 0)
{
    return qHashMulti(seed, device.id, device.uid, device.name);
}

// The microphones in the order the sound server lists its sources; empty when they
// cannot be read. Called on the GUI thread, so it waits at most 250 ms for the server.
QList<AudioInputDevice> listAudioInputDevices();

} // namespace quillora
