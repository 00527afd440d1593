/*
 * Shows alerts as modal message boxes and reveals saved files through the desktop's opener.
 * showAlert turns a list of labels into buttons and answers with the position of the pressed one
 * in that list. sayWhere is handed to FileReveal along with the opener's name and uses showAlert
 * for its own notice.
 */
#include "export/exportfeedback.h"

#include "export/filereveal.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace quillora {
namespace {

// Without a file manager to show the file in, the user still learns where it went.
void sayWhere(const QString &absolutePath)
{
    DesktopFeedback().showAlert(Alert{Alert::Style::informational,
                                      QStringLiteral("Saved \u201c") + QFileInfo(absolutePath).fileName()
                                          + QStringLiteral("\u201d"),
                                      QStringLiteral("It is in ") + absolutePath, {}});
}

} // namespace

int DesktopFeedback::showAlert(const Alert &alert)
{
    QMessageBox box(alert.style == Alert::Style::warning ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("Quillora"), alert.text, QMessageBox::NoButton, QApplication::activeWindow());
    // With automatic detection, a title holding something like "<b>" could be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(alert.informativeText);
    const QStringList labels = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    std::vector<QPushButton *> buttons;
    // Three labels become accept, action and reject. A single label is accept, and also both the
    // default and the Escape button below.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const bool last = i + 1 == labels.size();
        buttons.push_back(box.addButton(labels[i], i == 0 ? QMessageBox::AcceptRole
                                                           : (last ? QMessageBox::RejectRole : QMessageBox::ActionRole)));
    }
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.back());
    box.exec();
    // The box may arrange buttons by role in the platform's order, so the answer comes from this
    // list, which keeps the order of the labels. If no listed button was clicked, the last one
    // counts, as for Escape.
    const auto pressed = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return pressed == buttons.end() ? static_cast<int>(buttons.size()) - 1
                                    : static_cast<int>(pressed - buttons.begin());
}

void DesktopFeedback::revealFile(const QString &path)
{
    FileReveal(QStringLiteral("xdg-open"), sayWhere).reveal(path);
}

} // namespace quillora
