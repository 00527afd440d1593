/*
 * Maps each model choice to its hub id, label and download size, and keeps the choice in
 * QSettings. The hub id is what gets saved, so reordering the enum leaves stored choices intact,
 * while changing an id makes a choice saved under the old one load as Balanced.
 */
#include "ai/providers/localaimodel.h"

#include <QSettings>

namespace quillora {

QString rawValue(LocalAIModel model)
{
    switch (model) {
    case LocalAIModel::Llama1B:
        return QStringLiteral("mlx-community/Llama-3.2-1B-Instruct-4bit");
    case LocalAIModel::Llama3B:
        return QStringLiteral("mlx-community/Llama-3.2-3B-Instruct-4bit");
    case LocalAIModel::Qwen7B:
        return QStringLiteral("mlx-community/Qwen2.5-7B-Instruct-4bit");
    }
    // Reaching this is undefined behaviour in release builds, so an integer cast to the enum must
    // be in range. Leaving out a default case lets the compiler warn when a new model lacks a
    // branch.
    Q_UNREACHABLE();
}

QString displayName(LocalAIModel model)
{
    switch (model) {
    case LocalAIModel::Llama1B:
        return QStringLiteral("Fast");
    case LocalAIModel::Llama3B:
        return QStringLiteral("Balanced");
    case LocalAIModel::Qwen7B:
        return QStringLiteral("High Quality");
    }
    Q_UNREACHABLE();
}

QString approximateDownloadSize(LocalAIModel model)
{
    switch (model) {
    // The 4-bit weights and tokenizer files of each model, as downloaded and stored.
    case LocalAIModel::Llama1B:
        return QStringLiteral("~700 MB");
    case LocalAIModel::Llama3B:
        return QStringLiteral("~1.8 GB");
    case LocalAIModel::Qwen7B:
        return QStringLiteral("~4.3 GB");
    }
    Q_UNREACHABLE();
}

std::optional<LocalAIModel> localAIModelFromRawValue(const QString &raw)
{
    for (LocalAIModel model : allLocalAIModels) {
        if (rawValue(model) == raw)
            return model;
    }
    return std::nullopt;
}

LocalAIModel loadSavedLocalAIModel()
{
    // A missing setting reads as an empty string, which matches no hub id, so it takes the same
    // fallback as an unknown one.
    return localAIModelFromRawValue(QSettings().value(kLocalAIModelSetting).toString()).value_or(LocalAIModel::Llama3B);
}

void saveLocalAIModel(LocalAIModel model) { QSettings().setValue(kLocalAIModelSetting, rawValue(model)); }

} // namespace quillora
