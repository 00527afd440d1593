// Joining a meeting before the session starts: its address handed to the desktop,
// which opens the meeting's application or the browser.
#include "recording/session/sessionmodel.h"

#include "base/trimming.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"
#include "recording/session/meetinghost.h"

namespace quillora {

void SessionModel::joinViaLink()
{
    QString text = trimWhitespaceAndLineBreaks(m_link);
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    // A file link would open a file of this computer in its default program, which no
    // meeting invitation needs.
    if (!url.isValid() || url.host().isEmpty() || url.isLocalFile()) {
        setError(RecordingTexts::notAMeetingLink());
        return;
    }
    setError({});
    setPlatform(MeetingHost::classifyMeetingHost(url));
    qCInfo(lcRecording).noquote() << "Opening a meeting link of" << m_platform;
    m_openUrl(url);
}

void SessionModel::joinZoomByID()
{
    const QString digits = MeetingHost::meetingIDDigits(m_meetingID);
    if (digits.size() < 9) {
        setError(RecordingTexts::zoomIDTooShort());
        return;
    }
    setError({});
    setPlatform(QStringLiteral("Zoom"));
    copyPasscode();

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
        m_openUrl(app);
        return;
    }
    const QUrl page(QStringLiteral("https://") + QString::fromLatin1(MeetingHost::zoomHost) + QStringLiteral("/j/")
                        + digits,
                    QUrl::StrictMode);
    if (page.isValid()) {
        qCInfo(lcRecording) << "No application opens Zoom's addresses; opening its join page";
        m_openUrl(page);
    }
}

void SessionModel::joinTeamsByID()
{
    if (MeetingHost::meetingIDDigits(m_meetingID).size() < 9) {
        setError(RecordingTexts::teamsIDMissing());
        return;
    }
    setError({});
    setPlatform(QStringLiteral("Teams"));
    copyPasscode();
    setTeamsJoinHint(true);
    // The ID and passcode are typed on the page, which takes neither in its address.
    qCInfo(lcRecording) << "Opening the Teams join page";
    m_openUrl(QUrl(QString::fromLatin1(MeetingHost::teamsJoinPage)));
}

void SessionModel::copyPasscode()
{
    const QString passcode = trimHorizontalWhitespace(m_passcode);
    setPasscodeCopied(!passcode.isEmpty());
    if (!passcode.isEmpty())
        m_copySecret(passcode);
}

} // namespace quillora
