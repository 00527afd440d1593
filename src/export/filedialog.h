#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace quillora {

// What one of the export area's file dialogs shows. Empty texts keep the
// dialog's own defaults.
struct FileDialogSetup {
    QString title;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    // A line above the file view saying what the dialog is for.
    QString message;
    QString acceptLabel;
    // Such as "Quillora Pack (*.quillora)"; the first one is selected.
    QStringList nameFilters;
    // Added, without the dot, to a typed name that has no extension.
    QString defaultSuffix;
    QString startFolder;
    // The name field's first text.
    QString fileName;
    QFileDialog::Options options;
};

// The export area's file dialog: Qt's own, not the desktop's, because only its
// layout takes extra rows. It runs modally in its own event loop, so the GUI
// thread goes on serving playback while it is open. Save dialogs ask before
// replacing a file.
std::unique_ptr<QFileDialog> makeFileDialog(const FileDialogSetup &setup, QWidget *parent = nullptr);

// Adds `row` below the dialog's own rows, across its whole width; the dialog takes it.
void addAccessoryRow(QFileDialog &dialog, QWidget *row);
// Puts `widget` beside the file-type combo, in the combo's row; the dialog takes it.
void addBesideFileTypeCombo(QFileDialog &dialog, QWidget *widget);

// Runs the dialog; the chosen file, or nothing when the user cancels.
std::optional<QString> runFileDialog(QFileDialog &dialog);

} // namespace quillora
