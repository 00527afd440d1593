#pragma once

#include "store/brief.h"

#include <optional>

namespace quillora::test {

// A brief's claim as the tests write them: factual and untimed unless they say otherwise.
inline BriefClaim claim(QString text, QString type = QStringLiteral("factual"), std::optional<double> at = std::nullopt)
{
    return BriefClaim{std::move(text), std::move(type), at};
}

} // namespace quillora::test
