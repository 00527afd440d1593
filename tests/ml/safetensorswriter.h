#pragma once

#include <ml/dtype.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillora::test {

// Builds .safetensors files byte by byte, so tests control every header field.
class SafetensorsWriter {
public:
    void add(const std::string &name, ml::DType dtype, std::vector<int64_t> shape, std::string bytes);
    void addF32(const std::string &name, std::vector<int64_t> shape, const std::vector<float> &values);
    // The container: u64 header length, JSON header, data.
    std::string serialize() const;
    static std::string frame(const std::string &headerJson, const std::string &data);
    bool write(const std::string &path) const;

private:
    struct Item {
        std::string name;
        ml::DType dtype;
        std::vector<int64_t> shape;
        std::string bytes;
    };
    std::vector<Item> m_items;
};

std::string floatBytes(const std::vector<float> &values);

} // namespace quillora::test
