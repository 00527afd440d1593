/*
 * Passes each request straight to the one transfer it owns. That pointer is set only at
 * construction, so an object made without a transfer stays a silent no-op for its whole life.
 */
#include "app/librarytransfercommands.h"

namespace quillora {

LibraryTransferCommands::LibraryTransferCommands(std::unique_ptr<LibraryTransfer> transfer, QObject *parent)
    : QObject(parent), m_transfer(std::move(transfer))
{
}

LibraryTransferCommands::~LibraryTransferCommands() = default;

void LibraryTransferCommands::openPack()
{
    if (m_transfer)
        m_transfer->choosePackToOpen();
}

void LibraryTransferCommands::importOtherEditionLibrary()
{
    if (m_transfer)
        m_transfer->importOtherEditionLibrary();
}

void LibraryTransferCommands::importPack(const QUrl &file)
{
    if (m_transfer)
        m_transfer->importPack(file);
}

} // namespace quillora
