/*
 * Shows the two modal windows of the library import and returns the user's answers. The folder
 * dialog goes through the shared file dialog helpers; the picker is a QML window given a model,
 * with a local event loop that runs until the model reports that it has finished.
 */
#include "export/exportlogging.h"
#include "export/filedialog.h"
#include "export/libraryimport/libraryimportcommand.h"
#include "export/libraryimport/libraryimportpickermodel.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <memory>

namespace quillora::LibraryImportDialogs {

std::optional<QString> chooseFolder(const LibraryImporter::FolderDialogRequest &request)
{
    FileDialogSetup setup;
    setup.acceptMode = QFileDialog::AcceptOpen;
    setup.fileMode = QFileDialog::Directory;
    setup.options = QFileDialog::ShowDirsOnly;
    setup.startFolder = request.startFolder;
    setup.message = request.message;
    setup.acceptLabel = request.acceptLabel;
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(setup);
    return runFileDialog(*dialog);
}

std::optional<QSet<QString>> pick(const std::vector<LibraryImporter::SourceVideo> &videos)
{
    // Declared before the engine and the window, so it is destroyed after them and their bindings
    // don't meet a dead model.
    LibraryImportPickerModel picker(videos);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillora/Export/qml/LibraryImportPicker.qml")));
    const std::unique_ptr<QObject> window(
        component.createWithInitialProperties({{QStringLiteral("picker"), QVariant::fromValue(&picker)}}));
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    if (!quickWindow) {
        qCWarning(lcExport).noquote() << "The library import picker could not be made:" << component.errorString();
        return std::nullopt;
    }
    // The window has no close button; should the window manager close it anyway,
    // that is Cancel.
    QObject::connect(quickWindow, &QWindow::visibleChanged, &picker, [&picker](bool visible) {
        if (!visible)
            picker.cancel();
    });
    if (QWindow *owner = QGuiApplication::focusWindow()) {
        quickWindow->setTransientParent(owner);
        // Centres on the owner: an 800x600 owner at (100, 100) has its centre at (499, 399), which
        // puts a 400x300 picker at (299, 249).
        quickWindow->setPosition(owner->geometry().center() - QPoint(quickWindow->width() / 2, quickWindow->height() / 2));
    }
    QEventLoop loop;
    QObject::connect(&picker, &LibraryImportPickerModel::finished, &loop, &QEventLoop::quit);
    quickWindow->show();
    // If the model finished during show(), its signal came before the loop ran, and exec() would
    // wait for a quit that never comes.
    if (!picker.isFinished())
        loop.exec();
    quickWindow->hide();
    return picker.choice();
}

} // namespace quillora::LibraryImportDialogs
