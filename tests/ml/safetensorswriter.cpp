/*
 * Gathers named tensors in memory and lays them out as one safetensors byte string, which can also
 * be written to a file. Tensor bytes are joined in the order they were added, and frame() puts the
 * length and header in front.
 */
#include "safetensorswriter.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>

namespace quillora::test {

// The shape is not compared with the number of bytes, so a test can describe a tensor that does
// not fit its data.
void SafetensorsWriter::add(const std::string &name, ml::DType dtype, std::vector<int64_t> shape, std::string bytes)
{
    m_items.push_back({name, dtype, std::move(shape), std::move(bytes)});
}

void SafetensorsWriter::addF32(const std::string &name, std::vector<int64_t> shape, const std::vector<float> &values)
{
    add(name, ml::DType::F32, std::move(shape), floatBytes(values));
}

std::string SafetensorsWriter::serialize() const
{
    nlohmann::json header = nlohmann::json::object();
    header["__metadata__"] = {{"format", "pt"}};
    std::string data;
    for (const auto &item : m_items) {
        // Offsets count from the start of the data part and the end is exclusive: three floats
        // then two give [0, 12] and [12, 20].
        const size_t begin = data.size();
        data += item.bytes;
        header[item.name] = {{"dtype", std::string(ml::dtypeName(item.dtype))},
                             {"shape", item.shape},
                             {"data_offsets", {begin, data.size()}}};
    }
    return frame(header.dump(), data);
}

std::string SafetensorsWriter::frame(const std::string &headerJson, const std::string &data)
{
    std::string out(8, '\0');
    uint64_t length = headerJson.size();
    // Lowest byte first, whatever the host's byte order: a length of 300 becomes 2c 01 and six
    // zero bytes.
    for (int i = 0; i < 8; ++i)
        out[size_t(i)] = char((length >> (8 * i)) & 0xff);
    return out + headerJson + data;
}

bool SafetensorsWriter::write(const std::string &path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = serialize();
    out.write(bytes.data(), long(bytes.size()));
    return bool(out);
}

std::string floatBytes(const std::vector<float> &values)
{
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

} // namespace quillora::test
