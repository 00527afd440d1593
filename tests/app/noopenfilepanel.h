#pragma once

#include "app/openfilepanel.h"

namespace quillora::test {

// An open-file panel the user always cancels.
class NoOpenFilePanel final : public OpenFilePanel {
public:
    std::optional<QUrl> chooseFile(const QString &, const QStringList &) override { return std::nullopt; }
};

} // namespace quillora::test
