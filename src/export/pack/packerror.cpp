/*
 * Turns the failures of reading and writing packs into sentences for the user, and tells which
 * columns stay out of packs. The description overloads build on each other: the one for
 * PackFailure picks the text by the kind of error it holds, and the one for a dangling row names
 * the row through rowNoun.
 */
#include "export/pack/quillorapack.h"


namespace quillora::QuilloraPack {

bool isExcludedColumn(std::string_view table, std::string_view column)
{
    // Table and column must both match exactly, case included. Export and import ask this same
    // function, so a column listed once is neither written to a pack nor taken from one.
    for (const auto &excluded : excludedColumns) {
        if (excluded.table == table && excluded.column == column)
            return true;
    }
    return false;
}

QString description(PackError error)
{
    // There is no default case, so that a compiler can warn when a new PackError has no text.
    switch (error) {
    case PackError::NotAPack:
        return QStringLiteral("This file isn't a Quillora Pack, or it's damaged.");
    case PackError::NewerVersion:
        return QStringLiteral("This pack was made by a newer version of Quillora. Update Quillora and try again.");
    case PackError::NothingToExport:
        return QStringLiteral("There are no videos to export.");
    case PackError::MadeByOtherEdition:
        return QStringLiteral("This pack was made by another edition of Quillora, whose compression this edition can't read.");
    case PackError::NotEnoughSpace:
        return QStringLiteral("There isn't enough free space on this computer for the recordings and captures in this pack.");
    case PackError::TooLarge:
        return QStringLiteral("These videos hold more than one pack can carry. Export them in smaller groups.");
    }
    return {};
}

namespace {

// How the summary names one row of each table.
QString rowNoun(std::string_view table)
{
    static const std::pair<std::string_view, const char *> nouns[] = {
        {"videos", "a video"},
        {"notes", "a note"},
        {"transcript_segments", "a transcript line"},
        {"captured_frames", "a capture"},
        {"briefs", "a brief"},
        {"chat_messages", "a chat message"},
        {"entity_appearances", "an entity mention"},
        {"course_lectures", "a course lecture"},
        {"formula_corrections", "a formula correction"},
        {"playlist_items", "a playlist entry"},
        {"entities", "an entity"},
        {"playlists", "a playlist"},
        {"courses", "a course"},
    };
    for (const auto &[name, noun] : nouns) {
        if (name == table)
            return QString::fromLatin1(noun);
    }
    // A table without a noun is named as it is, so the message still says where the damage lies.
    return QStringLiteral("a row of “%1”").arg(QString::fromStdString(std::string(table)));
}

} // namespace

QString description(const DanglingRow &row)
{
    QString subject = rowNoun(row.table);
    if (!row.rowId.isEmpty())
        subject += QStringLiteral(" (“%1”)").arg(row.rowId);
    // Both values go into one arg call, so a “%2” inside a row id is not taken for a placeholder.
    // A note n1 of a missing video v9 gives: a note (“n1”) belongs to a video that isn't in it
    // (“v9”).
    if (row.videoId)
        return QStringLiteral("This pack is damaged: %1 belongs to a video that isn't in it (“%2”).")
            .arg(subject, *row.videoId);
    return QStringLiteral("This pack is damaged: %1 points to something that isn't in it.").arg(subject);
}

QString description(const PackFailure &failure)
{
    return std::visit(
        [](const auto &error) -> QString {
            using Error = std::decay_t<decltype(error)>;
            // These two kinds have an overload above; the other kinds bring their own
            // description().
            if constexpr (std::is_same_v<Error, PackError> || std::is_same_v<Error, DanglingRow>)
                return description(error);
            else
                return error.description();
        },
        failure);
}

} // namespace quillora::QuilloraPack
