#include "settingswindow/languageentrylistmodel.h"

namespace quillora {
namespace {

const QString markerCode = QStringLiteral("__select__");

} // namespace

WhisperLanguage LanguageEntryListModel::codeEntryMarker() { return WhisperLanguage::other(markerCode); }

bool LanguageEntryListModel::isCodeEntryMarker(const WhisperLanguage &language)
{
    return language == codeEntryMarker();
}

QList<LanguageEntryListModel::Entry> LanguageEntryListModel::entriesFor(const WhisperLanguage &selection)
{
    QList<Entry> entries;
    for (const WhisperLanguage &preset : WhisperLanguage::presets())
        entries.append({preset, preset.label()});
    // A saved custom code shows as an entry of its own, so the picker can show it chosen.
    if (selection.kind() == WhisperLanguage::Kind::Other && !isCodeEntryMarker(selection))
        entries.append({selection, selection.label()});
    entries.append({std::nullopt, QString()});
    entries.append({codeEntryMarker(), QStringLiteral("Other (enter ISO 639-1 code)\u2026")});
    return entries;
}

void LanguageEntryListModel::showEntriesFor(const WhisperLanguage &selection)
{
    beginResetModel();
    m_entries = entriesFor(selection);
    endResetModel();
}

std::optional<WhisperLanguage> LanguageEntryListModel::languageAt(int row) const
{
    if (row < 0 || row >= m_entries.size())
        return std::nullopt;
    return m_entries.at(row).language;
}

int LanguageEntryListModel::rowOf(const WhisperLanguage &language) const
{
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).language == language)
            return row;
    }
    return -1;
}

int LanguageEntryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LanguageEntryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case LabelRole:
        return entry.label;
    case IsSeparatorRole:
        return !entry.language.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> LanguageEntryListModel::roleNames() const
{
    return {{LabelRole, "label"}, {IsSeparatorRole, "isSeparator"}};
}

} // namespace quillora
