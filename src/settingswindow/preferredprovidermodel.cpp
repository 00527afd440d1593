#include "settingswindow/preferredprovidermodel.h"

#include "ai/providers/aimanager.h"

#include <algorithm>

namespace quillora {

PreferredProviderModel::PreferredProviderModel(QObject *parent) : PreferredProviderModel(AIManager::shared(), parent) {}

PreferredProviderModel::PreferredProviderModel(AIManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    connect(&m_manager, &AIManager::routingChanged, this, &PreferredProviderModel::preferredIndexChanged);
}

QStringList PreferredProviderModel::providerLabels()
{
    QStringList labels;
    for (AIProviderType type : allAIProviderTypes)
        labels.append(rawValue(type));
    return labels;
}

int PreferredProviderModel::preferredIndex() const
{
    const AIProviderType synthesis = m_manager.routing().synthesis;
    return int(std::find(allAIProviderTypes.begin(), allAIProviderTypes.end(), synthesis) - allAIProviderTypes.begin());
}

void PreferredProviderModel::setPreferredIndex(int index)
{
    if (index < 0 || index >= int(allAIProviderTypes.size()))
        return;
    m_manager.setPreferredProvider(allAIProviderTypes.at(index));
}

} // namespace quillora
