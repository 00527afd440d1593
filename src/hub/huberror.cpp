/*
 * Turns an error's kind and detail into the sentence shown to the user. Most kinds wrap `detail`
 * in fixed text, so whoever creates the error supplies a fragment, not a sentence: disk("a.bin",
 * "No space left") reads "The model could not be saved (a.bin: No space left)."
 */
#include "hub/huberror.h"

namespace quillora {

QString HubError::description() const
{
    switch (kind) {
    case Kind::InvalidName:
        return QStringLiteral("“%1” is not a valid model name.").arg(detail);
    case Kind::Network:
        return QStringLiteral("The model hub could not be reached (%1).").arg(detail);
    case Kind::Http:
        return QStringLiteral("The model hub refused the request (%1).").arg(detail);
    case Kind::BadReply:
        return QStringLiteral("The model hub sent a reply that could not be read (%1).").arg(detail);
    case Kind::Incomplete:
        return QStringLiteral("The download of “%1” stopped before the file was complete.").arg(detail);
    case Kind::HashMismatch:
        return QStringLiteral("“%1” arrived damaged: its checksum does not match the hub’s.").arg(detail);
    case Kind::Disk:
        return QStringLiteral("The model could not be saved (%1).").arg(detail);
    case Kind::NoDataFiles:
        return QStringLiteral("“%1” has no model files to download.").arg(detail);
    case Kind::Cancelled:
        return QStringLiteral("The download was cancelled.");
    }
    // Reached only by a value without a case above; having no default lets compilers warn when a
    // new kind is not handled.
    return detail;
}

HubError HubError::disk(const QString &what, const QString &reason)
{
    return HubError{Kind::Disk, QStringLiteral("%1: %2").arg(what, reason)};
}

} // namespace quillora
