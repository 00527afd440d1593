/*
 * Keeps a model choice and a served list in QSettings, opening the settings anew on each call, so
 * nothing is cached here between calls.
 */
#include "ai/providers/providermodels.h"

#include <QSettings>

namespace quillora {

namespace {
QString servedKey(QLatin1String settingsKey) { return settingsKey + QStringLiteral("ServedList"); }
} // namespace

QString ProviderModels::chosen() const
{
    const QString stored = QSettings().value(m_settingsKey).toString().trimmed();
    return stored.isEmpty() ? defaultModel() : stored;
}

void ProviderModels::choose(const QString &model) const
{
    const QString trimmed = model.trimmed();
    QSettings settings;
    // Removing the entry rather than storing the default's name means a later change of the
    // default reaches whoever had picked it.
    if (trimmed.isEmpty() || trimmed == defaultModel())
        settings.remove(m_settingsKey);
    else
        settings.setValue(m_settingsKey, trimmed);
}

QStringList ProviderModels::served() const { return QSettings().value(servedKey(m_settingsKey)).toStringList(); }

void ProviderModels::keepServed(const QStringList &models) const
{
    QSettings().setValue(servedKey(m_settingsKey), models);
}

} // namespace quillora
