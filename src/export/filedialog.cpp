/*
 * Builds Qt's widget file dialog from a setup, fits extra widgets into its grid layout and runs
 * it. The extra widgets are placed by looking up the dialog's inner parts by object name, so they
 * depend on Qt's own layout. Callers add theirs between makeFileDialog and runFileDialog, which
 * blocks until the user answers.
 */
#include "export/filedialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace quillora {

namespace {

// Qt's dialog lays out its parts in a grid. A part is moved into a box that takes
// its cell, so the extra widget sits beside it without disturbing the grid.
void wrapGridCell(QFileDialog &dialog, QWidget *part, QBoxLayout *box, QWidget *extra, bool extraFirst)
{
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    const int index = grid && part ? grid->indexOf(part) : -1;
    // A part that is not in the grid sends the extra widget to a row of its own. Nothing owns the
    // box yet, so it is deleted here.
    if (index < 0) {
        addAccessoryRow(dialog, extra);
        delete box;
        return;
    }
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // Read before the part is removed, as its index means nothing afterwards.
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(part);
    auto *cell = new QWidget(&dialog);
    cell->setLayout(box);
    box->setContentsMargins(0, 0, 0, 0);
    if (extraFirst)
        box->addWidget(extra);
    // The stretch gives spare room to the part, not to the extra widget.
    box->addWidget(part, 1);
    if (!extraFirst)
        box->addWidget(extra);
    grid->addWidget(cell, row, column, rowSpan, columnSpan);
}

} // namespace

std::unique_ptr<QFileDialog> makeFileDialog(const FileDialogSetup &setup, QWidget *parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent, setup.title);
    // Added whatever the setup asks for: the grid and the named child widgets exist only in the
    // non-native dialog.
    dialog->setOptions(setup.options | QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(setup.acceptMode);
    dialog->setFileMode(setup.fileMode);
    if (!setup.startFolder.isEmpty())
        dialog->setDirectory(setup.startFolder);
    if (!setup.nameFilters.isEmpty())
        dialog->setNameFilters(setup.nameFilters);
    dialog->setDefaultSuffix(setup.defaultSuffix);
    if (!setup.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, setup.acceptLabel);
    if (!setup.fileName.isEmpty())
        dialog->selectFile(setup.fileName);
    if (!setup.message.isEmpty()) {
        auto *label = new QLabel(setup.message);
        label->setObjectName(QStringLiteral("fileDialogMessage"));
        // Plain text, so that characters such as "<" in a message show as they are.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        wrapGridCell(*dialog, dialog->findChild<QSplitter *>(QStringLiteral("splitter")),
                     new QVBoxLayout, label, true);
    }
    return dialog;
}

void addAccessoryRow(QFileDialog &dialog, QWidget *row)
{
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    Q_ASSERT(grid);
    // Rows count from 0, so rowCount() is the first row below the existing ones.
    grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());
}

void addBesideFileTypeCombo(QFileDialog &dialog, QWidget *widget)
{
    wrapGridCell(dialog, dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo")), new QHBoxLayout, widget,
                 false);
}

std::optional<QString> runFileDialog(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog without a path is treated like a cancelled one.
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace quillora
