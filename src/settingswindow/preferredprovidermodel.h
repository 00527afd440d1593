#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quillora {

class AIManager;

// The "Preferred AI Provider" section: which provider the AI layer tries first.
// It shows the synthesis route, and a choice becomes the first choice of every
// task; nothing is stored, so every launch starts from the routing's defaults.
class PreferredProviderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList providerLabels READ providerLabels CONSTANT)
    Q_PROPERTY(int preferredIndex READ preferredIndex WRITE setPreferredIndex NOTIFY preferredIndexChanged)
public:
    // Over the shared AI manager.
    explicit PreferredProviderModel(QObject *parent = nullptr);
    explicit PreferredProviderModel(AIManager &manager, QObject *parent = nullptr);

    // "OpenAI", "Anthropic", "Gemini", "Local AI".
    static QStringList providerLabels();
    int preferredIndex() const;
    // Offered whether or not that provider has a key or a model.
    void setPreferredIndex(int index);

signals:
    void preferredIndexChanged();

private:
    AIManager &m_manager;
};

} // namespace quillora
