#pragma once

#include <QString>

#include <optional>

namespace quillora {

// The live-captures folder: applicationSupportDirectory() + "/live-captures".
QString liveCapturesDirectory();

// The canonical path of a capture's image when it is a file inside `capturesFolder`
// (links resolved on both); none otherwise. Paths come from rows, so nothing is read
// or removed through one until it has passed this.
std::optional<QString> confinedCaptureImage(const QString &imagePath, const QString &capturesFolder);

} // namespace quillora
