#pragma once

#include "app/librarytransfercommands.h"

namespace quillora {

class LibraryImportCommand;
class PackCommands;

// The File menu's library transfer on the desktop: packs through the pack
// commands, the other library through the library import command.
class DesktopLibraryTransfer : public LibraryTransfer {
public:
    DesktopLibraryTransfer(PackCommands &packs, LibraryImportCommand &libraryImport)
        : m_packs(packs), m_libraryImport(libraryImport)
    {
    }

    void choosePackToOpen() override;
    void importPack(const QUrl &file) override;
    void importOtherEditionLibrary() override;

private:
    PackCommands &m_packs;
    LibraryImportCommand &m_libraryImport;
};

} // namespace quillora
