/*
 * Opens Qt's file dialog with the filters joined by ";;", the separator it expects, and turns an
 * empty URL into none.
 */
#include "player/transcript/filepicker.h"

#include <QFileDialog>

namespace quillora {

std::optional<QUrl> DialogFilePicker::chooseFile(const QString &message, const QStringList &nameFilters)
{
    const QUrl url = QFileDialog::getOpenFileUrl(nullptr, message, QUrl(), nameFilters.join(QStringLiteral(";;")));
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace quillora
