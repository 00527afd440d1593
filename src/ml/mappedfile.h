#pragma once

#include "ml/mlerror.h"

#include <base/result.h>

#include <cstddef>
#include <string>

namespace quillora::ml {

// A read-only memory mapping of a whole file, unmapped on destruction.
class MappedFile {
public:
    static Result<MappedFile, MlError> open(const std::string &path);

    MappedFile() = default;
    MappedFile(MappedFile &&other) noexcept;
    MappedFile &operator=(MappedFile &&other) noexcept;
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile();

    const unsigned char *data() const { return m_data; }
    size_t size() const { return m_size; }

    // Tells the kernel these bytes will not be read again, so pages already
    // copied elsewhere (weights converted at load) stop counting as resident.
    void releasePages(const void *begin, size_t length) const;

private:
    const unsigned char *m_data = nullptr;
    size_t m_size = 0;
};

} // namespace quillora::ml
