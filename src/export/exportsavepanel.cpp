#include "export/exportsavepanel.h"

#include "export/filedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace quillora {

namespace ExportSavePanel {

std::optional<Choice> present(const QString &title, const QString &suggestedName,
                              const std::vector<FormatOffer> &formats, const TimestampOption &timestampOption,
                              QWidget *parent)
{
    Q_ASSERT(!formats.empty());
    const FormatController controller(formats, timestampOption);

    FileDialogSetup setup;
    setup.title = title;
    setup.fileName = suggestedName;
    setup.options = QFileDialog::HideNameFilterDetails;
    for (const FormatOffer &format : formats)
        setup.nameFilters.append(format.label + QStringLiteral(" (") + format.type.pattern() + u')');
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(setup, parent);
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Format:"));

    auto *checkbox = new QCheckBox(QStringLiteral("Include timestamps"));
    checkbox->setObjectName(QStringLiteral("includeTimestampsCheckBox"));
    checkbox->setChecked(true);
    checkbox->setVisible(controller.hasCheckbox());
    addBesideFileTypeCombo(*dialog, checkbox);

    auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    Q_ASSERT(combo && nameField);
    const auto applyFormat = [&](int index) {
        if (index < 0 || index >= static_cast<int>(formats.size()))
            return;
        const FormatController::Change change = controller.formatChanged(index, nameField->text());
        nameField->setText(change.fileName);
        dialog->setDefaultSuffix(formats[index].type.suffix);
        if (change.checkboxEnabled)
            checkbox->setEnabled(*change.checkboxEnabled);
    };
    // NOTE: not `filterSelected`: Qt's dialog swaps the name's extension itself before
    // it emits that, taking anything after the last dot for one. The index change
    // comes first, so the name is rewritten by our rule and Qt's swap then finds the
    // new extension already in place.
    QObject::connect(combo, &QComboBox::currentIndexChanged, dialog.get(), applyFormat);
    applyFormat(0);

    const std::optional<QString> path = runFileDialog(*dialog);
    if (!path)
        return std::nullopt;
    const int index = combo->currentIndex();
    return Choice{*path, index, controller.timestamps(index, checkbox->isChecked())};
}

} // namespace ExportSavePanel

} // namespace quillora
