#include "export/exportfeedback.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace quillora {
namespace {

// Without a file manager to show the file in, the user still learns where it went.
void openFolderOrSayWhere(const QString &path)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
        return;
    const QFileInfo file(path);
    DesktopFeedback().showAlert(Alert{Alert::Style::informational,
                                      QStringLiteral("Saved \u201c") + file.fileName() + QStringLiteral("\u201d"),
                                      QStringLiteral("It is in ") + file.absoluteFilePath(), {}});
}

} // namespace

int DesktopFeedback::showAlert(const Alert &alert)
{
    QMessageBox box(alert.style == Alert::Style::warning ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("Quillora"), alert.text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(alert.informativeText);
    const QStringList labels = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    std::vector<QPushButton *> buttons;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const bool last = i + 1 == labels.size();
        buttons.push_back(box.addButton(labels[i], i == 0 ? QMessageBox::AcceptRole
                                                           : (last ? QMessageBox::RejectRole : QMessageBox::ActionRole)));
    }
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.back());
    box.exec();
    const auto pressed = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return pressed == buttons.end() ? static_cast<int>(buttons.size()) - 1
                                    : static_cast<int>(pressed - buttons.begin());
}

void DesktopFeedback::revealFile(const QString &path)
{
    const QUrl file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOrSayWhere(path);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [path](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        if (done->isError())
            openFolderOrSayWhere(path);
    });
}

} // namespace quillora
