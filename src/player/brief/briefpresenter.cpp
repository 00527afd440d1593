/*
 * Turns one brief into what a view binds to: a fixed list of sections and, for each kind of item,
 * rows of finished text. setBrief replaces the brief, rebuilds the sections and then signals,
 * after which bound properties are read again; rows are built afresh from the brief on each read.
 * The expanded ids are kept apart from the brief, and updateSections merges the two into the
 * section model whenever either changes. The row methods return typed values, which the private
 * value methods wrap in maps for QML.
 */
#include "player/brief/briefpresenter.h"

#include "ui/recordfromvariant.h"
#include "ui/recordvariant.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJSValue>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>

namespace quillora {
namespace {

// The sections a brief view starts with open.
const QSet<QString> initiallyExpanded{QStringLiteral("overview"), QStringLiteral("claims"),
                                      QStringLiteral("entities")};

// A count of zero is still written, so a brief without claims gets the title "Key Claims (0)".
QString counted(const char *title, std::size_t count)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(title)).arg(count);
}

// A link's title ("[1:05]", empty for no link) and the item's time exactly as stored.
std::pair<QString, double> linkOf(const std::optional<double> &seconds)
{
    // Example: 65.7 gives "[1:05]" and 65.7, so the number keeps the fraction that the text drops.
    // A time that timestampText refuses ends like no time at all, as an empty text and 0.
    const std::optional<QString> text = seconds ? BriefPresenter::timestampText(*seconds) : std::nullopt;
    if (!text)
        return {QString(), 0};
    return {QStringLiteral("[") + *text + QStringLiteral("]"), *seconds};
}

// Uses the application's palette at the moment of the call, which is why the typed rows carry only
// a colour's name.
QColor colorOf(SystemColors::Name name) { return SystemColors::color(name, QGuiApplication::palette()); }

} // namespace

// ---- sections ----

void BriefSectionModel::setSections(std::vector<BriefSection> sections)
{
    // Only a changed row count needs a reset, as when the first rows arrive in an empty model.
    // With an equal count the values are swapped in place and announced by dataChanged, so a view
    // can keep its delegates instead of building them again.
    if (m_sections.size() != sections.size()) {
        beginResetModel();
        m_sections = std::move(sections);
        endResetModel();
        return;
    }
    m_sections = std::move(sections);
    if (!m_sections.empty())
        emit dataChanged(index(0), index(int(m_sections.size()) - 1));
}

int BriefSectionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sections.size());
}

QVariant BriefSectionModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index, one with a parent and one past the last row, so the lookup
    // below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BriefSection &section = m_sections[size_t(index.row())];
    switch (role) {
    case SectionIdRole:
        return section.id;
    case TitleRole:
        return section.title;
    case ShownRole:
        return section.shown;
    case ExpandedRole:
        return section.expanded;
    default:
        return {};
    }
}

QHash<int, QByteArray> BriefSectionModel::roleNames() const
{
    return {{SectionIdRole, "sectionId"}, {TitleRole, "title"}, {ShownRole, "shown"}, {ExpandedRole, "expanded"}};
}

// ---- the presenter ----

BriefPresenter::BriefPresenter(QObject *parent) : QObject(parent), m_expanded(initiallyExpanded)
{
    // Fills the model before any brief arrives, so its nine rows exist from the start, all of them
    // hidden.
    updateSections();
}

void BriefPresenter::setBrief(std::optional<Brief> brief)
{
    m_brief = std::move(brief);
    // The sections are rebuilt before the signal, so a handler of briefChanged that looks at them
    // finds those of the new brief.
    updateSections();
    emit briefChanged();
}

void BriefPresenter::setLocale(const QLocale &locale)
{
    m_locale = locale;
    // Only the footer's time depends on the locale, but it shares this signal with the other brief
    // properties, so they are read again too.
    emit briefChanged();
}

QVariant BriefPresenter::briefValue() const { return toVariant(m_brief); }

void BriefPresenter::setBriefValue(const QVariant &value)
{
    // A JavaScript object handed on from QML arrives wrapped.
    const QVariant plain = value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant()
                                                                               : value;
    // Two optionals are nested here: a conversion that yields nothing and one that yields an
    // absent brief both end as no brief, which clears the view instead of leaving the former brief
    // in it.
    setBrief(fromVariant<std::optional<Brief>>(plain).value_or(std::nullopt));
}

void BriefPresenter::toggleSection(const QString &id)
{
    // QSet::remove tells whether the id was present, so this one call closes an open section or
    // finds that it was closed. An id that no section has is stored without visible effect.
    if (!m_expanded.remove(id))
        m_expanded.insert(id);
    updateSections();
}

void BriefPresenter::updateSections()
{
    // Takes the place of a missing brief, so the counts and tests below need no null check.
    const Brief empty;
    const Brief &b = m_brief ? *m_brief : empty;
    // The overview and the claims are shown whenever there is a brief, even with nothing in them;
    // the other sections need content of their own.
    const bool any = m_brief.has_value();
    std::vector<BriefSection> sections{
        {QStringLiteral("overview"), QStringLiteral("Overview"), any},
        {QStringLiteral("claims"), counted("Key Claims", b.keyClaims.size()), any},
        {QStringLiteral("quotes"), counted("Notable Quotes", b.notableQuotes.size()), !b.notableQuotes.empty()},
        {QStringLiteral("entities"), counted("Entities", b.entities.size()), !b.entities.empty()},
        {QStringLiteral("reading"), QStringLiteral("Reading List"), !b.readingList.isEmpty()},
        {QStringLiteral("questions"), QStringLiteral("Open Questions"), !b.openQuestions.isEmpty()},
        {QStringLiteral("flashcards"), counted("Flashcards", b.flashcards.size()), !b.flashcards.empty()},
        {QStringLiteral("followup"), QStringLiteral("Follow-up Questions"), !b.followUpQuestions.isEmpty()},
        // An empty note hides the section; one of blanks still shows it.
        {QStringLiteral("draft"), QStringLiteral("Draft Research Note"), b.draftNote && !b.draftNote->isEmpty()},
    };
    // Looked up by id for hidden sections too, so a section that comes back with a later brief is
    // open or closed as it was left.
    for (BriefSection &section : sections)
        section.expanded = m_expanded.contains(section.id);
    m_sections.setSections(std::move(sections));
}

QString BriefPresenter::overview() const { return m_brief ? m_brief->overview : QString(); }
QStringList BriefPresenter::topics() const { return m_brief ? m_brief->topicMap : QStringList(); }
QStringList BriefPresenter::readingList() const { return m_brief ? m_brief->readingList : QStringList(); }
QStringList BriefPresenter::openQuestions() const { return m_brief ? m_brief->openQuestions : QStringList(); }
QStringList BriefPresenter::followUpQuestions() const
{
    return m_brief ? m_brief->followUpQuestions : QStringList();
}
// A missing note and an empty one both read as an empty string here.
QString BriefPresenter::draftNote() const { return m_brief ? m_brief->draftNote.value_or(QString()) : QString(); }

std::vector<BriefPresenter::ClaimRow> BriefPresenter::claimRows() const
{
    std::vector<ClaimRow> rows;
    if (!m_brief)
        return rows;
    for (const BriefClaim &claim : m_brief->keyClaims) {
        // A claim without a usable time keeps its row. Its 0 seconds look the same as a claim at
        // the very start, so only the text tells them apart: empty here, "[0:00]" there.
        const auto [text, seconds] = linkOf(claim.timestampSeconds);
        rows.push_back({claim.text, claim.type, claimBadgeColor(claim.type), text, seconds});
    }
    return rows;
}

std::vector<BriefPresenter::QuoteRow> BriefPresenter::quoteRows() const
{
    std::vector<QuoteRow> rows;
    if (!m_brief)
        return rows;
    for (const BriefQuote &quote : m_brief->notableQuotes) {
        const auto [text, seconds] = linkOf(quote.timestampSeconds);
        rows.push_back({QStringLiteral("\"") + quote.text + QStringLiteral("\""),
                        quote.speaker ? QStringLiteral("— ") + *quote.speaker : QString(), text, seconds});
    }
    return rows;
}

std::vector<BriefPresenter::EntityRow> BriefPresenter::entityRows() const
{
    std::vector<EntityRow> rows;
    if (!m_brief)
        return rows;
    for (const BriefEntity &entity : m_brief->entities)
        rows.push_back({entity.type, entity.name, entity.context.value_or(QString())});
    return rows;
}

std::vector<BriefPresenter::FlashcardRow> BriefPresenter::flashcardRows() const
{
    std::vector<FlashcardRow> rows;
    if (!m_brief)
        return rows;
    for (const Flashcard &card : m_brief->flashcards)
        rows.push_back({QStringLiteral("Q: ") + card.question, QStringLiteral("A: ") + card.answer});
    return rows;
}

QString BriefPresenter::footerProvider() const
{
    return m_brief ? QStringLiteral("Generated by ") + m_brief->providerUsed : QString();
}

QString BriefPresenter::footerTime() const { return m_brief ? creationTimeText(m_brief->createdAt, m_locale) : QString(); }

QVariantList BriefPresenter::claimValues() const
{
    QVariantList values;
    // The badge colour changes here from a name to a concrete QColor, the one value that is not
    // copied straight from the row.
    for (const ClaimRow &row : claimRows())
        values.append(QVariantMap{{QStringLiteral("text"), row.text},
                                  {QStringLiteral("type"), row.type},
                                  {QStringLiteral("badgeColor"), colorOf(row.badgeColor)},
                                  {QStringLiteral("linkText"), row.linkText},
                                  {QStringLiteral("seconds"), row.seconds}});
    return values;
}

QVariantList BriefPresenter::quoteValues() const
{
    QVariantList values;
    for (const QuoteRow &row : quoteRows())
        values.append(QVariantMap{{QStringLiteral("text"), row.text},
                                  {QStringLiteral("attribution"), row.attribution},
                                  {QStringLiteral("linkText"), row.linkText},
                                  {QStringLiteral("seconds"), row.seconds}});
    return values;
}

QVariantList BriefPresenter::entityValues() const
{
    QVariantList values;
    for (const EntityRow &row : entityRows())
        values.append(QVariantMap{{QStringLiteral("type"), row.type},
                                  {QStringLiteral("name"), row.name},
                                  {QStringLiteral("context"), row.context}});
    return values;
}

QVariantList BriefPresenter::flashcardValues() const
{
    QVariantList values;
    for (const FlashcardRow &row : flashcardRows())
        values.append(QVariantMap{{QStringLiteral("question"), row.question}, {QStringLiteral("answer"), row.answer}});
    return values;
}

std::optional<QString> BriefPresenter::timestampText(double seconds)
{
    // 2^63: the first value past the largest 64-bit integer, and exact as a double.
    constexpr double limit = 9223372036854775808.0;
    // Tested before the cast, because converting a double that does not fit the integer is
    // undefined. The comparison uses truncated values since the cast drops the fraction too, and
    // the lower bound itself is allowed because -2^63 fits.
    if (!std::isfinite(seconds) || std::trunc(seconds) >= limit || std::trunc(seconds) < -limit)
        return std::nullopt;
    const auto s = static_cast<std::int64_t>(seconds);
    // Example: 3725.9 becomes s = 3725, so m = 125 / 60 = 2 and r = 5, giving "1:02:05". For 65
    // the hour is left out and the result is "1:05".
    const auto m = s % 3600 / 60;
    const auto r = s % 60;
    if (s >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(s / 3600), static_cast<long long>(m),
                                 static_cast<long long>(r));
    return QString::asprintf("%lld:%02lld", static_cast<long long>(m), static_cast<long long>(r));
}

SystemColors::Name BriefPresenter::claimBadgeColor(const QString &type)
{
    if (type == QLatin1String("factual"))
        return SystemColors::Name::Green;
    if (type == QLatin1String("opinion"))
        return SystemColors::Name::Orange;
    if (type == QLatin1String("speculative"))
        return SystemColors::Name::Purple;
    if (type == QLatin1String("prediction"))
        return SystemColors::Name::Blue;
    // Any other type, such as an empty one or "Factual" with a capital, gets gray, so a claim has
    // a badge colour in every case.
    return SystemColors::Name::Gray;
}

QString BriefPresenter::creationTimeText(std::int64_t secondsSinceEpoch, const QLocale &locale)
{
    // Qt knows a long and a short date; the medium one is the long one without the
    // weekday and with the month abbreviated ("Nov 14, 2023", "14. Nov. 2023").
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // Example: "dddd, MMMM d, yyyy" loses "dddd, " and ends as "MMM d, yyyy" after the next step.
    // Exactly four d's are matched, so the day of the month, written d or dd, stays.
    pattern.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // A weekday at the end of a pattern leaves a space behind, which trimmed() removes before the
    // time is added.
    pattern = pattern.trimmed() + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    // The seconds are converted to the machine's local time, so one brief can show a different
    // hour or day in another time zone.
    return locale.toString(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch), pattern);
}

} // namespace quillora
