#pragma once

#include <QString>

#include <optional>

namespace quillora {

class AppDatabase;

// Stores the user's corrections of recognised formulas and turns the newest ones
// into the examples the next vision requests learn from. Used on the GUI thread:
// the read is at most a handful of rows.
class FormulaCorrectionService {
public:
    explicit FormulaCorrectionService(AppDatabase &database) : m_database(database) {}

    // Over the application's store.
    static FormulaCorrectionService &shared();

    // Stores `userCorrected` as typed, unless it equals the model's output or is
    // blank apart from line breaks. A failed write is dropped: the user's edit is
    // saved with the capture either way.
    void recordCorrection(const std::optional<QString> &ocrText, const std::optional<QString> &aiOutput,
                          const QString &userCorrected, const std::optional<QString> &videoId);

    // The newest `limit` corrections as numbered examples, or an empty text when
    // there are none or they cannot be read. The texts go in as stored: they are the
    // user's own, and the model they are sent to runs no tools.
    QString buildFewShotPrompt(int limit) const;

private:
    AppDatabase &m_database;
};

} // namespace quillora
