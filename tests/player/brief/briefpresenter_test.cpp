/*
 * Sets hand-built briefs on a BriefPresenter and checks the section titles, rows, links and texts
 * it derives from them. Most tests start from fullBrief(), which has content for all nine
 * sections, or bareBrief(), which has little more than an overview, and change the field under
 * test. The presenter is read directly after setBrief(), with no view or event loop. The last test
 * sets the brief through its property instead, in the form QML would hand over.
 */
#include "player/brief/briefpresenter.h"
#include "ui/recordfromvariant.h"
#include "ui/recordvariant.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillora {
namespace {

using Name = SystemColors::Name;

// In the claims, quotes and entities the first entry has its optional fields and the second lacks
// some or all of them, so one brief covers both forms of a row.
Brief fullBrief()
{
    Brief b;
    b.id = QStringLiteral("B1");
    b.videoId = QStringLiteral("v1");
    b.overview = QStringLiteral("What the talk is about.");
    b.topicMap = {QStringLiteral("Intro"), QStringLiteral("Methods")};
    b.keyClaims = {{QStringLiteral("Water boils at 100 °C"), QStringLiteral("factual"), 65.9},
                   {QStringLiteral("Cats rule"), QStringLiteral("opinion"), std::nullopt}};
    b.notableQuotes = {{QStringLiteral("Be brief"), QStringLiteral("Ada"), 3725.0},
                       {QStringLiteral("Anonymous"), std::nullopt, std::nullopt}};
    b.entities = {{QStringLiteral("Ada Lovelace"), QStringLiteral("person"), QStringLiteral("first programmer"), 5.0},
                  {QStringLiteral("Qt"), QStringLiteral("tool"), std::nullopt, std::nullopt}};
    b.readingList = {QStringLiteral("Notes on the Analytical Engine")};
    b.openQuestions = {QStringLiteral("Why?")};
    b.flashcards = {{QStringLiteral("Boiling point?"), QStringLiteral("100 °C")}};
    b.followUpQuestions = {QStringLiteral("What next?")};
    b.draftNote = QStringLiteral("# Draft\n**not rendered**");
    b.createdAt = 1700000000;
    b.providerUsed = QStringLiteral("Anthropic");
    return b;
}

// Lists and draft note stay at their defaults. The id differs from fullBrief()'s, so setting one
// after the other on a presenter is a change of brief.
Brief bareBrief()
{
    Brief b;
    b.id = QStringLiteral("B2");
    b.videoId = QStringLiteral("v1");
    b.overview = QStringLiteral("Only an overview.");
    b.providerUsed = QStringLiteral("OpenAI");
    return b;
}

// Keeps the order of sections(), so comparing the result with a list checks order as well as
// visibility.
QStringList shownTitles(const BriefPresenter &presenter)
{
    QStringList titles;
    for (const BriefSection &section : presenter.sections())
        if (section.shown)
            titles.append(section.title);
    return titles;
}

// An unknown id is recorded as a test failure, and the caller still gets a valid reference,
// because the static default section outlives the call.
const BriefSection &section(const BriefPresenter &presenter, const char *id)
{
    for (const BriefSection &s : presenter.sections())
        if (s.id == QLatin1String(id))
            return s;
    static const BriefSection none;
    ADD_FAILURE() << "no section " << id;
    return none;
}

TEST(BriefPresenter, SectionsShowInOrderWithTheirCountsWhenTheyHaveContent)
{
    struct Case {
        const char *name;
        Brief brief;
        QStringList titles;
    };
    Brief blankDraft = bareBrief();
    blankDraft.draftNote = QStringLiteral(" ");
    // An empty string is assigned here, where bareBrief() leaves the field untouched. Both must
    // hide the section, while the single space above must not, so the text is not trimmed before
    // the check.
    Brief emptyDraft = bareBrief();
    emptyDraft.draftNote = QString();
    const Case cases[] = {
        {"everything",
         fullBrief(),
         {"Overview", "Key Claims (2)", "Notable Quotes (2)", "Entities (2)", "Reading List", "Open Questions",
          "Flashcards (1)", "Follow-up Questions", "Draft Research Note"}},
        // Key Claims shows even with none.
        {"only the overview", bareBrief(), {"Overview", "Key Claims (0)"}},
        {"an empty draft note hides it", emptyDraft, {"Overview", "Key Claims (0)"}},
        {"a draft note of one space shows", blankDraft, {"Overview", "Key Claims (0)", "Draft Research Note"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BriefPresenter presenter;
        presenter.setBrief(c.brief);
        EXPECT_EQ(shownTitles(presenter), c.titles);
        // Hidden sections stay in the list with shown unset: the bare brief shows two and still
        // reports nine.
        EXPECT_EQ(presenter.sections().size(), 9u);
    }
}

TEST(BriefPresenter, ExpandedSectionsStartAsThreeToggleAndOutliveAHiddenSection)
{
    BriefPresenter presenter;
    presenter.setBrief(bareBrief());
    QStringList expanded;
    for (const BriefSection &s : presenter.sections())
        if (s.expanded)
            expanded.append(s.id);
    EXPECT_EQ(expanded, (QStringList{"overview", "claims", "entities"}));

    // Entities is hidden here, and still open once its list fills.
    EXPECT_FALSE(section(presenter, "entities").shown);
    // Quotes has no content yet, so this toggles a hidden section. The choice must hold when the
    // full brief, with another id, brings the section into view: what is expanded belongs to the
    // presenter, not to the brief.
    presenter.toggleSection(QStringLiteral("quotes"));
    presenter.setBrief(fullBrief());
    EXPECT_TRUE(section(presenter, "entities").shown);
    EXPECT_TRUE(section(presenter, "entities").expanded);
    EXPECT_TRUE(section(presenter, "quotes").expanded);

    presenter.toggleSection(QStringLiteral("entities"));
    EXPECT_FALSE(section(presenter, "entities").expanded);
    presenter.toggleSection(QStringLiteral("entities"));
    EXPECT_TRUE(section(presenter, "entities").expanded);
}

// The match is on the whole string and its case, so "Factual" and "factual " with a trailing space
// fall back to gray like an unknown type.
TEST(BriefPresenter, ClaimBadgesTakeTheirColourByTheExactType)
{
    const std::pair<const char *, Name> cases[] = {
        {"factual", Name::Green},     {"opinion", Name::Orange},  {"speculative", Name::Purple},
        {"prediction", Name::Blue},   {"Factual", Name::Gray},    {"factual ", Name::Gray},
        {"", Name::Gray},             {"rumour", Name::Gray},
    };
    for (const auto &[type, color] : cases) {
        SCOPED_TRACE(type);
        Brief b = bareBrief();
        b.keyClaims = {{QStringLiteral("c"), QString::fromUtf8(type), std::nullopt}};
        BriefPresenter presenter;
        presenter.setBrief(b);
        // Stops the test before the indexing below if the row is missing.
        ASSERT_EQ(presenter.claimRows().size(), 1u);
        EXPECT_EQ(presenter.claimRows()[0].badgeColor, color);
        // The badge shows the type as written.
        EXPECT_EQ(presenter.claimRows()[0].type, QString::fromUtf8(type));
    }
}

TEST(BriefPresenter, TimeLinksDropTheFractionAndSeekToTheStoredTime)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> seconds;
        const char *link;
    };
    // Seconds are cut, not rounded: 65.9 gives 1:05, and 3599.9 stays at 59:59 instead of becoming
    // 1:00:00. Hours appear from 3600 on and have no upper limit of two digits, as 360000 / 3600 =
    // 100 shows. A missing, NaN or infinite time gives no link, and neither does 1e19, which is
    // beyond a signed 64-bit integer.
    const Case cases[] = {
        {65.9, "[1:05]"},      {3599.9, "[59:59]"},     {3600, "[1:00:00]"},    {3725, "[1:02:05]"},
        {0, "[0:00]"},         {std::nullopt, ""},      {std::nan(""), ""},     {inf, ""},
        {-inf, ""},            {1e19, ""},              {360000, "[100:00:00]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds ? std::to_string(*c.seconds) : std::string("none"));
        Brief b = bareBrief();
        b.keyClaims = {{QStringLiteral("c"), QStringLiteral("factual"), c.seconds}};
        b.notableQuotes = {{QStringLiteral("q"), std::nullopt, c.seconds}};
        BriefPresenter presenter;
        presenter.setBrief(b);
        EXPECT_EQ(presenter.claimRows()[0].linkText, QString::fromUtf8(c.link));
        EXPECT_EQ(presenter.quoteRows()[0].linkText, QString::fromUtf8(c.link));
        // Cases with a link have a time, so the optional can be read here. The row must carry
        // 65.9, not the 65 that its text shows.
        if (*c.link)
            EXPECT_EQ(presenter.claimRows()[0].seconds, *c.seconds);
    }
}

TEST(BriefPresenter, RowsReadAsTheViewShowsThem)
{
    BriefPresenter presenter;
    presenter.setBrief(fullBrief());

    const auto quotes = presenter.quoteRows();
    ASSERT_EQ(quotes.size(), 2u);
    // The presenter adds the quotation marks, the dash before the speaker and the Q: and A:
    // prefixes; the brief holds the plain words.
    EXPECT_EQ(quotes[0].text, QStringLiteral("\"Be brief\""));
    EXPECT_EQ(quotes[0].attribution, QStringLiteral("— Ada"));
    // No speaker and no time: the text and an empty second row.
    EXPECT_EQ(quotes[1].attribution, QString());
    EXPECT_EQ(quotes[1].linkText, QString());

    const auto entities = presenter.entityRows();
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entities[0].context, QStringLiteral("first programmer"));
    EXPECT_EQ(entities[1].context, QString());

    const auto cards = presenter.flashcardRows();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].question, QStringLiteral("Q: Boiling point?"));
    EXPECT_EQ(cards[0].answer, QStringLiteral("A: 100 °C"));
    // The Markdown signs come through as typed.
    EXPECT_EQ(presenter.draftNote(), QStringLiteral("# Draft\n**not rendered**"));
    EXPECT_EQ(presenter.footerProvider(), QStringLiteral("Generated by Anthropic"));
}

TEST(BriefPresenter, TheCreationTimeIsAMediumDateAndAShortTimeInTheLocale)
{
    // The text is in local time, so the zone is fixed: 1700000000 is 22:13:20 on 14 November 2023
    // in UTC. The checks below are EXPECTs, which carry on after a failure, so the variable is
    // still unset at the end.
    qputenv("TZ", "UTC");
    const QString english = BriefPresenter::creationTimeText(1700000000, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(english, QStringLiteral("Nov 14, 2023 10:13 PM"));
    const QString german = BriefPresenter::creationTimeText(1700000000, QLocale(QLocale::German, QLocale::Germany));
    // Only the start and the end are compared, which leaves the rest of the month's abbreviation
    // and the separator open.
    EXPECT_TRUE(german.startsWith(QStringLiteral("14. Nov"))) << german.toStdString();
    EXPECT_TRUE(german.endsWith(QStringLiteral("22:13"))) << german.toStdString();
    qunsetenv("TZ");
}

TEST(BriefPresenter, TheBriefComesBackFromItsQmlFormUnchanged)
{
    Brief b = fullBrief();
    // A NaN time must come back as a value that is NaN, not as a missing one. The check below
    // needs isnan, as NaN never equals itself.
    b.keyClaims[1].timestampSeconds = std::nan("");
    BriefPresenter presenter;
    QSignalSpy changed(&presenter, &BriefPresenter::briefChanged);

    presenter.setProperty("brief", toVariant(b));

    ASSERT_TRUE(presenter.brief().has_value());
    const Brief &back = *presenter.brief();
    EXPECT_EQ(back.id, b.id);
    EXPECT_EQ(back.createdAt, b.createdAt);
    EXPECT_EQ(back.topicMap, b.topicMap);
    EXPECT_EQ(back.keyClaims[0].timestampSeconds, 65.9);
    EXPECT_TRUE(std::isnan(*back.keyClaims[1].timestampSeconds));
    EXPECT_FALSE(back.notableQuotes[1].speaker.has_value());
    EXPECT_EQ(back.draftNote, b.draftNote);
    EXPECT_EQ(back.flashcards[0].answer, b.flashcards[0].answer);
    // Setting the whole brief once is one change, however many fields it fills.
    EXPECT_EQ(changed.count(), 1);

    // Null means no brief; so does a map that is not a brief.
    presenter.setProperty("brief", QVariant());
    EXPECT_FALSE(presenter.brief().has_value());
    // The map has an overview but no id or other fields, so it is turned down as a whole and no
    // half-filled brief appears.
    presenter.setProperty("brief", QVariantMap{{QStringLiteral("overview"), QStringLiteral("x")}});
    EXPECT_FALSE(presenter.brief().has_value());
}

} // namespace
} // namespace quillora
