#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace quillora {

// Which model a cloud provider asks, and the models its service last said it serves.
// The user's choice is kept in the settings under the provider's key and read afresh
// for every request, so a change in Settings takes effect on the next request; with
// no choice, or an empty one, the provider's default is asked.
class ProviderModels {
public:
    // `settingsKey` names the choice; the served list is kept beside it.
    ProviderModels(QLatin1String settingsKey, QLatin1String defaultModel)
        : m_settingsKey(settingsKey), m_defaultModel(defaultModel)
    {
    }

    QString defaultModel() const { return m_defaultModel; }
    // The user's choice, else the default.
    QString chosen() const;
    // Keeps `model` (trimmed) as the choice; an empty one or the default forgets it.
    void choose(const QString &model) const;
    // The models the service last listed, as kept; empty before it was first asked.
    QStringList served() const;
    void keepServed(const QStringList &models) const;

private:
    QLatin1String m_settingsKey;
    QLatin1String m_defaultModel;
};

} // namespace quillora
