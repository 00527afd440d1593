/*
 * Runs the pack open and save dialogs. Each function fills a FileDialogSetup with wording from
 * PackMessages and the file type from QuilloraPack, builds a dialog from it, runs it, and returns
 * the choice or nothing. The save dialog may gain a checkbox row, which has to be added after the
 * dialog is built and before it runs.
 */
#include "export/pack/packpanels.h"

#include "export/filedialog.h"
#include "export/pack/packmessages.h"
#include "export/pack/quillorapack.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace quillora::PackPanels {

namespace {

QString packFilter()
{
    // The constant is a string_view, so its length is passed along instead of relying on a
    // terminating NUL.
    return QString::fromLatin1(QuilloraPack::fileDialogFilter.data(), qsizetype(QuilloraPack::fileDialogFilter.size()));
}

// The checkbox alone in a row inset 10 above and below and 16 at the sides.
QCheckBox *addRecordingsCheckbox(QFileDialog &dialog, std::int64_t bytes)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    // The checkbox is a child of the row and lives no longer than it; callers get a pointer they
    // must not delete.
    auto *checkbox = new QCheckBox(PackMessages::includeRecordingsTitle(bytes), row);
    checkbox->setObjectName(QStringLiteral("includeRecordingsCheckBox"));
    checkbox->setChecked(true);
    layout->addWidget(checkbox);
    addAccessoryRow(dialog, row);
    return checkbox;
}

} // namespace

std::optional<QString> openPackPanel(QWidget *parent)
{
    FileDialogSetup setup;
    setup.acceptMode = QFileDialog::AcceptOpen;
    setup.fileMode = QFileDialog::ExistingFile;
    setup.message = PackMessages::openPanelMessage();
    setup.acceptLabel = PackMessages::openPanelAcceptLabel();
    setup.nameFilters = {packFilter()};
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(setup, parent);
    return runFileDialog(*dialog);
}

std::optional<ExportChoice> exportPackPanel(const QString &suggestedName, std::int64_t recordingsBytes, QWidget *parent)
{
    FileDialogSetup setup;
    setup.acceptMode = QFileDialog::AcceptSave;
    setup.message = PackMessages::savePanelMessage();
    setup.acceptLabel = PackMessages::savePanelAcceptLabel();
    setup.nameFilters = {packFilter()};
    setup.defaultSuffix = QString::fromLatin1(QuilloraPack::fileExtension.data(),
                                              qsizetype(QuilloraPack::fileExtension.size()));
    setup.fileName = PackMessages::packFileName(suggestedName);
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(setup, parent);
    // A null pointer means the choice was not offered, which the result below turns into false.
    QCheckBox *recordings = recordingsBytes > 0 ? addRecordingsCheckbox(*dialog, recordingsBytes) : nullptr;

    const std::optional<QString> path = runFileDialog(*dialog);
    if (!path)
        return std::nullopt;
    // The checkbox is read here, after the dialog has been answered but while the dialog object
    // still exists.
    return ExportChoice{*path, recordings && recordings->isChecked()};
}

} // namespace quillora::PackPanels
