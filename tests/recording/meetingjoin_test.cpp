/*
 * Checks how a session turns a typed link or meeting ID into an address for the desktop, and what
 * it then says about platform, errors, unopened links and copied passcodes. Joining connects a
 * SessionModel to callbacks that only note what they were given, so nothing is really opened or
 * copied. The table tests make a new Joining for each case to keep one case's state out of the
 * next; other tests join several times on one model, to see what a later join or another join
 * method keeps or clears.
 */
#include "recording/session/meetinghost.h"
#include "recording/session/sessionmodel.h"

#include "fakerecorderparts.h"
#include "recording/mirror/windowmirror.h"
#include "recording/recorder/sessionrecorder.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// A session whose joins open nothing: what would be opened, whether an application
// is said to open the Zoom app's addresses, and what reaches the clipboard are the
// test's.
struct Joining {
    // The callbacks capture this Joining, so it has to stay in place for as long as its model is
    // used.
    Joining()
    {
        SessionModel::Parts parts;
        parts.recorder = &recorder;
        parts.openUrl = [this](const QUrl &url, std::function<void(bool)> done) {
            // Noted even when the opening is going to fail, so `opened` lists attempts rather than
            // successes.
            opened.append(url);
            // Decided at the time of the request: a late answer keeps this outcome even if the
            // test changes `unopenable` before running it.
            const bool opens = !unopenable.contains(url.scheme());
            if (answerLater)
                lateAnswers.append([done = std::move(done), opens] { done(opens); });
            else
                done(opens);
        };
        // Gives the same answer for whatever address it is asked about; `asked` shows which one
        // that was.
        parts.opensUrl = [this](const QUrl &url) {
            asked.append(url);
            return zoomAppInstalled;
        };
        parts.copySecret = [this](const QString &text) { copied.append(text); };
        model = std::make_unique<SessionModel>([](SessionResult) {}, std::move(parts));
    }

    // The order of these members matters: the recorder is built from `fake`, and the model, which
    // points to the recorder, comes last and so is destroyed first.
    test::FakeRecorderParts fake;
    SessionRecorder recorder{fake.parts()};
    QList<QUrl> opened;
    QList<QUrl> asked;
    QStringList copied;
    bool zoomAppInstalled = true;
    // Schemes nothing on the desktop opens: the opening fails.
    QStringList unopenable;
    // The desktop answers only when the test says (xdg-open takes its time).
    bool answerLater = false;
    // Answers held back while `answerLater` is set; the test runs them itself.
    QList<std::function<void()>> lateAnswers;
    std::unique_ptr<SessionModel> model;
};

// Inheriting from Joining lets the TEST_F bodies use its members by name, with a new session for
// each test.
class MeetingJoinTest : public ::testing::Test, protected Joining {};

// Follows a link from the text field to the desktop: surrounding white space goes, a missing
// scheme becomes https, and the host alone decides the platform's name.
TEST(MeetingJoin, ALinkIsOpenedAsTypedAndNamedByItsService)
{
    struct Case {
        const char *typed;
        const char *opened; // null: refused
        // "Session" is the name that stays when a link is refused.
        const char *platform;
    };
    const Case cases[] = {
        {"  zoom.us/j/123456789?pwd=abc \n", "https://zoom.us/j/123456789?pwd=abc", "Zoom"},
        {"zoommtg://zoom.us/join?confno=123456789", "zoommtg://zoom.us/join?confno=123456789", "Zoom"},
        {"https://acme.zoom.us/j/1", "https://acme.zoom.us/j/1", "Zoom"},
        {"https://zoom.com/j/1", "https://zoom.com/j/1", "Zoom"},
        {"https://teams.microsoft.com/l/meetup-join/x", "https://teams.microsoft.com/l/meetup-join/x", "Teams"},
        {"https://teams.live.com/meet/9", "https://teams.live.com/meet/9", "Teams"},
        {"https://meet.google.com/abc-defg-hij", "https://meet.google.com/abc-defg-hij", "Google Meet"},
        {"https://lu.ma/event", "https://lu.ma/event", "Luma"},
        {"https://luma.com/event", "https://luma.com/event", "Luma"},
        {"https://acme.webex.com/meet/x", "https://acme.webex.com/meet/x", "Webex"},
        {"https://www.youtube.com/live/x", "https://www.youtube.com/live/x", "YouTube"},
        {"https://youtu.be/x", "https://youtu.be/x", "YouTube"},
        {"https://notzoom.us/j/1", "https://notzoom.us/j/1", "notzoom.us"},
        {"https://WWW.Example.ORG/call", "https://www.example.org/call", "example.org"},
        {"https://events.example.org/", "https://events.example.org/", "events.example.org"},
        {"", nullptr, "Session"},
        {"   \n", nullptr, "Session"},
        {"https://", nullptr, "Session"},
        {"file:///home/user/.bashrc", nullptr, "Session"},
        {"file://server/share/run.desktop", nullptr, "Session"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Joining fresh; // a fresh session per link
        fresh.model->setLink(QString::fromUtf8(c.typed));

        fresh.model->joinViaLink();

        EXPECT_EQ(fresh.model->platform(), QString::fromUtf8(c.platform));
        if (c.opened) {
            // Has to stop the test here, because the next line reads the first entry.
            ASSERT_EQ(fresh.opened.size(), 1);
            EXPECT_EQ(fresh.opened[0].toString(), QString::fromUtf8(c.opened));
            EXPECT_TRUE(fresh.model->error().isEmpty());
        } else {
            EXPECT_TRUE(fresh.opened.isEmpty());
            EXPECT_EQ(fresh.model->error(), QStringLiteral("That doesn't look like a meeting link."));
        }
        EXPECT_TRUE(fresh.copied.isEmpty()) << "a link never touches the clipboard";
    }
}

// An invitation's link reaches the desktop only with the browser's schemes or a
// meeting application's own; any other would let a pasted text mount a share, open
// a shell or install something.
TEST(MeetingJoin, OnlyTheBrowsersAndTheMeetingAppsSchemesAreOpenedInAnyCase)
{
    struct Case {
        const char *typed;
        bool opened;
    };
    // Schemes are tried in several spellings because their case carries no meaning. For the
    // meeting applications the host counts as well: a Teams address on Zoom's host is refused, and
    // so is a host that only starts with the Teams domain and really ends in example.org.
    const Case cases[] = {
        {"https://zoom.us/j/1", true},
        {"HTTPS://zoom.us/j/1", true},
        {"http://meet.example.org/room", true},
        {"HtTp://meet.example.org/room", true},
        {"zoommtg://zoom.us/join?confno=123456789", true},
        {"ZoomMtg://zoom.us/join?confno=123456789", true},
        {"msteams://teams.microsoft.com/l/meetup-join/x", true},
        {"MSTEAMS://teams.microsoft.com/l/meetup-join/x", true},
        {"zoommtg://us02web.zoom.us/join?confno=123456789", true},
        {"msteams://teams.live.com/meet/9", true},
        // A meeting application's scheme takes its own service's hosts only.
        {"zoommtg://attacker.example.org/join?confno=123456789", false},
        {"zoommtg://notzoom.us/join", false},
        {"msteams://zoom.us/l/meetup-join/x", false},
        {"msteams://teams.microsoft.com.example.org/l/x", false},
        {"smb://fileserver/share", false},
        {"SMB://fileserver/share", false},
        {"sftp://host/home", false},
        {"ssh://host", false},
        {"nfs://host/export", false},
        {"davs://host/dav", false},
        {"vnc://host:5900", false},
        {"steam://rungameid/1", false},
        {"apt://package", false},
        {"javascript://host/%0Aalert(1)", false},
        {"mailto://user@example.org", false},
        {"x-github-client://openRepo/x", false},
        {"ftp://host/file", false},
        {"File://host/etc/passwd", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Joining fresh;
        fresh.model->setLink(QString::fromUtf8(c.typed));

        fresh.model->joinViaLink();

        // Refusal has to come before the desktop is asked, so even an attempt would fail this.
        EXPECT_EQ(fresh.opened.size(), c.opened ? 1 : 0);
        if (!c.opened) {
            EXPECT_EQ(fresh.model->error(), QStringLiteral("That doesn't look like a meeting link."));
            EXPECT_EQ(fresh.model->platform(), QStringLiteral("Session"));
        }
    }
}

// Nothing on this computer opens the address (no browser, no meeting app): the page
// says so and offers the address to copy; the Zoom app's address falls back to its
// join page first.
TEST(MeetingJoin, AnAddressNothingOpensIsOfferedForCopying)
{
    struct Case {
        const char *name;
        // A function, since the cases go through three different joins: by link, by Zoom ID and by
        // Teams ID.
        std::function<void(SessionModel &)> join;
        QStringList unopenable;
        // Null when some address did open and nothing is left to offer.
        const char *offered;
    };
    // In the second case the ID 123 456 789 goes to the Zoom app's scheme, which fails, then to
    // the join page over https, which fails as well, so the page's address is the one offered. In
    // the last case only the app's scheme fails; the page opens and there is no offer.
    const Case cases[] = {
        {"a link", [](SessionModel &m) { m.setLink(QStringLiteral("https://acme.zoom.us/j/98765?pwd=x")); m.joinViaLink(); },
         {QStringLiteral("https")}, "https://acme.zoom.us/j/98765?pwd=x"},
        {"the Zoom app, then its page",
         [](SessionModel &m) { m.setMeetingID(QStringLiteral("123 456 789")); m.joinZoomByID(); },
         {QStringLiteral("zoommtg"), QStringLiteral("https")}, "https://zoom.us/j/123456789"},
        {"the Teams page", [](SessionModel &m) { m.setMeetingID(QStringLiteral("123 456 789")); m.joinTeamsByID(); },
         {QStringLiteral("https")}, "https://www.microsoft.com/microsoft-teams/join-a-meeting"},
        {"the Zoom app fails, its page opens",
         [](SessionModel &m) { m.setMeetingID(QStringLiteral("123 456 789")); m.joinZoomByID(); },
         {QStringLiteral("zoommtg")}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Joining fresh;
        // Set before the join, since openUrl looks at it during the call.
        fresh.unopenable = c.unopenable;

        c.join(*fresh.model);

        EXPECT_EQ(fresh.model->unopenedLink(), QString::fromUtf8(c.offered ? c.offered : ""));
        if (!c.offered)
            continue;
        EXPECT_FALSE(fresh.model->unopenedLinkCopied());
        // Forgets whatever the join itself may have copied, so the comparison below sees only what
        // copyUnopenedLink() adds.
        fresh.copied.clear();
        fresh.model->copyUnopenedLink();
        EXPECT_EQ(fresh.copied, QStringList{QString::fromUtf8(c.offered)});
        EXPECT_TRUE(fresh.model->unopenedLinkCopied());

        // A later join that opens clears the offer.
        fresh.unopenable.clear();
        // With no scheme failing any more, this link opens, and both the offer and its copied mark
        // have to go.
        fresh.model->setLink(QStringLiteral("https://zoom.us/j/1"));
        fresh.model->joinViaLink();
        EXPECT_TRUE(fresh.model->unopenedLink().isEmpty());
        EXPECT_FALSE(fresh.model->unopenedLinkCopied());
    }
}

// A link that is refused after one nothing opened takes the earlier one's offer with
// it: nothing is left to copy, and a late answer of the desktop about the earlier
// address brings nothing back.
TEST(MeetingJoin, ARefusedLinkLeavesNothingOfTheEarlierOneBehind)
{
    for (const char *refused : {"file:///home/user/.bashrc", "javascript://host/%0Aalert(1)", "ssh://host",
                                "smb://fileserver/share"}) {
        // Runs each refused link in both orders: the desktop's failure arriving before the refused
        // link is entered, and arriving after it.
        for (const bool late : {false, true}) {
            SCOPED_TRACE(std::string(refused) + (late ? ", the desktop answering late" : ""));
            Joining fresh;
            // Only the first link needs a failing scheme; the refused ones are not handed to the
            // desktop at all.
            fresh.unopenable = {QStringLiteral("https")};
            fresh.answerLater = late;
            fresh.model->setLink(QStringLiteral("https://meet.example.com/abc-defg-hij"));
            fresh.model->joinViaLink();
            // With a late answer the failure is not known yet, so there is no offer to check at
            // this point.
            if (!late)
                ASSERT_FALSE(fresh.model->unopenedLink().isEmpty());

            fresh.model->setLink(QString::fromUtf8(refused));
            fresh.model->joinViaLink();
            // The list is emptied before the answers run, so an answer that led to another opening
            // could add to it without disturbing this loop.
            for (const auto &answer : std::exchange(fresh.lateAnswers, {}))
                answer();

            // The refused link's complaint must also outlast the late answer about the earlier
            // address.
            EXPECT_EQ(fresh.model->error(), QStringLiteral("That doesn't look like a meeting link."));
            EXPECT_TRUE(fresh.model->unopenedLink().isEmpty());
            // Copying without an offer has to leave the clipboard untouched, not put an empty text
            // there.
            fresh.model->copyUnopenedLink();
            EXPECT_TRUE(fresh.copied.isEmpty()) << "Copy Link copied " << fresh.copied.value(0).toStdString();
        }
    }
}

// Turning to another way of joining leaves behind what the last one said.
TEST(MeetingJoin, AnotherJoinMethodStartsWithoutTheLastOnesLines)
{
    Joining joining;
    // The first half leaves an unopened link behind, the second an error; the two are cleared
    // separately, so each is checked.
    joining.unopenable = {QStringLiteral("https")};
    joining.model->setLink(QStringLiteral("https://meet.example.com/abc-defg-hij"));
    joining.model->joinViaLink();
    ASSERT_FALSE(joining.model->unopenedLink().isEmpty());

    joining.model->setJoinMethod(SessionModel::JoinMethod::zoom);
    EXPECT_TRUE(joining.model->unopenedLink().isEmpty());

    // Back to the link method first, so that the later turn to Zoom is a real change of method.
    joining.model->setJoinMethod(SessionModel::JoinMethod::link);
    joining.model->setLink(QStringLiteral("smb://fileserver/share"));
    joining.model->joinViaLink();
    ASSERT_FALSE(joining.model->error().isEmpty());
    joining.model->setJoinMethod(SessionModel::JoinMethod::zoom);
    EXPECT_TRUE(joining.model->error().isEmpty()) << "the link's complaint stays with the link";
}

// Matching goes by whole labels from the end of the host: us02web.zoom.com ends in ".zoom.com" and
// matches, while notzoom.us has no dot before the shared part and zoom.us.example.org has the
// domain at the wrong end. An empty host matches nothing, and an empty address is classified as a
// plain "Session".
TEST(MeetingHost, ADomainMatchesItselfAndItsSubdomainsOnly)
{
    const QStringList zoom{QStringLiteral("zoom.us"), QStringLiteral("zoom.com")};
    EXPECT_TRUE(MeetingHost::hostMatchesDomain(zoom, QStringLiteral("zoom.us")));
    EXPECT_TRUE(MeetingHost::hostMatchesDomain(zoom, QStringLiteral("us02web.zoom.com")));
    EXPECT_FALSE(MeetingHost::hostMatchesDomain(zoom, QStringLiteral("notzoom.us")));
    EXPECT_FALSE(MeetingHost::hostMatchesDomain(zoom, QStringLiteral("zoom.us.example.org")));
    EXPECT_FALSE(MeetingHost::hostMatchesDomain(zoom, QString()));
    EXPECT_EQ(MeetingHost::classifyMeetingHost(QUrl()), QStringLiteral("Session"));
}

// Covers what counts as a digit in a typed ID, and how a passcode travels both in the app's
// address and over the clipboard.
TEST(MeetingJoin, AZoomIDOpensTheAppWithItsDigitsAndTheTrimmedPasscode)
{
    struct Case {
        const char *name;
        const char *id;
        const char *passcode;
        const char *confno;          // null: refused
        // Compared after decoding, so the test fixes the value that arrives and not how it is
        // escaped.
        std::optional<QString> pwd;  // the one "pwd" value, decoded
    };
    // Full-width digits are turned into plain ones and the fraction sign is dropped, so that mixed
    // ID still yields 123456789. The row with ½ ² Ⅻ has just eight real digits left and is
    // refused. The passcode loses spaces and tabs at its ends but keeps its newline, and its &, =,
    // #, + and % must survive as text instead of splitting the query.
    const Case cases[] = {
        {"three groups by spaces", "123 456 789", "", "123456789", std::nullopt},
        {"three groups by dashes", "123-456-789", " \t", "123456789", std::nullopt},
        {"twelve digits in groups", "1234 5678 9012", "", "123456789012", std::nullopt},
        {"eight digits", "1234 5678", "secret", nullptr, std::nullopt},
        {"full-width digits count, ½ does not", "\uFF11\uFF12\uFF13 456 78\u00BD9", "", "123456789", std::nullopt},
        {"½ ² Ⅻ are not digits", "12345678\u00BD\u00B2\u216B", "", nullptr, std::nullopt},
        {"a passcode that looks like a query", "123456789", " a&b=c d#e+f%20\n ",
         "123456789", QStringLiteral("a&b=c d#e+f%20\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Joining fresh;
        fresh.model->setMeetingID(QString::fromUtf8(c.id));
        fresh.model->setPasscode(QString::fromUtf8(c.passcode));

        fresh.model->joinZoomByID();

        // The eight-digit case does have a passcode, so this also shows that a refused ID copies
        // nothing.
        if (!c.confno) {
            EXPECT_EQ(fresh.model->error(), QStringLiteral("A Zoom meeting ID has 9–11 digits."));
            EXPECT_EQ(fresh.model->platform(), QStringLiteral("Session"));
            EXPECT_TRUE(fresh.opened.isEmpty());
            EXPECT_TRUE(fresh.copied.isEmpty());
            continue;
        }
        EXPECT_TRUE(fresh.model->error().isEmpty());
        EXPECT_EQ(fresh.model->platform(), QStringLiteral("Zoom"));
        ASSERT_EQ(fresh.opened.size(), 1);
        const QUrl app = fresh.opened[0];
        EXPECT_EQ(app.scheme(), QStringLiteral("zoommtg"));
        EXPECT_EQ(app.host(), QStringLiteral("zoom.us"));
        EXPECT_EQ(app.path(), QStringLiteral("/join"));
        const auto items = QUrlQuery(app).queryItems(QUrl::FullyDecoded);
        // "action" and "confno" are expected every time and "pwd" only with a passcode; an empty
        // one must not leave an empty item behind.
        ASSERT_EQ(items.size(), c.pwd ? 3 : 2) << app.toString().toStdString();
        EXPECT_EQ(items[0], (std::pair{QStringLiteral("action"), QStringLiteral("join")}));
        EXPECT_EQ(items[1], (std::pair{QStringLiteral("confno"), QString::fromUtf8(c.confno)}));
        if (c.pwd) {
            EXPECT_EQ(items[2], (std::pair{QStringLiteral("pwd"), *c.pwd}));
            // The clipboard gets the same trimmed passcode as the address.
            EXPECT_EQ(fresh.copied, QStringList{*c.pwd});
            EXPECT_TRUE(fresh.model->passcodeCopied());
        } else {
            EXPECT_TRUE(fresh.copied.isEmpty()) << "an empty passcode leaves the clipboard alone";
            EXPECT_FALSE(fresh.model->passcodeCopied());
        }
    }
}

// The app's address is asked about once and, as nothing opens it, never tried; the page's address
// holds just the ten digits of the ID. The passcode reaches the person through the clipboard
// alone.
TEST_F(MeetingJoinTest, WithoutTheZoomAppTheWebPageOpensWithoutThePasscode)
{
    zoomAppInstalled = false;
    model->setMeetingID(QStringLiteral("123 456 7890"));
    model->setPasscode(QStringLiteral("s3cret"));

    model->joinZoomByID();

    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].scheme(), QStringLiteral("zoommtg"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://zoom.us/j/1234567890"))});
    EXPECT_EQ(copied, QStringList{QStringLiteral("s3cret")});
}

// Follows one model through a Teams join, a refused Teams join and a Zoom join, to tell what lasts
// from what each join sets anew.
TEST_F(MeetingJoinTest, ATeamsIDOpensTheJoinPageAndShowsTheHintForGood)
{
    model->setMeetingID(QStringLiteral("12345 67890"));
    model->setPasscode(QStringLiteral("pass"));

    model->joinTeamsByID();

    EXPECT_EQ(model->platform(), QStringLiteral("Teams"));
    EXPECT_TRUE(model->teamsJoinHint());
    EXPECT_TRUE(model->passcodeCopied());
    // The page's address holds neither the ID nor the passcode, so the person has to enter both
    // there; hence the hint and the copied passcode.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.microsoft.com/microsoft-teams/join-a-meeting"))});

    // a later join with too few digits and no passcode
    model->setMeetingID(QStringLiteral("1234"));
    // Stays empty for the Zoom join further down as well, which is why that join ends with nothing
    // marked as copied.
    model->setPasscode({});
    model->joinTeamsByID();
    EXPECT_EQ(model->error(), QStringLiteral("Enter the Teams meeting ID from your invitation."));
    EXPECT_EQ(model->platform(), QStringLiteral("Teams")) << "the last successful join's";
    EXPECT_TRUE(model->teamsJoinHint()) << "never reset";
    EXPECT_TRUE(model->passcodeCopied()) << "a refused join copies nothing";

    model->setMeetingID(QStringLiteral("123456789"));
    // Nine digits are enough for this join to go through, and it also clears the error the refused
    // Teams join left.
    model->joinZoomByID();
    EXPECT_FALSE(model->passcodeCopied()) << "rewritten at every join";
    EXPECT_TRUE(model->error().isEmpty());
}

} // namespace
} // namespace quillora
