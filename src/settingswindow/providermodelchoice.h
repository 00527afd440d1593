#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace quillora {

class CloudProvider;

// The model one cloud provider asks, as Settings → AI Providers shows it under the
// provider's key: a choice filled from the models the service lists (asked when the
// section opens and when a key is saved, and kept, so the last list shows at once),
// the default marked, and any name typed in. A choice is kept at once and the next
// request of every feature asks it, without a restart. GUI thread.
class ProviderModelChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A model choice belongs to a ProviderModelsModel")
    Q_PROPERTY(QString title READ title CONSTANT)
    // The names offered, the default first and marked " (default)".
    Q_PROPERTY(QStringList choices READ choices NOTIFY choicesChanged)
    // The chosen model as the choice shows it, marked when it is the default.
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
    // Empty, or why the service's list could not be had.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isAsking READ isAsking NOTIFY statusChanged)
public:
    static constexpr QLatin1String kDefaultMark{" (default)"};

    ProviderModelChoice(CloudProvider &provider, QString title, QObject *parent);

    QString title() const { return m_title; }
    QStringList choices() const;
    QString current() const;
    QString status() const { return m_status; }
    bool isAsking() const { return m_asking; }

    // Keeps the model a choice or a typed name stands for ("… (default)" is the default).
    Q_INVOKABLE void choose(const QString &shown);
    // Asks the service for its models, when a key is stored; the kept list stays meanwhile.
    Q_INVOKABLE void refresh();

signals:
    void choicesChanged();
    void currentChanged();
    void statusChanged();

private:
    QCoro::Task<> runRefresh();
    void setStatus(const QString &status, bool asking);

    CloudProvider &m_provider;
    QString m_title;
    QString m_status;
    bool m_asking = false;
};

// The three choices of the AI Providers section, in the order of its key blocks.
class ProviderModelsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::ProviderModelChoice *openai READ openai CONSTANT)
    Q_PROPERTY(quillora::ProviderModelChoice *anthropic READ anthropic CONSTANT)
    Q_PROPERTY(quillora::ProviderModelChoice *gemini READ gemini CONSTANT)
public:
    // Over the shared AI manager's providers; each asks again when a key is saved.
    explicit ProviderModelsModel(QObject *parent = nullptr);
    ProviderModelsModel(CloudProvider &openai, CloudProvider &anthropic, CloudProvider &gemini,
                        QObject *parent = nullptr);

    ProviderModelChoice *openai() const { return m_openai; }
    ProviderModelChoice *anthropic() const { return m_anthropic; }
    ProviderModelChoice *gemini() const { return m_gemini; }

    Q_INVOKABLE void refreshAll();

private:
    ProviderModelChoice *m_openai;
    ProviderModelChoice *m_anthropic;
    ProviderModelChoice *m_gemini;
};

} // namespace quillora
