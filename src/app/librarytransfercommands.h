#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quillora {

// What the File menu and opened pack files need of the library transfer: opening a
// Quillora pack and importing the other edition's library.
class LibraryTransfer {
public:
    virtual ~LibraryTransfer() = default;

    // Asks the user for a pack and imports it.
    virtual void choosePackToOpen() = 0;
    // Imports the pack at `file` (a local ".quillora" file).
    virtual void importPack(const QUrl &file) = 0;
    // Starts the import of the other edition's library.
    virtual void importOtherEditionLibrary() = 0;
};

// The File menu's "Open Quillora Pack…" and "Import Library from Another
// Quillora…", and the pack files the application is asked to open. Without a
// transfer the items are disabled and pack files are ignored. GUI thread.
class LibraryTransferCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application")
    Q_PROPERTY(bool isAvailable READ isAvailable CONSTANT)
public:
    explicit LibraryTransferCommands(std::unique_ptr<LibraryTransfer> transfer = nullptr, QObject *parent = nullptr);
    ~LibraryTransferCommands() override;

    bool isAvailable() const { return m_transfer != nullptr; }

    Q_INVOKABLE void openPack();
    Q_INVOKABLE void importOtherEditionLibrary();
    void importPack(const QUrl &file);

private:
    std::unique_ptr<LibraryTransfer> m_transfer;
};

} // namespace quillora
