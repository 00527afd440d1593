// Joining a meeting before the session starts: its address handed to the desktop,
// which opens the meeting's application or the browser.
#include "recording/session/sessionmodel.h"

#include "base/trimming.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"
#include "recording/session/meetinghost.h"

#include <QPointer>

namespace quillora {

void SessionModel::joinViaLink()
{
    beginJoin();
    QString text = trimWhitespaceAndLineBreaks(m_link);
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !MeetingHost::isMeetingAddress(url)) {
        setJoinError(RecordingTexts::notAMeetingLink());
        return;
    }
    setError({});
    setPlatform(MeetingHost::classifyMeetingHost(url));
    qCInfo(lcRecording).noquote() << "Opening a meeting link of" << m_platform;
    openOnDesktop(url);
}

void SessionModel::joinZoomByID()
{
    beginJoin();
    const QString digits = MeetingHost::meetingIDDigits(m_meetingID);
    if (digits.size() < 9) {
        setJoinError(RecordingTexts::zoomIDTooShort());
        return;
    }
    setError({});
    setPlatform(QStringLiteral("Zoom"));
    copyPasscode();

    const QUrl page(QStringLiteral("https://") + QString::fromLatin1(MeetingHost::zoomHost) + QStringLiteral("/j/")
                        + digits,
                    QUrl::StrictMode);
    const auto openPage = [this, page] {
        if (page.isValid())
            openOnDesktop(page);
    };

    // Every value percent-encoded in full, so a passcode stays one "pwd" value.
    QString query = QStringLiteral("action=join&confno=") + digits;
    if (const QString passcode = trimHorizontalWhitespace(m_passcode); !passcode.isEmpty())
        query += QStringLiteral("&pwd=") + QString::fromLatin1(QUrl::toPercentEncoding(passcode));
    QUrl app;
    app.setScheme(QStringLiteral("zoommtg"));
    app.setHost(QString::fromLatin1(MeetingHost::zoomHost));
    app.setPath(QStringLiteral("/join"));
    app.setQuery(query, QUrl::StrictMode);
    if (app.isValid() && m_opensUrl(app)) {
        qCInfo(lcRecording) << "Opening the Zoom meeting in the Zoom application";
        // The join page, when the application turns out not to open it after all.
        openOnDesktop(app, openPage);
        return;
    }
    qCInfo(lcRecording) << "No application opens Zoom's addresses; opening its join page";
    openPage();
}

void SessionModel::joinTeamsByID()
{
    beginJoin();
    if (MeetingHost::meetingIDDigits(m_meetingID).size() < 9) {
        setJoinError(RecordingTexts::teamsIDMissing());
        return;
    }
    setError({});
    setPlatform(QStringLiteral("Teams"));
    copyPasscode();
    setTeamsJoinHint(true);
    // The ID and passcode are typed on the page, which takes neither in its address.
    qCInfo(lcRecording) << "Opening the Teams join page";
    openOnDesktop(QUrl(QString::fromLatin1(MeetingHost::teamsJoinPage)));
}

void SessionModel::beginJoin()
{
    // Whatever an earlier join said is about an address that is no longer the one
    // tried: refused or not, this one starts with nothing to copy, and the desktop's
    // late answer about the earlier address is not heard.
    ++m_joinAttempt;
    setUnopenedLink({});
}

void SessionModel::clearJoinMessages()
{
    beginJoin();
    if (m_errorFromJoin)
        setError({});
}

void SessionModel::setJoinError(const QString &error)
{
    setError(error);
    m_errorFromJoin = true;
}

void SessionModel::openOnDesktop(const QUrl &url, std::function<void()> otherwise)
{
    const QPointer<SessionModel> self(this);
    m_openUrl(url, [self, url, attempt = m_joinAttempt, otherwise = std::move(otherwise)](bool opened) {
        if (!self || opened || self->m_joinAttempt != attempt)
            return;
        if (otherwise) {
            otherwise();
            return;
        }
        qCWarning(lcRecording) << "Nothing on this computer opened the meeting's address";
        self->setUnopenedLink(url.toString(QUrl::FullyEncoded));
    });
}

void SessionModel::copyUnopenedLink()
{
    if (m_unopenedLink.isEmpty())
        return;
    // A meeting's link may carry its passcode.
    m_copySecret(m_unopenedLink);
    setUnopenedLinkCopied(true);
}

void SessionModel::copyPasscode()
{
    const QString passcode = trimHorizontalWhitespace(m_passcode);
    setPasscodeCopied(!passcode.isEmpty());
    if (!passcode.isEmpty())
        m_copySecret(passcode);
}

void SessionModel::setUnopenedLink(const QString &link)
{
    setUnopenedLinkCopied(false);
    if (m_unopenedLink == link)
        return;
    m_unopenedLink = link;
    emit unopenedLinkChanged();
}

void SessionModel::setUnopenedLinkCopied(bool copied)
{
    if (m_unopenedLinkCopied == copied)
        return;
    m_unopenedLinkCopied = copied;
    emit unopenedLinkChanged();
}

} // namespace quillora
