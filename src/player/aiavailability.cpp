#include "player/aiavailability.h"

#include "ai/providers/aimanager.h"

namespace quillora {

bool AIAvailability::hasAnyProvider() const { return AIManager::shared().hasAnyProvider(); }

} // namespace quillora
