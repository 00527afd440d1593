/*
 * Passes on one flag and its change signal from an AIManager held by reference, which must outlive
 * this object; no copy of the flag is kept.
 */
#include "player/aiavailability.h"

#include "ai/providers/aimanager.h"

namespace quillora {

AIAvailability::AIAvailability(QObject *parent) : AIAvailability(AIManager::shared(), parent) {}

AIAvailability::AIAvailability(AIManager &manager, QObject *parent) : QObject(parent), m_manager(manager)
{
    connect(&manager, &AIManager::hasAnyProviderChanged, this, &AIAvailability::hasAnyProviderChanged);
}

bool AIAvailability::hasAnyProvider() const { return m_manager.hasAnyProvider(); }

} // namespace quillora
