// Feeds arbitrary bytes to the weight-file reader as a whole file: a downloaded model
// is outside input, and every view it hands out must lie inside the mapping.
#include "ml/safetensors.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace quillora::ml;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int fd = memfd_create("fuzz.safetensors", 0);
    if (fd < 0)
        std::abort();
    if (size > 0 && write(fd, data, size) != ssize_t(size))
        std::abort();
    auto file = SafetensorsFile::open("/proc/self/fd/" + std::to_string(fd));
    if (file.ok()) {
        for (const std::string &name : file->names()) {
            const auto view = file->find(name);
            if (!view)
                std::abort();
            const size_t bytes = view->byteSize();
            if (bytes > size)
                std::abort();
            // Touching both ends faults if the view reaches past the mapping.
            if (bytes > 0) {
                const auto *first = static_cast<const volatile unsigned char *>(view->data);
                (void)first[0];
                (void)first[bytes - 1];
            }
        }
    }
    close(fd);
    return 0;
}
