#pragma once

#include "transcription/whisperlanguage.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace quillora {

// The entries of the transcription-language picker for one selection: the
// presets, then "Other (<code>)" while a custom code is selected, a separator
// row, and the entry that opens the code field. The separator is drawn as a line
// and holds no language.
class LanguageEntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LabelRole = Qt::UserRole + 1, // what the entry reads
        IsSeparatorRole,              // the line before the code entry
    };
    Q_ENUM(Role)

    // The value of the entry that opens the code field. It is never stored.
    static WhisperLanguage codeEntryMarker();
    static bool isCodeEntryMarker(const WhisperLanguage &language);

    using QAbstractListModel::QAbstractListModel;

    // Rebuilds the entries for `selection`.
    void showEntriesFor(const WhisperLanguage &selection);
    // The language of a row; none for the separator or a row out of range.
    std::optional<WhisperLanguage> languageAt(int row) const;
    // The row holding `language`; -1 when none does.
    int rowOf(const WhisperLanguage &language) const;
    // The one row that holds no language.
    int separatorRow() const { return int(m_entries.size()) - 2; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Entry {
        std::optional<WhisperLanguage> language; // none: the separator
        QString label;
    };
    static QList<Entry> entriesFor(const WhisperLanguage &selection);

    QList<Entry> m_entries;
};

} // namespace quillora
