#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

namespace quillora {

// A user's correction of a recognised formula, fed back as an example to later
// readings. videoId is a plain reference (no foreign key), so corrections outlive
// their video.
struct FormulaCorrection {
    QString id;
    std::optional<QString> ocrText;
    std::optional<QString> aiOutput;
    QString userCorrected;
    std::optional<QString> videoId;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "formula_corrections";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &FormulaCorrection::id),
            field("ocrText", &FormulaCorrection::ocrText),
            field("aiOutput", &FormulaCorrection::aiOutput),
            field("userCorrected", &FormulaCorrection::userCorrected),
            field("videoId", &FormulaCorrection::videoId),
            field("createdAt", &FormulaCorrection::createdAt),
        };
    }
};

} // namespace quillora
