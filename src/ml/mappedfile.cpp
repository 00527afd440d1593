/*
 * Maps a regular file into memory for reading and ties the mapping to one object. The pointer and
 * size move together, so exactly one object unmaps the region.
 */
#include "ml/mappedfile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillora::ml {

Result<MappedFile, MlError> MappedFile::open(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure{MlError{"Cannot open " + path + ": " + std::strerror(errno)}};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Failure{MlError{path + " is not a readable file"}};
    }
    MappedFile file;
    file.m_size = size_t(info.st_size);
    // mmap rejects a zero length, so an empty file succeeds with null data and size 0. A mapping
    // stays valid after its descriptor is closed, which is why fd need not be kept.
    if (file.m_size > 0) {
        void *p = ::mmap(nullptr, file.m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            // Copied before close, which may change errno.
            const std::string reason = std::strerror(errno);
            ::close(fd);
            return Failure{MlError{"Cannot map " + path + ": " + reason}};
        }
        file.m_data = static_cast<const unsigned char *>(p);
    }
    ::close(fd);
    return file;
}

MappedFile::MappedFile(MappedFile &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

MappedFile &MappedFile::operator=(MappedFile &&other) noexcept
{
    // Without this test, a self-move would unmap the region it is about to keep.
    if (this != &other) {
        if (m_data)
            ::munmap(const_cast<unsigned char *>(m_data), m_size);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

MappedFile::~MappedFile()
{
    if (m_data)
        ::munmap(const_cast<unsigned char *>(m_data), m_size);
}

void MappedFile::releasePages(const void *begin, size_t length) const
{
    const long page = ::sysconf(_SC_PAGESIZE);
    auto first = reinterpret_cast<uintptr_t>(begin);
    auto last = first + length;
    // Rounds inward so that neighbours sharing an edge page keep it. With 4096-byte pages, begin
    // 5000 and length 10000 become 8192 to 12288: one page is dropped. A range holding no full
    // page does nothing.
    first = (first + uintptr_t(page) - 1) / uintptr_t(page) * uintptr_t(page);
    last = last / uintptr_t(page) * uintptr_t(page);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
}

} // namespace quillora::ml
