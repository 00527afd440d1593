#pragma once

#include "store/brief.h"

#include <QStringList>

#include <vector>

namespace quillora {

// The chunks' extractions as one, the part of a brief that comes from extraction.
struct MergedExtraction {
    std::vector<BriefClaim> claims;
    std::vector<BriefQuote> quotes;
    std::vector<BriefEntity> entities;
    QStringList openQuestions;
};

// First of each text, compared lower-cased and trimmed; a blank text is dropped.
std::vector<BriefClaim> deduplicateClaims(const std::vector<BriefClaim> &claims);
std::vector<BriefQuote> deduplicateQuotes(const std::vector<BriefQuote> &quotes);
// First of each name, compared lower-cased but not trimmed; an empty name is kept once.
std::vector<BriefEntity> deduplicateEntities(const std::vector<BriefEntity> &entities);
// Exact duplicates removed, each question where it first appears.
QStringList uniqueOpenQuestions(const QStringList &questions);

// Concatenates in chunk order, then removes duplicates; nothing is capped.
MergedExtraction mergeExtractions(const std::vector<SegmentExtraction> &extractions);

} // namespace quillora
