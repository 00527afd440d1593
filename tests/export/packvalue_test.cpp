#include "export/pack/packvalue.h"
#include "packtestsupport.h"
#include "store/connection.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quillora::test {
namespace {

using QuilloraPack::decodeValue;

QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// Stores a value, writes it the way an export does (through the JSON text) and
// reads it back the way an import binds it.
class PackValueRoundTrip : public TempHomeTest {
protected:
    void SetUp() override
    {
        auto opened = Connection::open(home.path() + "/values.sqlite");
        ASSERT_TRUE(opened.ok());
        db = std::move(*opened);
        ASSERT_TRUE(db->executeScript("CREATE TABLE t (v);").ok());
    }

    SqlValue roundTrip(const SqlValue &stored)
    {
        EXPECT_TRUE(db->execute("DELETE FROM t").ok());
        EXPECT_TRUE(db->execute("INSERT INTO t (v) VALUES (?)", {stored}).ok());
        auto row = db->prepare("SELECT v FROM t");
        EXPECT_TRUE(row.ok() && row->step().valueOr(false));
        const nlohmann::json written = {{"v", QuilloraPack::encodeColumn(*row, 0)}};
        const auto read = nlohmann::json::parse(QuilloraPack::dumpManifest(written));
        return decodeValue(read.at("v"));
    }

    std::unique_ptr<Connection> db;
};

TEST_F(PackValueRoundTrip, StoredValuesComeBackWithTheirTypeAndBytes)
{
    const struct {
        const char *name;
        SqlValue value;
    } cases[] = {
        // A double would round 2^53 + 1 to 2^53.
        {"integer above 2^53", std::int64_t((std::int64_t(1) << 53) + 1)},
        {"integer minimum", std::numeric_limits<std::int64_t>::min()},
        {"real 0.1", 0.1},
        {"whole-valued real", 2.0},
        {"text", QStringLiteral("Grüße, “quotes” and \"escapes\"\n")},
        {"blob of every byte", everyByte()},
        {"empty blob", QByteArray("")},
        {"null", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roundTrip(c.value), c.value);
    }
}

TEST_F(PackValueRoundTrip, TextThatIsNotUtf8IsWrittenWithReplacementCharacters)
{
    // GIVEN a TEXT column holding bytes that are not UTF-8
    ASSERT_TRUE(db->execute("INSERT INTO t (v) VALUES (CAST(? AS TEXT))", {QByteArray("a\xff" "b")}).ok());
    auto row = db->prepare("SELECT v FROM t");
    ASSERT_TRUE(row.ok() && row->step().valueOr(false));
    ASSERT_EQ(row->columnType(0), 3 /* SQLITE_TEXT */);

    // WHEN the manifest is written THEN it does not fail, and the bad byte reads U+FFFD
    const std::string text = QuilloraPack::dumpManifest({{"v", QuilloraPack::encodeColumn(*row, 0)}});
    EXPECT_EQ(decodeValue(nlohmann::json::parse(text).at("v")), SqlValue(QStringLiteral("a\uFFFDb")));
}

TEST(PackValueReading, JsonValuesBindByTheReadingRules)
{
    const struct {
        const char *json;
        SqlValue bound;
    } cases[] = {
        {"2.0", 2.0},
        {"1e3", 1000.0},
        {"-0.5", -0.5},
        {"3", std::int64_t(3)},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        // Beyond the signed range: REAL rather than a wrapped integer.
        {"9223372036854775808", 9223372036854775808.0},
        {"18446744073709551616", 18446744073709551616.0},
        {"true", std::int64_t(1)},
        {"false", std::int64_t(0)},
        {"null", nullptr},
        {"\"text\"", QStringLiteral("text")},
        {"[1, 2]", nullptr},
        {R"({"$b64": "QQ=="})", QByteArray("A")},
        {R"({"$b64": "QUI="})", QByteArray("AB")},
        {R"({"$b64": ""})", QByteArray("")},
        {R"({"$b64": "QQ"})", nullptr},      // unpadded
        {R"({"$b64": "Q==="})", nullptr},    // three padding characters
        {R"({"$b64": "QQ=A"})", nullptr},    // padding in the middle
        {R"({"$b64": "QQ-_"})", nullptr},    // the URL alphabet
        {R"({"$b64": "QU JD"})", nullptr},   // a space
        {R"({"$b64": 5})", nullptr},
        {R"({"other": "QQ=="})", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeValue(nlohmann::json::parse(c.json)), c.bound);
    }
}

} // namespace
} // namespace quillora::test
