/*
 * Keeps a session's items in its folder and reads them back, one JSON list plus a PNG for each
 * screenshot. Writing stores a picture before the list names it, so an entry is listed only once
 * its file exists or has been written. Reading reverses this, rebuilding the file name from the
 * item's id and dropping entries it cannot restore.
 */
#include "recording/session/sessionjournal.h"

#include "base/regularfile.h"
#include "recording/recorder/sessionfolder.h"
#include "recording/recordinglogging.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>

namespace quillora::SessionJournal {
namespace {

const QString notesFile = QStringLiteral("notes.json");

// Turns a stored name back into its kind by asking kindName for each one, so both directions share
// the same words. An unknown name gives nothing instead of kindName's fallback, "mark". A new kind
// must join this list, or its entries are skipped when read.
std::optional<SessionItem::Kind> kindNamed(const QString &name)
{
    for (const SessionItem::Kind kind : {SessionItem::Kind::note, SessionItem::Kind::capture, SessionItem::Kind::mark}) {
        if (SessionItem::kindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

QString screenshotName(const QUuid &id) { return QStringLiteral("screenshot-") + id.toString(QUuid::WithoutBraces) + QStringLiteral(".png"); }

// The screenshot under `name`, read only as a regular file of the folder.
QImage readScreenshot(const SessionFolder &folder, const QString &name)
{
    QFile file;
    if (!openRegularFileIn(file, folder.path(), name))
        return {};
    QImageReader reader(&file, "png");
    return reader.read();
}

} // namespace

bool write(const SessionFolder &folder, const QList<SessionItem> &items)
{
    bool whole = true;
    QJsonArray list;
    for (const SessionItem &item : items) {
        QJsonObject entry{{QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces)},
                          {QStringLiteral("kind"), SessionItem::kindName(item.kind)},
                          {QStringLiteral("time"), item.time}};
        if (item.kind == SessionItem::Kind::note)
            entry.insert(QStringLiteral("text"), item.text);
        if (item.kind == SessionItem::Kind::capture) {
            const QString name = screenshotName(item.id);
            const QString path = folder.filePath(name);
            // An item's file is named by its id, so a picture already there is not encoded again,
            // although the whole list is rewritten for every new item.
            if (!QFileInfo::exists(path)) {
                QImageWriter writer(path, "png");
                // Fast rather than small: it is written while the person takes notes.
                writer.setQuality(90);
                if (!writer.write(item.image)) {
                    qCWarning(lcRecording).noquote() << "A screenshot could not be kept beside the recording:"
                                                     << writer.errorString();
                    // Only this screenshot is left out of the list; the other items are still
                    // written, and the caller learns of the gap from the result.
                    whole = false;
                    continue;
                }
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            }
            entry.insert(QStringLiteral("image"), name);
        }
        list.append(entry);
    }
    // The list is written first and `whole` checked second; the other way round, one failed
    // screenshot would keep the notes from being written as well.
    return folder.writeJson(notesFile, QJsonObject{{QStringLiteral("items"), list}}) && whole;
}

QList<SessionItem> read(const SessionFolder &folder)
{
    QList<SessionItem> items;
    const std::optional<QJsonObject> journal = folder.readJson(notesFile);
    if (!journal)
        return items;
    for (const QJsonValue &value : journal->value(QStringLiteral("items")).toArray()) {
        const QJsonObject entry = value.toObject();
        const std::optional<SessionItem::Kind> kind = kindNamed(entry.value(QStringLiteral("kind")).toString());
        const QUuid id = QUuid::fromString(entry.value(QStringLiteral("id")).toString());
        // A value that is not an object, or an id that is not a UUID, ends up here too and costs
        // only that entry.
        if (!kind || id.isNull())
            continue;
        SessionItem item{id, entry.value(QStringLiteral("time")).toDouble(), *kind, {}, {}};
        if (*kind == SessionItem::Kind::note)
            item.text = entry.value(QStringLiteral("text")).toString();
        if (*kind == SessionItem::Kind::capture) {
            // The name is the journal's own, never a path from the file.
            item.image = readScreenshot(folder, screenshotName(id));
            if (item.image.isNull())
                continue;
        }
        items.append(std::move(item));
    }
    return items;
}

} // namespace quillora::SessionJournal
