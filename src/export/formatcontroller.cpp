/*
 * Computes the file name and checkbox state for a chosen format. Calls change nothing in the
 * controller; the caller passes in the current values and applies the result.
 */
#include "export/formatcontroller.h"

#include <QMimeDatabase>

namespace quillora {

FormatController::FormatController(std::vector<FormatOffer> formats, TimestampOption timestampOption)
    : m_formats(std::move(formats)), m_timestampOption(std::move(timestampOption))
{
    Q_ASSERT(!m_formats.empty());
}

FormatController::Change FormatController::formatChanged(int index, const QString &currentName) const
{
    Q_ASSERT(index >= 0 && index < static_cast<int>(m_formats.size()));
    const QString &suffix = m_formats[index].type.suffix;
    Change change{suffix.isEmpty() ? currentName : withSuffix(currentName, suffix), std::nullopt};
    if (m_timestampOption)
        change.checkboxEnabled = m_timestampOption(index);
    return change;
}

bool FormatController::timestamps(int index, bool checkboxOn) const
{
    // A box unticked under one format therefore has no effect on a format that does not offer it.
    if (!m_timestampOption || !m_timestampOption(index))
        return true;
    return checkboxOn;
}

QString FormatController::withSuffix(const QString &name, const QString &suffix)
{
    const QString known = QMimeDatabase().suffixForFileName(name);
    // The extra 1 is the dot: "Talk.txt" with "pdf" loses four characters and becomes "Talk.pdf".
    const QString base = known.isEmpty() ? name : name.chopped(known.size() + 1);
    return base + u'.' + suffix;
}

} // namespace quillora
