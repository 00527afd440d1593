#include "export/pack/quillorapack.h"

namespace quillora::QuilloraPack {

bool isExcludedColumn(std::string_view table, std::string_view column)
{
    for (const auto &excluded : excludedColumns) {
        if (excluded.table == table && excluded.column == column)
            return true;
    }
    return false;
}

QString description(PackError error)
{
    switch (error) {
    case PackError::NotAPack:
        return QStringLiteral("This file isn't a Quillora Pack, or it's damaged.");
    case PackError::NewerVersion:
        return QStringLiteral("This pack was made by a newer version of Quillora. Update Quillora and try again.");
    case PackError::NothingToExport:
        return QStringLiteral("There are no videos to export.");
    case PackError::MadeByOtherEdition:
        return QStringLiteral("This pack was made by another edition of Quillora, whose compression this edition can't read.");
    case PackError::NotEnoughSpace:
        return QStringLiteral("There isn't enough free space on this computer for the recordings and captures in this pack.");
    case PackError::TooLarge:
        return QStringLiteral("These videos hold more than one pack can carry. Export them in smaller groups.");
    }
    return {};
}

QString description(const PackFailure &failure)
{
    return std::visit(
        [](const auto &error) -> QString {
            using Error = std::decay_t<decltype(error)>;
            if constexpr (std::is_same_v<Error, PackError>)
                return description(error);
            else if constexpr (std::is_same_v<Error, StoreError>)
                return error.description();
            else
                return error.description();
        },
        failure);
}

} // namespace quillora::QuilloraPack
