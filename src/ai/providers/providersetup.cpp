/*
 * Builds the one shared notifier on first use.
 */
#include "ai/providers/providersetup.h"

namespace quillora {

ProviderSetup &ProviderSetup::shared()
{
    static ProviderSetup setup;
    return setup;
}

} // namespace quillora
