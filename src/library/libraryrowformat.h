#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace quillora {

// The texts of a library row, worked out from the video record alone.
namespace libraryrow {

// The title less one trailing video extension ("Lecture.MP4" is "Lecture"); audio
// files keep theirs.
QString displayTitle(const QString &title);
// The length beside the title; none for a length of 0 or below, or one that is
// not finite or too large for whole seconds, which the row treats as unknown.
std::optional<QString> durationText(double durationSeconds);
// The watched share the bar shows, at most 1; none when no bar is shown.
std::optional<double> progress(double lastPositionSeconds, double durationSeconds);
// How long ago the video was opened, abbreviated and numeric, in `locale` ("3 hr.
// ago"): the largest calendar unit of which at least one whole one has passed.
QString openedText(std::int64_t openedAt, std::int64_t now, const QLocale &locale);

} // namespace libraryrow

// The row texts for QML, against the clock and the user's locale.
class LibraryRowFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit LibraryRowFormat(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString displayTitle(const QString &title) const { return libraryrow::displayTitle(title); }
    // Empty when no length is shown.
    Q_INVOKABLE QString durationText(double durationSeconds) const;
    // Below 0 when no bar is shown.
    Q_INVOKABLE double progress(double lastPositionSeconds, double durationSeconds) const;
    Q_INVOKABLE QString openedText(qint64 openedAt) const;
};

} // namespace quillora
