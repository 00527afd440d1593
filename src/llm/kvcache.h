#pragma once

#include <cstddef>
#include <vector>

namespace quillora {

// Keys and values of every position seen so far, per layer, in fp32: row p of a
// layer holds the kvHeads·headDim values of position p. Grows without limit;
// one generation session owns one cache.
class KvCache {
public:
    KvCache(size_t layers, size_t width) : m_keys(layers), m_values(layers), m_width(width) {}

    size_t length() const { return m_length; }
    size_t width() const { return m_width; }
    void reserve(size_t positions)
    {
        for (size_t l = 0; l < m_keys.size(); ++l) {
            m_keys[l].reserve(positions * m_width);
            m_values[l].reserve(positions * m_width);
        }
    }

    // Room for `count` more positions in `layer`; the forward pass writes them
    // there and calls advance once every layer has them.
    float *appendKeys(size_t layer, size_t count) { return grow(m_keys[layer], count); }
    float *appendValues(size_t layer, size_t count) { return grow(m_values[layer], count); }
    void advance(size_t count) { m_length += count; }

    const float *keys(size_t layer) const { return m_keys[layer].data(); }
    const float *values(size_t layer) const { return m_values[layer].data(); }

private:
    float *grow(std::vector<float> &rows, size_t count)
    {
        rows.resize((m_length + count) * m_width);
        return rows.data() + m_length * m_width;
    }

    std::vector<std::vector<float>> m_keys;
    std::vector<std::vector<float>> m_values;
    size_t m_width;
    size_t m_length = 0;
};

} // namespace quillora
