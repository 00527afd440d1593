/*
 * Builds a fresh Qt dialog for each call and turns its modal outcome into an optional URL.
 */
#include "app/openfilepanel.h"

#include <QFileDialog>

namespace quillora {

std::optional<QUrl> DialogOpenFilePanel::chooseFile(const QString &title, const QStringList &nameFilters)
{
    QFileDialog dialog(nullptr, title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(nameFilters);
    // Accepting without a selection counts as a cancel, so constFirst() below never meets an empty
    // list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls().constFirst();
}

} // namespace quillora
