#pragma once

#include <QString>

#include <cstdint>

namespace quillora {

// The id of a new record: a random UUID as 36 upper-case hexadecimal characters
// with hyphens, the form every stored id has.
QString newRecordId();

// Creation and update times are whole Unix seconds, truncated.
std::int64_t nowSeconds();

} // namespace quillora
