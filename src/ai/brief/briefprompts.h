#pragma once

#include "ai/brief/briefmerging.h"

#include <QString>

#include <optional>

namespace quillora {

// The fixed texts of the brief pipeline's requests. Every system text ends with the
// language rule; the provider then adds its JSON-only sentence.

// Keeps a Spanish video's brief in Spanish while the JSON stays machine-readable.
QString briefLanguageRule();

QString segmentExtractionSystemText();
QString notesExtractionSystemText();
QString synthesisSystemText(bool fromNotes);

// The chunk text, with the viewer's notes as a supplementary signal when there are any.
QString chunkUserText(const QString &chunkText, const std::optional<QString> &notesText);
QString notesUserText(const QString &notesText);
// Only the title, duration, source and merged extraction go to synthesis: no
// transcript, notes or timestamps.
QString synthesisUserText(const QString &videoTitle, double durationSeconds, bool fromNotes,
                          const MergedExtraction &merged);

} // namespace quillora
