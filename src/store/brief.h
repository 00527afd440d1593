#pragma once

#include "store/record.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace quillora {

// The elements of a brief's lists. They arrive in AI replies, which are often
// incomplete, so they decode tolerantly: only a value that is not an object fails;
// a missing or mistyped field takes its default. A stored brief's columns go
// through the same decoders. Written with the common rules (absent optionals left out).

struct BriefClaim {
    QString text;
    // "factual", "opinion", "speculative" or "prediction" as asked; other texts pass through.
    QString type;
    std::optional<double> timestampSeconds;

    static constexpr auto fields()
    {
        return std::tuple{
            field("text", &BriefClaim::text),
            field("type", &BriefClaim::type),
            field("timestampSeconds", &BriefClaim::timestampSeconds),
        };
    }
};

struct BriefQuote {
    QString text;
    std::optional<QString> speaker;
    std::optional<double> timestampSeconds;

    static constexpr auto fields()
    {
        return std::tuple{
            field("text", &BriefQuote::text),
            field("speaker", &BriefQuote::speaker),
            field("timestampSeconds", &BriefQuote::timestampSeconds),
        };
    }
};

struct BriefEntity {
    QString name;
    // "person", "book", "paper", "company", "tool" or "product" as asked; other texts pass through.
    QString type;
    std::optional<QString> context;
    std::optional<double> timestampSeconds;

    static constexpr auto fields()
    {
        return std::tuple{
            field("name", &BriefEntity::name),
            field("type", &BriefEntity::type),
            field("context", &BriefEntity::context),
            field("timestampSeconds", &BriefEntity::timestampSeconds),
        };
    }
};

struct Flashcard {
    QString question;
    QString answer;

    static constexpr auto fields()
    {
        return std::tuple{
            field("question", &Flashcard::question),
            field("answer", &Flashcard::answer),
        };
    }
};

// What the AI extracted from one transcript chunk or from the viewer's notes.
// Decoded from a reply and never stored; each list that does not decode is left
// empty on its own, so one bad claim does not lose the quotes.
struct SegmentExtraction {
    std::vector<BriefClaim> claims;
    std::vector<BriefQuote> quotes;
    std::vector<BriefEntity> entities;
    QStringList openQuestions;

    static constexpr auto fields()
    {
        return std::tuple{
            field("claims", &SegmentExtraction::claims),
            field("quotes", &SegmentExtraction::quotes),
            field("entities", &SegmentExtraction::entities),
            field("openQuestions", &SegmentExtraction::openQuestions),
        };
    }
};

// The AI brief of one video: at most one row of "briefs" per video. Its list
// fields are JSON text in the row, and the row decodes strictly: a list column
// that is NULL, not JSON, not an array or holds a non-object element fails it.
struct Brief {
    QString id;
    QString videoId;
    QString overview;
    std::vector<BriefClaim> keyClaims;
    std::vector<BriefQuote> notableQuotes;
    QStringList topicMap;
    std::vector<BriefEntity> entities;
    QStringList readingList;
    QStringList openQuestions;
    // Carried with the row; the brief pipeline leaves it absent.
    std::optional<QString> crossEpisodeNotes;
    // A Markdown research note.
    std::optional<QString> draftNote;
    std::vector<Flashcard> flashcards;
    QStringList followUpQuestions;
    std::int64_t createdAt = 0;
    // The name of the provider whose synthesis made the brief.
    QString providerUsed;

    static constexpr std::string_view tableName = "briefs";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &Brief::id),
            field("videoId", &Brief::videoId),
            field("overview", &Brief::overview),
            field("keyClaims", &Brief::keyClaims),
            field("notableQuotes", &Brief::notableQuotes),
            field("topicMap", &Brief::topicMap),
            field("entities", &Brief::entities),
            field("readingList", &Brief::readingList),
            field("openQuestions", &Brief::openQuestions),
            field("crossEpisodeNotes", &Brief::crossEpisodeNotes),
            field("draftNote", &Brief::draftNote),
            field("flashcards", &Brief::flashcards),
            field("followUpQuestions", &Brief::followUpQuestions),
            field("createdAt", &Brief::createdAt),
            field("providerUsed", &Brief::providerUsed),
        };
    }
};

template <>
struct JsonCodec<BriefClaim> {
    static Result<nlohmann::json, QString> toJson(const BriefClaim &claim) { return recordToJson(claim); }
    static Result<BriefClaim, QString> fromJson(const nlohmann::json &value);
};

template <>
struct JsonCodec<BriefQuote> {
    static Result<nlohmann::json, QString> toJson(const BriefQuote &quote) { return recordToJson(quote); }
    static Result<BriefQuote, QString> fromJson(const nlohmann::json &value);
};

template <>
struct JsonCodec<BriefEntity> {
    static Result<nlohmann::json, QString> toJson(const BriefEntity &entity) { return recordToJson(entity); }
    static Result<BriefEntity, QString> fromJson(const nlohmann::json &value);
};

template <>
struct JsonCodec<Flashcard> {
    static Result<nlohmann::json, QString> toJson(const Flashcard &card) { return recordToJson(card); }
    static Result<Flashcard, QString> fromJson(const nlohmann::json &value);
};

template <>
struct JsonCodec<SegmentExtraction> {
    static Result<nlohmann::json, QString> toJson(const SegmentExtraction &extraction)
    {
        return recordToJson(extraction);
    }
    // Fails only when the value is not an object.
    static Result<SegmentExtraction, QString> fromJson(const nlohmann::json &value);
};

} // namespace quillora
