/*
 * Builds the one process-wide notifier on first use, without a parent.
 */
#include "ai/providers/keystorechanges.h"

namespace quillora {

KeyStoreChanges &KeyStoreChanges::shared()
{
    static KeyStoreChanges changes;
    return changes;
}

} // namespace quillora
