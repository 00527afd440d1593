#include "export/pack/quillorapack.h"

#include "export/failuredescription.h"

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
    }
    return {};
}

QString description(const PackFailure &failure) { return describeFailure(failure); }

} // namespace quillora::QuilloraPack
