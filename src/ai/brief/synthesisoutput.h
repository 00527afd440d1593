#pragma once

#include "store/brief.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace quillora {

// What the synthesis request adds to the extracted lists. Replies are often
// partial: any field that is missing or does not decode takes its default on its
// own; only a reply that is not a JSON object fails.
struct SynthesisOutput {
    QString overview;
    QStringList topicMap;
    QStringList readingList;
    std::optional<QString> draftNote;
    // Taken whole or not at all; the prompt asks for ten but all that arrive are kept.
    std::vector<Flashcard> flashcards;
    QStringList followUpQuestions;
};

// Throws nlohmann's type_error for a value that is not an object; decodeJSONReply
// turns that into the provider's decoding failure.
void from_json(const nlohmann::json &json, SynthesisOutput &output);

} // namespace quillora
