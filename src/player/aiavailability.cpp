#include "player/aiavailability.h"

#include "ai/providers/aimanager.h"
#include "ai/providers/keystorechanges.h"
#include "ai/providers/localmodelmanager.h"

namespace quillora {

AIAvailability::AIAvailability(QObject *parent) : QObject(parent)
{
    connect(&KeyStoreChanges::shared(), &KeyStoreChanges::keysChanged, this, &AIAvailability::hasAnyProviderChanged);
    connect(&LocalModelManager::shared(), &LocalModelManager::downloadEnded, this,
            &AIAvailability::hasAnyProviderChanged);
}

bool AIAvailability::hasAnyProvider() const { return AIManager::shared().hasAnyProvider(); }

} // namespace quillora
