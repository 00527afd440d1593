#pragma once

#include "ml/mappedfile.h"
#include "ml/mlerror.h"
#include "ml/tensor.h"

#include <base/result.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillora::ml {

// One memory-mapped .safetensors file. Opening checks the whole header: its
// length against the file, every dtype, every shape × dtype against its byte
// span, every span inside the data and no two spans overlapping, so a view
// handed out later can be read without further checks.
class SafetensorsFile {
public:
    struct Entry {
        DType dtype;
        std::vector<int64_t> shape;
        size_t begin; // relative to the data section
        size_t end;
    };

    static Result<SafetensorsFile, MlError> open(const std::string &path);

    std::optional<TensorView> find(const std::string &name) const;
    bool contains(const std::string &name) const { return m_entries.count(name) != 0; }
    std::vector<std::string> names() const;
    const std::map<std::string, std::string> &metadata() const { return m_metadata; }
    const std::string &path() const { return m_path; }

    // Drops the resident pages behind a view taken from this file (see MappedFile).
    void releasePages(const TensorView &view) const;

private:
    std::string m_path;
    MappedFile m_file;
    const unsigned char *m_dataStart = nullptr;
    std::map<std::string, Entry> m_entries;
    std::map<std::string, std::string> m_metadata;
};

// The weights of a model folder: "model.safetensors", or the shards named by
// "model.safetensors.index.json" (its weight_map), looked up by tensor name.
class SafetensorsArchive {
public:
    static Result<SafetensorsArchive, MlError> openFolder(const std::string &folder);

    std::optional<TensorView> find(const std::string &name) const;
    // The tensor, or an error naming it when it is missing or not of `shape`.
    Result<TensorView, MlError> require(const std::string &name, std::initializer_list<int64_t> shape) const;
    bool contains(const std::string &name) const;
    std::vector<std::string> names() const;
    void releasePages(const std::string &name) const;
    size_t totalBytes() const;

private:
    const SafetensorsFile *fileFor(const std::string &name) const;

    std::vector<std::unique_ptr<SafetensorsFile>> m_files;
    std::map<std::string, size_t> m_weightMap; // empty for a single file
};

} // namespace quillora::ml
