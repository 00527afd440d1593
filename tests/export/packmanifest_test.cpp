#include "export/pack/packarchive.h"
#include "export/pack/packcompression.h"
#include "export/pack/packmanifest.h"
#include "packtestsupport.h"
#include "support/temphome.h"

#include <QDir>

#include <zstd.h>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using namespace QuilloraPack;

const QByteArray minimalManifest = R"({"format":"quillora-pack","version":1,"tables":{"videos":[{"id":"v1"}]}})";

class ReadManifestTest : public TempHomeTest {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(staging())); }
    QString staging() const { return home.path() + "/staging"; }
    QString pack() const { return home.path() + "/in.quillora"; }

    Result<Manifest, PackFailure> readBytes(const QByteArray &bytes)
    {
        writeFile(pack(), bytes);
        return readManifest(pack(), staging());
    }

    static QString failureText(const Result<Manifest, PackFailure> &read)
    {
        return read.ok() ? QStringLiteral("(read)") : description(read.error());
    }
};

TEST_F(ReadManifestTest, ReadsEachFormOfPack)
{
    // A version 2 archive
    const QString archive = home.path() + "/v2.quillora";
    ASSERT_TRUE(PackArchive::writeArchive(archive, {PackArchive::Member::fromBytes("pack.json", minimalManifest),
                                                    PackArchive::Member::directory("captures"),
                                                    PackArchive::Member::directory("media")})
                    .ok());
    auto fromArchive = readManifest(archive, staging());
    ASSERT_TRUE(fromArchive.ok()) << qPrintable(failureText(fromArchive));
    EXPECT_TRUE(fromArchive->isArchive);
    EXPECT_EQ(fromArchive->json.at("tables").at("videos").at(0).at("id"), "v1");

    // A version 1 zstd manifest, and a plain JSON manifest
    for (const QByteArray &bytes : {*PackCompression::compress(minimalManifest), minimalManifest}) {
        auto read = readBytes(bytes);
        ASSERT_TRUE(read.ok()) << qPrintable(failureText(read));
        EXPECT_FALSE(read->isArchive);
        EXPECT_EQ(read->json.at("tables").at("videos").at(0).at("id"), "v1");
    }
}

TEST_F(ReadManifestTest, AcceptsAVersionThatIsMissingOrNotAWholeNumber)
{
    for (const char *version : {"", R"(,"version":"3")", R"(,"version":2.5)", R"(,"version":2)", R"(,"version":-1)"}) {
        SCOPED_TRACE(version);
        auto read = readBytes(QByteArray(R"({"format":"quillora-pack","tables":{})") + version + "}");
        EXPECT_TRUE(read.ok()) << qPrintable(failureText(read));
    }
}

TEST_F(ReadManifestTest, RefusesWhatIsNotAPackWithItsText)
{
    const QString notAPack = QStringLiteral("This file isn't a Quillora Pack, or it's damaged.");
    const QString newer = QStringLiteral("This pack was made by a newer version of Quillora. Update Quillora and try again.");
    const QString otherEdition =
        QStringLiteral("This pack was made by another edition of Quillora, whose compression this edition can't read.");
    const struct {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"not JSON", "{\"format\":", notAPack},
        {"an empty file", "", notAPack},
        {"an array", "[]", notAPack},
        {"no format", R"({"tables":{}})", notAPack},
        {"another format", R"({"format":"other-pack","tables":{}})", notAPack},
        {"format not a string", R"({"format":1,"tables":{}})", notAPack},
        {"no tables", R"({"format":"quillora-pack"})", notAPack},
        {"tables an array", R"({"format":"quillora-pack","tables":[]})", notAPack},
        {"a table that is an object", R"({"format":"quillora-pack","tables":{"videos":{}}})", notAPack},
        {"a row that is not an object", R"({"format":"quillora-pack","tables":{"videos":[{}],"notes":[1]}})", notAPack},
        {"version 3", R"({"format":"quillora-pack","version":3,"tables":{}})", newer},
        {"version 3.0", R"({"format":"quillora-pack","version":3.0,"tables":{}})", newer},
        {"LZFSE bvx1", "bvx1\x10\0\0\0garbage", otherEdition},
        {"LZFSE bvx2", "bvx2\x10\0\0\0garbage", otherEdition},
        {"LZFSE bvxn", "bvxn\x10\0\0\0garbage", otherEdition},
        {"LZFSE bvx-", "bvx-\x10\0\0\0garbage", otherEdition},
        {"Apple Archive pbze", "pbze\0\0\0\0\0\x10\0\0", otherEdition},
        {"Apple Archive pbz4", "pbz4\0\0\0\0\0\x10\0\0", otherEdition},
        {"a zstd stream of something else", *PackCompression::compress("hello"), notAPack},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureText(readBytes(c.bytes)), c.text);
    }
}

TEST_F(ReadManifestTest, AStreamThatWouldExpandBeyondTheLimitIsNotAPack)
{
    // GIVEN a zstd frame whose header announces 5 GiB: magic, a descriptor with an
    // 8-byte content size and a single segment, the size, and one empty last block
    QByteArray frame("\x28\xb5\x2f\xfd\xe0", 5);
    const quint64 size = quint64(5) << 30;
    for (int i = 0; i < 8; ++i)
        frame.append(char((size >> (8 * i)) & 0xff));
    frame.append("\x01\x00\x00", 3);

    // THEN it is refused without expanding anything
    EXPECT_EQ(failureText(readBytes(frame)), QStringLiteral("This file isn't a Quillora Pack, or it's damaged."));
}

TEST(PackCompressionTest, DecompressionStopsAtTheLimitAndOnDamage)
{
    const QByteArray text(100000, 'x');
    const QByteArray frame = *PackCompression::compress(text);
    EXPECT_EQ(PackCompression::tryDecompress(frame), text);
    EXPECT_EQ(PackCompression::tryDecompress(frame, 99999), std::nullopt);
    EXPECT_EQ(PackCompression::tryDecompress(frame.first(frame.size() - 3)), std::nullopt);
    EXPECT_EQ(PackCompression::tryDecompress(minimalManifest), std::nullopt);

    // A frame that does not record its size is bounded all the same.
    std::string streamed(ZSTD_compressBound(text.size()), '\0');
    ZSTD_CCtx *cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
    ZSTD_outBuffer out{streamed.data(), streamed.size(), 0};
    ZSTD_inBuffer in{text.constData(), std::size_t(text.size()), 0};
    ASSERT_EQ(ZSTD_compressStream2(cctx, &out, &in, ZSTD_e_end), 0u);
    ZSTD_freeCCtx(cctx);
    const QByteArray unsized(streamed.data(), qsizetype(out.pos));
    EXPECT_EQ(PackCompression::tryDecompress(unsized), text);
    EXPECT_EQ(PackCompression::tryDecompress(unsized, 50000), std::nullopt);
}

TEST_F(ReadManifestTest, AFileThatCannotBeReadGivesTheFileSystemsError)
{
    auto read = readManifest(home.path() + "/missing.quillora", staging());
    ASSERT_FALSE(read.ok());
    ASSERT_TRUE(std::holds_alternative<ExportError>(read.error()));
    EXPECT_TRUE(description(read.error()).startsWith(QStringLiteral("“missing.quillora” couldn’t be opened: ")));
}

} // namespace
} // namespace quillora::test
