#pragma once

#include "base/result.h"
#include "store/storeerror.h"
#include "store/storelogging.h"

#include <utility>

namespace quillora {

// A read whose failure leaves its page with nothing to show instead of no page: the
// value read, or an empty one when the read failed. The failure is a warning under
// "quillora.store" that names `what` was read and SQLite's own words.
template <typename T>
T orEmpty(Result<T, StoreError> read, const char *what)
{
    if (read)
        return std::move(read).value();
    qCWarning(lcStore).noquote() << "reading" << what << "failed, taken as none:" << read.error().message;
    return T{};
}

} // namespace quillora
