/*
 * Checks that the safetensors reader returns what was written and refuses what is malformed. Files
 * are made in a temporary home folder, either by SafetensorsWriter or as raw bytes, and opened
 * through ml::SafetensorsFile or, for a folder of shards with an index, ml::SafetensorsArchive.
 * The malformed cases mostly start from a small valid file or header and break one property, so
 * that each refusal points to one check.
 */
#include "safetensorswriter.h"

#include <ml/safetensors.h>

#include <support/temphome.h>

#include <gtest/gtest.h>

#include <QDir>

#include <cstring>
#include <fstream>

namespace quillora::test {
namespace {

class SafetensorsTest : public TempHomeTest {
protected:
    std::string pathOf(const std::string &name) const { return (home.path() + "/" + QString::fromStdString(name)).toStdString(); }

    // Writes the bytes as they are and returns the full path. An existing file of that name is
    // replaced, and the stream closes on return, so the caller can open the file at once. The
    // folder must already exist, as ofstream creates none.
    std::string writeBytes(const std::string &name, const std::string &bytes) const
    {
        const std::string path = pathOf(name);
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), long(bytes.size()));
        return path;
    }
};

TEST_F(SafetensorsTest, RoundTripKeepsEveryDtypeBitExact)
{
    // GIVEN a file with one tensor of each element type the engines read
    const std::vector<float> f32 = {1.5f, -2.25f, 3.0e-8f, 65504.f, -0.f, 7.f};
    // The explicit length is needed because the bytes contain zeros, at which a string built from
    // a plain literal would end. Values are little-endian: 00 3c is 0x3c00, which is 1 in half
    // precision.
    const std::string f16 = std::string("\x00\x3c\x00\xc0\xff\x7b\x01\x00", 8); // 1, -2, 65504, smallest subnormal
    const std::string bf16 = std::string("\x80\x3f\x00\xc0", 4);                 // 1, -2
    const std::string u32 = std::string("\x10\x32\x54\x76\xff\xff\xff\xff", 8);
    SafetensorsWriter writer;
    writer.addF32("a.f32", {2, 3}, f32);
    writer.add("b.f16", ml::DType::F16, {4}, f16);
    writer.add("c.bf16", ml::DType::BF16, {2, 1}, bf16);
    writer.add("d.u32", ml::DType::U32, {2}, u32);
    // A size of zero makes the tensor empty, so it has a name and a shape but no bytes; it must
    // still be found.
    writer.add("e.empty", ml::DType::F32, {0, 4}, "");
    ASSERT_TRUE(writer.write(pathOf("round.safetensors")));

    // WHEN it is opened
    auto file = ml::SafetensorsFile::open(pathOf("round.safetensors"));
    // Fatal, because the lines below dereference the result.
    ASSERT_TRUE(file.ok()) << file.error().message;

    // THEN every view has its dtype, shape and exact bytes
    const auto a = file->find("a.f32");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->hasShape({2, 3}));
    // Six floats of four bytes. Comparing memory rather than values also tells −0 from 0, which ==
    // would not.
    EXPECT_EQ(std::memcmp(a->data, f32.data(), 24), 0);
    const auto b = file->find("b.f16");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->dtype, ml::DType::F16);
    EXPECT_EQ(std::memcmp(b->data, f16.data(), 8), 0);
    EXPECT_EQ(ml::halfToFloat(b->u16()[0]), 1.f);
    EXPECT_EQ(ml::halfToFloat(b->u16()[1]), -2.f);
    EXPECT_EQ(ml::halfToFloat(b->u16()[2]), 65504.f);
    // The bit pattern 0x0001 stands for 2^−24, so a conversion that flushes subnormals to zero
    // fails here.
    EXPECT_EQ(ml::halfToFloat(b->u16()[3]), std::ldexp(1.f, -24));
    const auto c = file->find("c.bf16");
    ASSERT_TRUE(c);
    EXPECT_EQ(ml::bf16ToFloat(c->u16()[0]), 1.f);
    EXPECT_EQ(ml::bf16ToFloat(c->u16()[1]), -2.f);
    const auto d = file->find("d.u32");
    ASSERT_TRUE(d);
    // The first four bytes, 10 32 54 76, read with the lowest byte first.
    EXPECT_EQ(static_cast<const uint32_t *>(d->data)[0], 0x76543210u);
    EXPECT_EQ(file->find("e.empty")->numel(), 0);
    EXPECT_FALSE(file->find("missing"));
    EXPECT_EQ(file->metadata().at("format"), "pt");
}

TEST_F(SafetensorsTest, MalformedFilesGiveCleanErrors)
{
    // The data part shared by the framed cases: 32 bytes, which is exactly an F32 tensor of shape
    // [2,4].
    const std::string eightFloats(32, '\0');
    // Header JSON for a single tensor named t. Shape and offsets are pasted in as text, so a case
    // can state numbers that fit no int64 or that contradict each other.
    const auto tensor = [](const std::string &dtype, const std::string &shape, const std::string &offsets) {
        return R"({"t":{"dtype":")" + dtype + R"(","shape":)" + shape + R"(,"data_offsets":)" + offsets + "}}";
    };
    struct Case {
        const char *name;
        std::string bytes;
    };
    // The sound file from which the length and truncation cases are damaged copies. It is opened
    // at the end of the test as well, to show that the refusals come from the damage.
    const std::string valid = SafetensorsWriter::frame(tensor("F32", "[2,4]", "[0,32]"), eightFloats);
    std::string lyingLength = valid;
    // The file starts with the header's length as eight little-endian bytes. Setting the fourth to
    // 0x7f makes the length at least 127 · 2^24, about 2.1 billion, far past the end of this small
    // file.
    lyingLength[0] = char(0xff);
    lyingLength[3] = char(0x7f);
    std::string hugeLength = valid;
    // A length of 2^64 − 1. Adding the eight bytes of the length field to it wraps round to 7, so
    // a bounds check done by plain addition would let it through.
    std::memset(hugeLength.data(), 0xff, 8);
    // Several cases look right to a careless check. Offsets [16,48] span the 32 bytes the shape
    // needs but end past the data. The sizes 2^32 · 2^32 · 16 wrap to 0 in 64 bits, and −2 · −4
    // gives the 8 elements that the span holds. F32 [3,4] needs 48 bytes and F16 [2,4] needs 16,
    // against a span of 32. The overlapping tensors each fit alone but share bytes 8 to 16.
    const Case cases[] = {
        {"empty file", ""},
        {"shorter than the length field", std::string("\x05\x00\x00", 3)},
        {"header length past the end", lyingLength},
        {"header length near 2^64", hugeLength},
        {"truncated data", valid.substr(0, valid.size() - 4)},
        {"offsets past the data", SafetensorsWriter::frame(tensor("F32", "[2,4]", "[16,48]"), eightFloats)},
        {"begin after end", SafetensorsWriter::frame(tensor("F32", "[0]", "[8,4]"), eightFloats)},
        {"span smaller than shape", SafetensorsWriter::frame(tensor("F32", "[3,4]", "[0,32]"), eightFloats)},
        {"span larger than shape", SafetensorsWriter::frame(tensor("F16", "[2,4]", "[0,32]"), eightFloats)},
        {"shape overflowing 64 bits",
         SafetensorsWriter::frame(tensor("F32", "[4294967296,4294967296,16]", "[0,32]"), eightFloats)},
        // Empty, yet 2^62 * 2 overflows a signed 64-bit element count.
        {"empty tensor whose other sizes overflow int64",
         SafetensorsWriter::frame(tensor("F32", "[4611686018427387904,2,0]", "[0,0]"), eightFloats)},
        {"a size past int64", SafetensorsWriter::frame(tensor("F32", "[9223372036854775808,0]", "[0,0]"), eightFloats)},
        {"negative dimension", SafetensorsWriter::frame(tensor("F32", "[-2,-4]", "[0,32]"), eightFloats)},
        {"unknown dtype", SafetensorsWriter::frame(tensor("F8_E4M3X", "[8]", "[0,8]"), eightFloats)},
        {"overlapping tensors",
         SafetensorsWriter::frame(R"({"a":{"dtype":"F32","shape":[4],"data_offsets":[0,16]},)"
                                  R"("b":{"dtype":"F32","shape":[4],"data_offsets":[8,24]}})",
                                  eightFloats)},
        {"not JSON", SafetensorsWriter::frame("{\"t\": [", eightFloats)},
        {"JSON that is not an object", SafetensorsWriter::frame("[1,2,3]", eightFloats)},
        {"invalid UTF-8 in the header", SafetensorsWriter::frame("{\"\xff\xfe\":{}}", eightFloats)},
        {"offsets missing", SafetensorsWriter::frame(R"({"t":{"dtype":"F32","shape":[8]}})", eightFloats)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same name is used for each case, so every round replaces the file of the one before.
        const std::string path = writeBytes("broken.safetensors", c.bytes);
        const auto file = ml::SafetensorsFile::open(path);
        // Fatal, since error() is read next and has a meaning only when opening failed.
        ASSERT_FALSE(file.ok());
        EXPECT_FALSE(file.error().message.empty());
    }
    EXPECT_TRUE(ml::SafetensorsFile::open(writeBytes("valid.safetensors", valid)).ok());
}

TEST_F(SafetensorsTest, MissingFileAndFolderAreErrors)
{
    EXPECT_FALSE(ml::SafetensorsFile::open(pathOf("nothing.safetensors")).ok());
    // The folder itself is there, but this test has put no model in it.
    EXPECT_FALSE(ml::SafetensorsArchive::openFolder(home.path().toStdString()).ok());
}

TEST_F(SafetensorsTest, ArchiveResolvesShardsThroughTheIndex)
{
    // GIVEN two shards and an index naming which shard holds which tensor
    QDir().mkpath(home.path() + "/model");
    // Each writer becomes one shard holding a single tensor, so finding both x and y takes both
    // files.
    SafetensorsWriter first, second;
    first.addF32("x", {2}, {1.f, 2.f});
    second.addF32("y", {1, 3}, {3.f, 4.f, 5.f});
    ASSERT_TRUE(first.write(pathOf("model/model-00001-of-00002.safetensors")));
    ASSERT_TRUE(second.write(pathOf("model/model-00002-of-00002.safetensors")));
    // The index is plain JSON whose weight_map leads from a tensor's name to the file name of its
    // shard, relative to the model folder.
    writeBytes("model/model.safetensors.index.json",
               R"({"metadata":{},"weight_map":{"x":"model-00001-of-00002.safetensors",)"
               R"("y":"model-00002-of-00002.safetensors"}})");

    auto archive = ml::SafetensorsArchive::openFolder(pathOf("model"));
    ASSERT_TRUE(archive.ok()) << archive.error().message;
    const auto y = archive->require("y", {1, 3});
    ASSERT_TRUE(y.ok());
    // The value 5 is stored only in the second shard, so reading it shows that the index was
    // followed to the right file.
    EXPECT_EQ(y->f32()[2], 5.f);
    // [3] and [1,3] both have three elements, so the shape must be compared size by size, not by
    // element count.
    EXPECT_FALSE(archive->require("y", {3}).ok()) << "a wrong shape is refused";
    EXPECT_FALSE(archive->require("z", {1}).ok()) << "a missing tensor is refused";

    // A shard name that climbs out of the folder is refused before anything is opened.
    writeBytes("model/model.safetensors.index.json", R"({"weight_map":{"x":"../outside.safetensors"}})");
    EXPECT_FALSE(ml::SafetensorsArchive::openFolder(pathOf("model")).ok());
}

} // namespace
} // namespace quillora::test
