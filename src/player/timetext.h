#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The time labels and progress of the page's views, made in C++ so every view
// formats times alike.
class TimeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "m:ss" under an hour, "h:mm:ss" from an hour on; "0:00" for a time that is
    // negative or not a number.
    Q_INVOKABLE static QString label(double seconds);
    // How far `currentSeconds` is into `durationSeconds`, from 0 to 1; 0 while the
    // length is unknown.
    Q_INVOKABLE static double progress(double currentSeconds, double durationSeconds);
};

} // namespace quillora
