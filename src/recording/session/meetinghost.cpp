/*
 * Reads meeting addresses and IDs without keeping state between calls. A table of services and
 * their domains serves both the naming of a link and the check of an application's own scheme, and
 * both compare through hostMatchesDomain. Hosts are put in lower case before that comparison,
 * which is itself case-sensitive.
 */
#include "recording/session/meetinghost.h"

namespace quillora::MeetingHost {
namespace {

struct Service {
    QStringList domains;
    const char *name;
};

// In the order they are tried: the first match names the link.
const Service &service(int index)
{
    static const Service services[] = {
        {{QStringLiteral("zoom.us"), QStringLiteral("zoom.com")}, "Zoom"},
        {{QStringLiteral("teams.microsoft.com"), QStringLiteral("teams.live.com")}, "Teams"},
        {{QStringLiteral("meet.google.com")}, "Google Meet"},
        {{QStringLiteral("lu.ma"), QStringLiteral("luma.com")}, "Luma"},
        {{QStringLiteral("webex.com")}, "Webex"},
        {{QStringLiteral("youtube.com"), QStringLiteral("youtu.be")}, "YouTube"},
    };
    // The index is not checked, so it must stay below serviceCount.
    return services[index];
}
// These must follow the table: the count is its number of rows, and zoom and teams are row
// positions. Reordering the rows without them would check a scheme against another service's
// domains.
constexpr int serviceCount = 6;
constexpr int zoom = 0;
constexpr int teams = 1;

} // namespace

QString classifyMeetingHost(const QUrl &url)
{
    const QString host = url.host().toLower();
    for (int i = 0; i < serviceCount; ++i) {
        if (hostMatchesDomain(service(i).domains, host))
            return QString::fromLatin1(service(i).name);
    }
    if (host.startsWith(QStringLiteral("www.")))
        return host.mid(4);
    if (!host.isEmpty())
        return host;
    return QStringLiteral("Session");
}

bool hostMatchesDomain(const QStringList &domains, const QString &host)
{
    for (const QString &domain : domains) {
        // The added dot makes the match end at a label boundary.
        if (host == domain || host.endsWith(u'.' + domain))
            return true;
    }
    return false;
}

bool isMeetingAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https") || scheme == QStringLiteral("http"))
        return true;
    // A meeting application takes its own service's addresses only.
    const QString host = url.host().toLower();
    if (scheme == QStringLiteral("zoommtg"))
        return hostMatchesDomain(service(zoom).domains, host);
    if (scheme == QStringLiteral("msteams"))
        return hostMatchesDomain(service(teams).domains, host);
    return false;
}

QString meetingIDDigits(const QString &typed)
{
    QString digits;
    for (const char32_t c : typed.toUcs4()) {
        // Going by code point keeps digits outside the 16-bit range whole. An Arabic-Indic three
        // has digit value 3 and is stored as "3".
        if (QChar::category(c) == QChar::Number_DecimalDigit)
            digits.append(QChar(u'0' + QChar::digitValue(c)));
    }
    return digits;
}

} // namespace quillora::MeetingHost
