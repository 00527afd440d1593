#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// How a meeting's address is read: which service a link belongs to, and the digits of
// a meeting ID as typed.
namespace quillora::MeetingHost {

// The service a link's host belongs to ("Zoom", "Teams", "Google Meet", "Luma",
// "Webex", "YouTube"), else the host in lower case without a leading "www.", else
// "Session" for a link without a host.
QString classifyMeetingHost(const QUrl &url);

// Whether `host` is one of `domains` or a subdomain of one ("us02web.zoom.us" for
// "zoom.us"); merely ending in a domain's letters ("notzoom.us") is not.
bool hostMatchesDomain(const QStringList &domains, const QString &host);

// Whether `url` may be handed to the desktop as a meeting's address: the browser's
// schemes, or a meeting application's own ("zoommtg", "msteams") naming that service's
// host. Anything else a pasted invitation names (a file share, a shell, a package
// manager, a Zoom address pointed at another host) is not a meeting.
bool isMeetingAddress(const QUrl &url);

// The decimal digits of a meeting ID as typed, each as its ASCII digit: digits of any
// script count, spaces, dashes and other numerals ("½", "²", "Ⅻ") are dropped.
QString meetingIDDigits(const QString &typed);

// The one host of both Zoom join addresses, and the page where a Teams meeting is joined.
inline constexpr const char *zoomHost = "zoom.us";
inline constexpr const char *teamsJoinPage = "https://www.microsoft.com/microsoft-teams/join-a-meeting";

} // namespace quillora::MeetingHost
