#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <optional>

namespace quillora {

// The three on-device models the user can choose; the raw value is the model's hub id.
enum class LocalAIModel {
    Llama1B,
    Llama3B,
    Qwen7B,
};

inline constexpr std::array<LocalAIModel, 3> allLocalAIModels = {LocalAIModel::Llama1B, LocalAIModel::Llama3B,
                                                                 LocalAIModel::Qwen7B};

// The user setting that holds the chosen model's hub id.
inline constexpr QLatin1String kLocalAIModelSetting{"localAIModel"};

// "mlx-community/Llama-3.2-3B-Instruct-4bit" and the like.
QString rawValue(LocalAIModel model);
// "Fast", "Balanced" or "High Quality".
QString displayName(LocalAIModel model);
// The approximate download, such as "~1.8 GB", as stored on this computer and as the
// settings and storage pages show it.
QString approximateDownloadSize(LocalAIModel model);
// An exact, case-sensitive match against the three hub ids.
std::optional<LocalAIModel> localAIModelFromRawValue(const QString &raw);

// The saved choice; Balanced when none is saved or the saved id is unknown.
LocalAIModel loadSavedLocalAIModel();
void saveLocalAIModel(LocalAIModel model);

} // namespace quillora
