/*
 * Checks how pack manifests are read and how the zstd layer beneath them behaves. The fixture
 * tests write bytes to a pack file in a temporary home, hand it to readManifest with a staging
 * folder, and compare the parsed JSON or the failure's wording. The compression tests skip the
 * file and run frames through a Decompressor in memory, using compressedWith where the window or
 * the recorded size matters. The oversized packs are also measured for time, peak memory and what
 * they leave in staging.
 */
#include "export/pack/packarchive.h"
#include "export/pack/packcompression.h"
#include "export/pack/packmanifest.h"
#include "packtestsupport.h"
#include "support/temphome.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>

#include <zstd.h>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using namespace QuilloraPack;

const QByteArray minimalManifest = R"({"format":"quillora-pack","version":1,"tables":{"videos":[{"id":"v1"}]}})";

class ReadManifestTest : public TempHomeTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests can take the staging
    // folder as given.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(staging())); }
    QString staging() const { return home.path() + "/staging"; }
    QString pack() const { return home.path() + "/in.quillora"; }

    // Uses one fixed pack path and staging folder, so the cases of a loop run one after another in
    // the same place.
    Result<Manifest, PackFailure> readBytes(const QByteArray &bytes)
    {
        writeFile(pack(), bytes);
        return readManifest(pack(), staging());
    }

    // Gives "(read)" for a success, so that a pack accepted by mistake shows up as a text mismatch
    // and error() isn't called on a good result.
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
        // Both forms arrive under the same path and extension, so they can be told apart by their
        // content alone.
        auto read = readBytes(bytes);
        ASSERT_TRUE(read.ok()) << qPrintable(failureText(read));
        EXPECT_FALSE(read->isArchive);
        EXPECT_EQ(read->json.at("tables").at("videos").at(0).at("id"), "v1");
    }
}

TEST_F(ReadManifestTest, AcceptsAVersionThatIsMissingOrNotAWholeNumber)
{
    // The leading comma belongs to each fragment, so the empty one still leaves valid JSON:
    // {"format":"quillora-pack","tables":{}}.
    for (const char *version : {"", R"(,"version":"3")", R"(,"version":2.5)", R"(,"version":2)", R"(,"version":-1)"}) {
        SCOPED_TRACE(version);
        auto read = readBytes(QByteArray(R"({"format":"quillora-pack","tables":{})") + version + "}");
        EXPECT_TRUE(read.ok()) << qPrintable(failureText(read));
    }
}

TEST_F(ReadManifestTest, RefusesWhatIsNotAPackWithItsText)
{
    // The messages are spelled out here rather than taken from the pack code, so a change of
    // wording fails the test.
    const QString notAPack = QStringLiteral("This file isn't a Quillora Pack, or it's damaged.");
    const QString newer = QStringLiteral("This pack was made by a newer version of Quillora. Update Quillora and try again.");
    const QString otherEdition =
        QStringLiteral("This pack was made by another edition of Quillora, whose compression this edition can't read.");
    // The version rows complete the test above: 3.0 counts as the whole number 3 and is too new,
    // while 2.5 was let through. The bad row sits in a second table, beside a valid one.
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
    // The cast comes before the shift because 5 << 30 doesn't fit an int. The size is 5368709120,
    // or 0x140000000.
    const quint64 size = quint64(5) << 30;
    // zstd stores the size with its low byte first, so the eight bytes appended are 00 00 00 40 01
    // 00 00 00.
    for (int i = 0; i < 8; ++i)
        frame.append(char((size >> (8 * i)) & 0xff));
    // The explicit length is needed because the literal holds zero bytes, where a plain string
    // would end. The whole frame is 5 + 8 + 3 = 16 bytes.
    frame.append("\x01\x00\x00", 3);

    // THEN it is refused without expanding anything
    EXPECT_EQ(failureText(readBytes(frame)), QStringLiteral("This file isn't a Quillora Pack, or it's damaged."));
}

// Everything a Decompressor gives for `bytes`, or nothing when it fails.
std::optional<QByteArray> expandAll(const QByteArray &bytes)
{
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    PackCompression::Decompressor decompressor(input);
    QByteArray out;
    char chunk[4096];
    for (;;) {
        // A chunk holds 4096 bytes, so the 100000-byte text below takes at least 25 reads and
        // crosses many chunk borders.
        const qint64 read = decompressor.read(chunk, sizeof chunk);
        // Damage found late also discards the chunks already collected, so a caller can't mistake
        // partial output for success.
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            return out;
        out.append(chunk, read);
    }
}

// Makes one frame with a chosen window and with or without its content size. windowLog is a power
// of two: 20 means 1 MiB, 23 means 8 MiB.
QByteArray compressedWith(const QByteArray &text, int windowLog, bool recordSize)
{
    // With room for the worst case, a single ZSTD_e_end call can finish the frame.
    std::string out(ZSTD_compressBound(text.size()), '\0');
    ZSTD_CCtx *cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, recordSize ? 1 : 0);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, windowLog);
    ZSTD_outBuffer to{out.data(), out.size(), 0};
    ZSTD_inBuffer from{text.constData(), std::size_t(text.size()), 0};
    // Zero means the frame is complete and flushed; other results are bytes still waiting or an
    // error code. An ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(ZSTD_compressStream2(cctx, &to, &from, ZSTD_e_end), 0u);
    ZSTD_freeCCtx(cctx);
    // Copies just the bytes written. The rest of the buffer is zeros, which would count as data
    // trailing the frame.
    return QByteArray(out.data(), qsizetype(to.pos));
}

TEST(PackCompressionTest, DecompressionStreamsFramesAndStopsOnDamage)
{
    const QByteArray text(100000, 'x');
    const QByteArray frame = *PackCompression::compress(text);
    EXPECT_EQ(expandAll(frame), text);
    // Frames placed end to end read as one stream, which the oversized packs below rely on.
    EXPECT_EQ(expandAll(frame + frame), text + text);
    // An input that ends inside a frame is a failure, not a short result.
    EXPECT_EQ(expandAll(frame.first(frame.size() - 3)), std::nullopt);
    EXPECT_EQ(expandAll(frame + "trailing"), std::nullopt);
    EXPECT_EQ(expandAll(minimalManifest), std::nullopt);
    // A frame that does not record its size is read all the same.
    EXPECT_EQ(expandAll(compressedWith(text, 20, false)), text);
}

TEST(PackCompressionTest, AFrameWantingAWindowAboveEightMebibytesIsRefused)
{
    // The text must be longer than 8 MiB, because zstd shrinks a window that is larger than a
    // known input needs.
    QByteArray text(9 << 20, Qt::Uninitialized);
    // Fills the text with a repeatable scatter of bytes instead of one long run. For i = 1,
    // 2654435761 >> 13 is 324027, whose low byte is 187.
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = char((i * 2654435761u) >> 13);
    // 2^23 bytes is exactly 8 MiB and still passes; the next step, 2^24, is refused.
    EXPECT_EQ(expandAll(compressedWith(text, 23, true)), text);
    EXPECT_EQ(expandAll(compressedWith(text, 24, true)), std::nullopt);
}

// Packs of a few hundred kilobytes at most that expand without end, as an
// attacker builds them: each is refused in well under the bounds (a second and
// 100 MB above an idle process, measured in bench_pack), where reading them
// whole cost minutes and gigabytes.
TEST_F(ReadManifestTest, HostilePacksAreRefusedWithoutExpandingThem)
{
    // One frame of 1 MiB. Repeated 5 << 10 = 5120 times it expands to 5 GiB, while the file holds
    // just 5120 small frames.
    const QByteArray spaces = *PackCompression::compress(QByteArray(1 << 20, ' '));
    const QByteArray letters = *PackCompression::compress(QByteArray(1 << 20, 'a'));
    // Stops inside the open videos array, so a case can continue the JSON in the same frame or in
    // later ones.
    const QByteArray head = R"({"format":"quillora-pack","version":1,"tables":{"videos":[)";
    const auto frame = [](const QByteArray &text) { return *PackCompression::compress(text); };
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a version 2 pack.json of 5 GiB of spaces",
         frame(tarEntryStart("pack.json", std::int64_t(5) << 30)) + repeated(spaces, 5 << 10)},
        {"ten million empty rows", frame(head + repeated("{},", 10'000'000) + "{}]}}")},
        {"5 GiB of spaces between two rows", frame(head + "{},") + repeated(spaces, 5 << 10) + frame("{}]}}")},
        {"a string of a gibibyte", frame(head + R"({"title":")") + repeated(letters, 1 << 10) + frame(R"("}]}})")},
        {"a number of a gibibyte", frame(head + R"({"duration":)") + repeated(frame(QByteArray(1 << 20, '7')), 1 << 10)},
        {"ten million nested arrays", frame(head + R"({"x":)" + repeated("[", 10'000'000))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(pack(), c.bytes);
        // Starts after the cases are built and the file is written, so that memory they still hold
        // counts towards the start and not the growth.
        const MemoryPeak peak;
        QElapsedTimer clock;
        clock.start();

        const auto read = readManifest(pack(), staging());

        EXPECT_EQ(failureText(read), QStringLiteral("This file isn't a Quillora Pack, or it's damaged."));
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_LT(peak.bytesAboveStart(), std::int64_t(200) << 20);
        // A refused pack must leave nothing behind in staging.
        EXPECT_EQ(listTree(staging()), QStringList());
    }
}

TEST_F(ReadManifestTest, AFileThatCannotBeReadGivesTheFileSystemsError)
{
    auto read = readManifest(home.path() + "/missing.quillora", staging());
    ASSERT_FALSE(read.ok());
    // The error is a variant. Holding an ExportError separates a file that can't be opened from
    // one that opens but isn't a pack.
    ASSERT_TRUE(std::holds_alternative<ExportError>(read.error()));
    // Compares the beginning alone, leaving the reason after the colon free to differ between
    // systems.
    EXPECT_TRUE(description(read.error()).startsWith(QStringLiteral("“missing.quillora” couldn’t be opened: ")));
}

} // namespace
} // namespace quillora::test
