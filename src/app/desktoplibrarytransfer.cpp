/*
 * Forwards each transfer request to the command object that carries it out, handing a pack over as
 * a plain local path.
 */
#include "app/desktoplibrarytransfer.h"

#include "export/libraryimport/libraryimportcommand.h"
#include "export/pack/packcommands.h"

namespace quillora {

void DesktopLibraryTransfer::choosePackToOpen()
{
    m_packs.openPackPanel();
}

void DesktopLibraryTransfer::importPack(const QUrl &file)
{
    m_packs.importPackFile(file.toLocalFile());
}

void DesktopLibraryTransfer::importOtherEditionLibrary()
{
    m_libraryImport.runImport();
}

} // namespace quillora
