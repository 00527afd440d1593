#pragma once

#include "app/librarytransfercommands.h"

namespace quillora {

class PackCommands;

// The File menu's library transfer on the desktop: packs through the pack commands.
class DesktopLibraryTransfer : public LibraryTransfer {
public:
    explicit DesktopLibraryTransfer(PackCommands &packs) : m_packs(packs) {}

    void choosePackToOpen() override;
    void importPack(const QUrl &file) override;
    void importOtherEditionLibrary() override;

private:
    PackCommands &m_packs;
};

} // namespace quillora
