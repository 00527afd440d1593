/*
 * Reads tensors out of safetensors files without copying their data. Opening a file maps it,
 * parses the JSON header and checks every tensor's place, after which lookups only add an offset
 * to the start of the data. An archive puts one file, or several shards joined by an index, behind
 * the same lookup by name. Views point into the mappings, so the file or archive must outlive
 * them.
 */
#include "ml/safetensors.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace quillora::ml {

namespace {

// Real headers are a few hundred kilobytes; anything far larger is damage.
constexpr uint64_t kMaxHeaderBytes = 100ull << 20;

// Checks one header entry against the size of the data section. Errors are sentence fragments such
// as "has no shape", because open puts the tensor's name in front of them.
Result<SafetensorsFile::Entry, std::string> parseEntry(const nlohmann::json &value, uint64_t dataSize)
{
    if (!value.is_object())
        return Failure{std::string("is not an object")};
    const auto dtypeIt = value.find("dtype");
    const auto shapeIt = value.find("shape");
    const auto offsetsIt = value.find("data_offsets");
    if (dtypeIt == value.end() || !dtypeIt->is_string())
        return Failure{std::string("has no dtype")};
    const auto dtype = dtypeFromName(dtypeIt->get<std::string>());
    if (!dtype)
        return Failure{"has the unknown dtype " + dtypeIt->get<std::string>()};
    if (shapeIt == value.end() || !shapeIt->is_array())
        return Failure{std::string("has no shape")};
    if (offsetsIt == value.end() || !offsetsIt->is_array() || offsetsIt->size() != 2 ||
        !(*offsetsIt)[0].is_number_unsigned() || !(*offsetsIt)[1].is_number_unsigned())
        return Failure{std::string("has no valid data_offsets")};

    SafetensorsFile::Entry entry{*dtype, {}, 0, 0};
    // The sizes other than zero must multiply within int64 too: a zero anywhere makes the
    // tensor empty, but code that multiplies the shape in order would still overflow.
    uint64_t nonZeroProduct = 1;
    bool hasZero = false;
    for (const auto &dim : *shapeIt) {
        if (!dim.is_number_unsigned())
            return Failure{std::string("has a shape that is not a list of sizes")};
        const uint64_t d = dim.get<uint64_t>();
        if (d == 0) {
            hasZero = true;
        } else {
            // Dividing first tests the product without overflowing. It also rejects a single size
            // above the int64 maximum, since the quotient is then 0 and the product starts at 1,
            // so the cast to int64_t below keeps the value.
            if (nonZeroProduct > uint64_t(std::numeric_limits<int64_t>::max()) / d)
                return Failure{std::string("has a shape too large to address")};
            nonZeroProduct *= d;
        }
        entry.shape.push_back(int64_t(d));
    }
    // An empty shape leaves the product at 1, a scalar with one element; [0, 5] counts 0.
    const uint64_t count = hasZero ? 0 : nonZeroProduct;
    const uint64_t begin = (*offsetsIt)[0].get<uint64_t>();
    const uint64_t end = (*offsetsIt)[1].get<uint64_t>();
    // begin ≤ end must be settled first, or the subtraction in the span check would wrap.
    if (begin > end || end > dataSize)
        return Failure{std::string("points outside the file")};
    const uint64_t elementSize = dtypeSize(*dtype);
    // The division keeps count * elementSize from wrapping to a span that happens to match. An F32
    // tensor of shape [2, 3] needs exactly 6 * 4 = 24 bytes.
    if (count > std::numeric_limits<uint64_t>::max() / elementSize || count * elementSize != end - begin)
        return Failure{std::string("has a byte span that does not match its dtype and shape")};
    entry.begin = size_t(begin);
    entry.end = size_t(end);
    return entry;
}

} // namespace

Result<SafetensorsFile, MlError> SafetensorsFile::open(const std::string &path)
{
    auto mapped = MappedFile::open(path);
    if (!mapped)
        return Failure{mapped.error()};
    SafetensorsFile file;
    file.m_path = path;
    file.m_file = std::move(mapped.value());
    const auto fail = [&](const std::string &why) { return Failure{MlError{"Damaged weight file " + path + ": " + why}}; };

    const size_t size = file.m_file.size();
    // Must come before any use of size - 8, which would wrap for a shorter file.
    if (size < 8)
        return fail("too short to hold a header");
    uint64_t headerLength = 0;
    // The length is stored as eight bytes, lowest first. Going from byte 7 down makes the result
    // independent of the machine's byte order: 16, 1 and six zeros give 1 * 256 + 16 = 272.
    for (int i = 7; i >= 0; --i)
        headerLength = (headerLength << 8) | file.m_file.data()[i];
    if (headerLength > kMaxHeaderBytes || headerLength > size - 8)
        return fail("the header is longer than the file");

    const char *headerBytes = reinterpret_cast<const char *>(file.m_file.data() + 8);
    nlohmann::json header;
    // The parser reports bad input by throwing; it is turned into an error value here, like the
    // other failures.
    try {
        header = nlohmann::json::parse(headerBytes, headerBytes + headerLength);
    } catch (const nlohmann::json::exception &) {
        return fail("the header is not valid JSON");
    }
    if (!header.is_object())
        return fail("the header is not a JSON object");

    // Points into the mapping, not into this object, so it stays correct when the SafetensorsFile
    // is moved.
    file.m_dataStart = file.m_file.data() + 8 + headerLength;
    const uint64_t dataSize = size - 8 - headerLength;
    for (auto it = header.begin(); it != header.end(); ++it) {
        if (it.key() == "__metadata__") {
            if (!it->is_object())
                return fail("__metadata__ is not an object");
            // Metadata values that are not strings are skipped, without failing the file.
            for (auto meta = it->begin(); meta != it->end(); ++meta)
                if (meta->is_string())
                    file.m_metadata[meta.key()] = meta->get<std::string>();
            continue;
        }
        auto entry = parseEntry(*it, dataSize);
        if (!entry)
            return fail("tensor " + it.key() + " " + entry.error());
        file.m_entries.emplace(it.key(), std::move(entry.value()));
    }

    std::vector<std::pair<size_t, size_t>> spans;
    spans.reserve(file.m_entries.size());
    // Empty tensors take no bytes and so cannot overlap; they are left out of the comparison.
    for (const auto &[name, entry] : file.m_entries)
        if (entry.end > entry.begin)
            spans.emplace_back(entry.begin, entry.end);
    std::sort(spans.begin(), spans.end());
    // With spans sorted by start, comparing neighbours is enough to find an overlap. (0, 24) and
    // (16, 32) fail because 16 < 24, while (0, 24) and (24, 32) pass. Gaps between spans are
    // accepted.
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return fail("two tensors share the same bytes");
    return file;
}

std::optional<TensorView> SafetensorsFile::find(const std::string &name) const
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return std::nullopt;
    // Entry offsets count from the data section, hence m_dataStart and not the start of the file.
    // The shape is copied into the view, the bytes are not.
    return TensorView{m_dataStart + it->second.begin, it->second.dtype, it->second.shape};
}

std::vector<std::string> SafetensorsFile::names() const
{
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const auto &[name, entry] : m_entries)
        out.push_back(name);
    return out;
}

void SafetensorsFile::releasePages(const TensorView &view) const
{
    m_file.releasePages(view.data, view.byteSize());
}

// A model.safetensors file wins over an index when both exist. A sharded folder opens each shard
// once and fails as a whole if one shard is damaged or lacks a tensor that the index promises.
Result<SafetensorsArchive, MlError> SafetensorsArchive::openFolder(const std::string &folder)
{
    namespace fs = std::filesystem;
    SafetensorsArchive archive;
    const fs::path single = fs::path(folder) / "model.safetensors";
    const fs::path index = fs::path(folder) / "model.safetensors.index.json";
    // With an error code, exists returns false on failure instead of throwing, so an unreadable
    // path ends in the ordinary error below.
    std::error_code ec;
    if (fs::exists(single, ec)) {
        auto file = SafetensorsFile::open(single.string());
        if (!file)
            return Failure{file.error()};
        archive.m_files.push_back(std::make_unique<SafetensorsFile>(std::move(file.value())));
        return archive;
    }
    if (!fs::exists(index, ec))
        return Failure{MlError{"No model.safetensors in " + folder}};

    std::ifstream in(index);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::exception &) {
        return Failure{MlError{"Damaged weight index " + index.string() + ": not valid JSON"}};
    }
    // find returns end() when the JSON is not an object, so an index holding a list, say, is
    // reported here too.
    const auto map = json.find("weight_map");
    if (map == json.end() || !map->is_object())
        return Failure{MlError{"Damaged weight index " + index.string() + ": no weight_map"}};
    // Maps each shard name to its position in m_files, so tensors that share a shard share one
    // mapping.
    std::map<std::string, size_t> shardIndex;
    for (auto it = map->begin(); it != map->end(); ++it) {
        if (!it->is_string())
            return Failure{MlError{"Damaged weight index " + index.string() + ": a shard name is not text"}};
        const std::string shard = it->get<std::string>();
        // Shard names come from a downloaded file: keep them inside the folder.
        if (shard.empty() || shard.find('/') != std::string::npos || shard == "." || shard == "..")
            return Failure{MlError{"Damaged weight index " + index.string() + ": bad shard name " + shard}};
        // The size before the push is the position the new file will take. The first shard gets 0
        // and a second one 1; a repeated name keeps its old position and opens nothing.
        auto [pos, inserted] = shardIndex.emplace(shard, archive.m_files.size());
        if (inserted) {
            auto file = SafetensorsFile::open((fs::path(folder) / shard).string());
            if (!file)
                return Failure{file.error()};
            archive.m_files.push_back(std::make_unique<SafetensorsFile>(std::move(file.value())));
        }
        // Checked now so that a name found in the weight map is sure to be in its file later.
        if (!archive.m_files[pos->second]->contains(it.key()))
            return Failure{MlError{"Weight file " + shard + " lacks tensor " + it.key()}};
        archive.m_weightMap[it.key()] = pos->second;
    }
    return archive;
}

// Without a weight map, the files are searched in turn; with one, only mapped names are found. The
// result is null for an unknown name and otherwise belongs to the archive.
const SafetensorsFile *SafetensorsArchive::fileFor(const std::string &name) const
{
    if (m_weightMap.empty()) {
        for (const auto &file : m_files)
            if (file->contains(name))
                return file.get();
        return nullptr;
    }
    const auto it = m_weightMap.find(name);
    return it == m_weightMap.end() ? nullptr : m_files[it->second].get();
}

std::optional<TensorView> SafetensorsArchive::find(const std::string &name) const
{
    const SafetensorsFile *file = fileFor(name);
    return file ? file->find(name) : std::nullopt;
}

Result<TensorView, MlError> SafetensorsArchive::require(const std::string &name,
                                                        std::initializer_list<int64_t> shape) const
{
    auto view = find(name);
    if (!view)
        return Failure{MlError{"The weights lack tensor " + name}};
    if (!view->hasShape(shape)) {
        // Carries no data: it exists only so that both shapes are printed in the same form.
        TensorView expected{nullptr, view->dtype, std::vector<int64_t>(shape)};
        return Failure{MlError{"Tensor " + name + " has shape " + view->shapeText() + ", expected " +
                               expected.shapeText()}};
    }
    return *view;
}

bool SafetensorsArchive::contains(const std::string &name) const
{
    return fileFor(name) != nullptr;
}

// Names come from the file headers, sorted within each file, with files in the order they were
// opened.
std::vector<std::string> SafetensorsArchive::names() const
{
    std::vector<std::string> out;
    for (const auto &file : m_files)
        for (auto &name : file->names())
            out.push_back(std::move(name));
    return out;
}

void SafetensorsArchive::releasePages(const std::string &name) const
{
    // An unknown name is ignored. For a known one, views remain usable, but reading them brings
    // the pages back in from the file.
    if (const SafetensorsFile *file = fileFor(name))
        if (auto view = file->find(name))
            file->releasePages(*view);
}

size_t SafetensorsArchive::totalBytes() const
{
    size_t total = 0;
    // Dereferencing find's result needs no check, since each name was just listed by the same
    // file.
    for (const auto &file : m_files)
        for (const auto &name : file->names())
            total += file->find(name)->byteSize();
    return total;
}

} // namespace quillora::ml
