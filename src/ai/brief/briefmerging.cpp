/*
 * Joins the extractions of several chunks into one and removes repeats. mergeExtractions first
 * appends every list in chunk order and only then deduplicates, so a repeat is caught across
 * chunks as well as within one, and the earliest occurrence survives.
 */
#include "ai/brief/briefmerging.h"

#include <QSet>

namespace quillora {
namespace {

// Keeps the input order and returns the items unchanged, since the key serves only for comparison:
// with a trimmed lower-case key, "Rust " followed by "rust" keeps "Rust ". With dropEmptyKey
// false, an empty key is treated like any other, so its first item stays.
template <typename T, typename Key>
std::vector<T> firstOfEachKey(const std::vector<T> &items, Key keyOf, bool dropEmptyKey)
{
    std::vector<T> kept;
    QSet<QString> seen;
    for (const T &item : items) {
        const QString key = keyOf(item);
        if (dropEmptyKey && key.isEmpty())
            continue;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.push_back(item);
    }
    return kept;
}

QString trimmedLowerKey(const QString &text) { return text.toLower().trimmed(); }

template <typename T>
void append(std::vector<T> &into, const std::vector<T> &items)
{
    into.insert(into.end(), items.begin(), items.end());
}

} // namespace

std::vector<BriefClaim> deduplicateClaims(const std::vector<BriefClaim> &claims)
{
    return firstOfEachKey(claims, [](const BriefClaim &claim) { return trimmedLowerKey(claim.text); }, true);
}

std::vector<BriefQuote> deduplicateQuotes(const std::vector<BriefQuote> &quotes)
{
    return firstOfEachKey(quotes, [](const BriefQuote &quote) { return trimmedLowerKey(quote.text); }, true);
}

// Without trimming, "Ada" and "ada" are one entity while "Ada " is another.
std::vector<BriefEntity> deduplicateEntities(const std::vector<BriefEntity> &entities)
{
    return firstOfEachKey(entities, [](const BriefEntity &entity) { return entity.name.toLower(); }, false);
}

QStringList uniqueOpenQuestions(const QStringList &questions)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &question : questions) {
        if (seen.contains(question))
            continue;
        seen.insert(question);
        kept.append(question);
    }
    return kept;
}

MergedExtraction mergeExtractions(const std::vector<SegmentExtraction> &extractions)
{
    MergedExtraction all;
    for (const SegmentExtraction &extraction : extractions) {
        append(all.claims, extraction.claims);
        append(all.quotes, extraction.quotes);
        append(all.entities, extraction.entities);
        all.openQuestions.append(extraction.openQuestions);
    }
    // The fields are filled by position, so their order must match the declaration of
    // MergedExtraction.
    return MergedExtraction{deduplicateClaims(all.claims), deduplicateQuotes(all.quotes),
                            deduplicateEntities(all.entities), uniqueOpenQuestions(all.openQuestions)};
}

} // namespace quillora
