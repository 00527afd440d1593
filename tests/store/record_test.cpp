/*
 * Checks how records travel to and from JSON text and database rows, both driven by the field list
 * that each type gives in fields(). The JSON tests need no database: they compare exact text, then
 * decode it again or feed in malformed input. The row tests run on the store fixture and use raw
 * SQL to create rows that the store itself would not write. Throughout, a value that cannot be
 * represented or decoded must come back as an error of a given kind, not as a default.
 */
#include "store/record.h"
#include "store/recordstamps.h"
#include "storefixture.h"

#include <QRegularExpression>

#include <cmath>
#include <ctime>
#include <limits>
#include <set>

namespace quillora {
namespace {

// An element of an outside reply that reads a time given as text too: the shape
// of every tolerant type that specialises its own JSON codec.
struct LooseMark {
    QString text;
    std::optional<double> atSeconds;

    // Pairs each JSON key with its member. recordToJson works from this list, so a member left out
    // of it would not be written.
    static constexpr auto fields() { return std::tuple{field("text", &LooseMark::text), field("atSeconds", &LooseMark::atSeconds)}; }
};

// Holds a list of a type with its own codec next to plain fields, to show that the codec is also
// used for nested elements.
struct Holder {
    QString id;
    std::vector<LooseMark> marks;
    QStringList tags;
    bool flag = false;

    static constexpr auto fields()
    {
        return std::tuple{field("id", &Holder::id), field("marks", &Holder::marks), field("tags", &Holder::tags),
                          field("flag", &Holder::flag)};
    }
};

} // namespace

// The unnamed namespace is closed around this because a specialisation must stand in a namespace
// that encloses the template. It also has to come before the first use of the codec for LooseMark.
template <>
struct JsonCodec<LooseMark> {
    static Result<nlohmann::json, QString> toJson(const LooseMark &mark) { return recordToJson(mark); }
    // Never fails: a key that is missing or of an unexpected type leaves its member as it was, and
    // a value that is no object gives an empty mark.
    static Result<LooseMark, QString> fromJson(const nlohmann::json &value)
    {
        LooseMark mark;
        if (value.is_object() && value.contains("text") && value["text"].is_string())
            mark.text = QString::fromStdString(value["text"].get<std::string>());
        if (value.is_object() && value.contains("atSeconds")) {
            const auto &at = value["atSeconds"];
            if (at.is_number())
                mark.atSeconds = at.get<double>();
            else if (at.is_string())
                mark.atSeconds = QString::fromStdString(at.get<std::string>()).toDouble();
        }
        return mark;
    }
};

namespace {

using test::StoreTest;

TEST(RecordJson, WritesCompactSortedKeysEscapedSlashesAndLeavesOutAbsentOptionals)
{
    const CapturedFrame frame{"F1", "file:///v/a b.mp4", 1.5, "/captures/F1.png", std::nullopt, "x^2", 7};
    auto text = toJsonText(frame);
    ASSERT_TRUE(text.ok());
    // Keys are in alphabetical order, not in that of the struct, and ocrText is missing rather
    // than null. Exact text matters here, as each slash is written with a backslash before it.
    EXPECT_EQ(*text, QStringLiteral(R"({"annotation":"x^2","createdAt":7,"id":"F1","imagePath":"\/captures\/F1.png",)"
                                    R"("timestampSeconds":1.5,"videoId":"file:\/\/\/v\/a b.mp4"})"));

    auto back = fromJsonText<CapturedFrame>(*text);
    ASSERT_TRUE(back.ok()) << qPrintable(back.error().message);
    EXPECT_EQ(back->imagePath, frame.imagePath);
    EXPECT_EQ(back->videoId, frame.videoId);
    EXPECT_FALSE(back->ocrText.has_value());
    EXPECT_EQ(back->annotation, frame.annotation);
}

TEST(RecordJson, StringListKeepsOrderQuotesAndNonAsciiAndIsNeverNull)
{
    auto text = toJsonText(QStringList{"a/b", "say \"hi\", then", "Zürich", ""});
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, QStringLiteral(R"(["a\/b","say \"hi\", then","Zürich",""])"));
    EXPECT_EQ(*toJsonText(QStringList{}), QStringLiteral("[]"));
    auto back = fromJsonText<QStringList>(*text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, (QStringList{"a/b", "say \"hi\", then", "Zürich", ""}));
}

TEST(RecordJson, NestedObjectsSortTheirKeysAndATypeCanDecodeTolerantly)
{
    const Holder holder{"H", {{"b/c", 2.5}, {"d", std::nullopt}}, {"t"}, true};
    auto text = toJsonText(holder);
    ASSERT_TRUE(text.ok());
    // Sorting applies at both levels, so atSeconds comes before text. The second mark has no time
    // and keeps only its text.
    EXPECT_EQ(*text, QStringLiteral(R"({"flag":true,"id":"H","marks":[{"atSeconds":2.5,"text":"b\/c"},{"text":"d"}],"tags":["t"]})"));

    // The specialised codec reads what the common rules would refuse.
    auto loose = fromJsonText<Holder>(R"({"id":"H","marks":[{"atSeconds":"12.5"},{"text":"x"}],"tags":[],"flag":false})");
    // The first mark lacks its text and gives the time as "12.5". The list still decodes, with an
    // empty text and the number 12.5.
    ASSERT_TRUE(loose.ok()) << qPrintable(loose.error().message);
    ASSERT_EQ(loose->marks.size(), 2u);
    EXPECT_EQ(loose->marks[0].atSeconds, 12.5);
    EXPECT_EQ(loose->marks[0].text, QString());
    EXPECT_EQ(loose->marks[1].text, "x");
}

TEST(RecordJson, StrictDecodingOfRequiredKeys)
{
    struct Case {
        const char *json;
        bool decodes;
    };
    // An optional key may be null or missing, but not of the wrong type, as videoId 5 shows. A
    // required key must be there and not null. Unknown keys are ignored. A whole number may be
    // written 3.0, while 3.5 and "3" are refused.
    const Case cases[] = {
        {R"({"id":"C","userCorrected":"y","createdAt":3})", true},
        {R"({"id":"C","userCorrected":"y","createdAt":3,"ocrText":null,"unknown":[1]})", true},
        {R"({"id":"C","userCorrected":"y","createdAt":3.0})", true},
        {R"({"id":"C","createdAt":3})", false},
        {R"({"id":"C","userCorrected":null,"createdAt":3})", false},
        {R"({"id":"C","userCorrected":"y","createdAt":"3"})", false},
        {R"({"id":"C","userCorrected":"y","createdAt":3.5})", false},
        {R"({"id":7,"userCorrected":"y","createdAt":3})", false},
        {R"({"id":"C","userCorrected":"y","createdAt":3,"videoId":5})", false},
        {R"(["id"])", false},
        {R"({"id":"C",)", false},
    };
    for (const Case &c : cases) {
        auto decoded = fromJsonText<FormulaCorrection>(QString::fromUtf8(c.json));
        EXPECT_EQ(decoded.ok(), c.decodes) << c.json;
        if (!decoded.ok()) {
            EXPECT_EQ(decoded.error().kind, StoreError::Kind::Decoding) << c.json;
        }
    }
    auto decoded = fromJsonText<FormulaCorrection>(R"({"id":"C","userCorrected":"y","createdAt":3,"ocrText":null})");
    ASSERT_TRUE(decoded.ok());
    // An explicit null and a missing key both decode to an empty optional.
    EXPECT_FALSE(decoded->ocrText.has_value());
    EXPECT_FALSE(decoded->videoId.has_value());
}

// JSON has no way to write NaN or infinity, so the error must come at every entry: a record's
// field, a list element and a ready-made JSON value.
TEST(RecordJson, NonFiniteNumbersCannotBeWritten)
{
    CapturedFrame frame{"F", "V", std::numeric_limits<double>::quiet_NaN(), "/p.png", std::nullopt, std::nullopt, 1};
    auto text = toJsonText(frame);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().kind, StoreError::Kind::InvalidValue);
    EXPECT_FALSE(toJsonText(std::vector<double>{1.0, std::numeric_limits<double>::infinity()}).ok());
    EXPECT_FALSE(canonicalJsonText(nlohmann::json::array({1.0, std::nan("")})).ok());
}

TEST(RecordStamps, NewIdsAreUpperCaseUuidsAndTimesWholeSeconds)
{
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    std::set<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString id = newRecordId();
        EXPECT_TRUE(form.match(id).hasMatch()) << qPrintable(id);
        seen.insert(id);
    }
    // A set drops duplicates, so a size of 50 means that all the ids differ.
    EXPECT_EQ(seen.size(), 50u);
    const auto before = std::int64_t(std::time(nullptr));
    const auto now = nowSeconds();
    EXPECT_GE(now, before);
    // The clock may move to the next second between the two calls, hence the allowance of one.
    EXPECT_LE(now, before + 1);
}

using RecordRowTest = StoreTest;

TEST_F(RecordRowTest, VideoRoundTripsThroughItsRowWithAndWithoutBookmark)
{
    Video withBookmark{"file:///m/a%20b.mp4", "/m/a b.mp4", "a b.mp4", 12.345678901234567, 3.25, 100, 200,
                       QByteArray("/m/a b.mp4")};
    Video without = video("youtube:dQw4w9WgXcQ");
    ASSERT_TRUE(db->insertVideo(withBookmark).ok());
    ASSERT_TRUE(db->insertVideo(without).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos WHERE bookmark IS NULL"), 1);
    // The comparison inside the query gives 1 if the bookmark is stored as raw bytes and 0 if it
    // became text.
    EXPECT_EQ(count("SELECT typeof(bookmark) = 'blob' FROM videos WHERE id = ?", {withBookmark.id}), 1);

    auto a = db->fetchVideo(withBookmark.id);
    ASSERT_TRUE(a.ok() && a->has_value());
    EXPECT_EQ((*a)->filePath, withBookmark.filePath);
    EXPECT_EQ((*a)->title, withBookmark.title);
    // Exact equality is intended: the number is stored as an 8-byte float, so no digit may be
    // lost.
    EXPECT_EQ((*a)->durationSeconds, withBookmark.durationSeconds);
    EXPECT_EQ((*a)->lastPositionSeconds, 3.25);
    EXPECT_EQ((*a)->createdAt, 100);
    EXPECT_EQ((*a)->openedAt, 200);
    EXPECT_EQ((*a)->bookmark, withBookmark.bookmark);
    auto b = db->fetchVideo(without.id);
    ASSERT_TRUE(b.ok() && b->has_value());
    EXPECT_FALSE((*b)->bookmark.has_value());
}

TEST_F(RecordRowTest, ARowThatDoesNotDecodeFailsTheWholeFetch)
{
    addVideo("good");
    // lastPositionSeconds is the one nullable required column of "videos".
    raw("INSERT INTO videos (id, filePath, title, durationSeconds, lastPositionSeconds, createdAt, openedAt)"
        " VALUES ('bad', '/b', 'b', 1, NULL, 1, 1)");
    auto all = db->fetchAllVideos();
    // One bad row fails the whole list, so a caller never gets a shortened list that looks
    // complete.
    ASSERT_FALSE(all.ok());
    EXPECT_EQ(all.error().kind, StoreError::Kind::Decoding);
    EXPECT_TRUE(all.error().message.contains("lastPositionSeconds")) << qPrintable(all.error().message);

    // The word cannot be converted to a number, so SQLite stores it as text and the type check has
    // to catch it.
    raw("UPDATE videos SET lastPositionSeconds = 0, durationSeconds = 'long' WHERE id = 'bad'");
    auto mistyped = db->fetchVideo("bad");
    ASSERT_FALSE(mistyped.ok());
    EXPECT_TRUE(mistyped.error().message.contains("durationSeconds"));
    ASSERT_TRUE(db->fetchVideo("good").ok());
}

TEST_F(RecordRowTest, MissingColumnsFailAndExtraColumnsAreIgnored)
{
    addVideo("v1");
    // The query leaves out openedAt, and the error has to name it.
    auto lacking = db->dbQueue().read([](Connection &c) {
        return fetchOne<Video>(c, "SELECT id, filePath, title, durationSeconds, lastPositionSeconds, createdAt FROM videos");
    });
    ASSERT_FALSE(lacking.ok());
    EXPECT_TRUE(lacking.error().message.contains("openedAt"));

    // Imitates a join that brings columns of another table along. Columns are found by name, so
    // the extra ones do no harm.
    auto joined = db->dbQueue().read([](Connection &c) {
        return fetchAll<Video>(c, "SELECT videos.*, 42 AS sortOrder, 'x' AS playlistId FROM videos");
    });
    ASSERT_TRUE(joined.ok()) << qPrintable(joined.error().message);
    ASSERT_EQ(joined->size(), 1u);
    EXPECT_EQ(joined->front().id, "v1");
}

TEST_F(RecordRowTest, NonFiniteNumbersAreRefusedInPlainColumnsAndNothingIsStored)
{
    // SQLite turns a NaN into NULL when it is bound, so the value has to be refused before it gets
    // that far.
    Video broken = video("nan");
    broken.durationSeconds = std::numeric_limits<double>::quiet_NaN();
    auto inserted = db->insertVideo(broken);
    ASSERT_FALSE(inserted.ok());
    EXPECT_EQ(inserted.error().kind, StoreError::Kind::InvalidValue);
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos"), 0);

    addVideo("v1");
    EXPECT_FALSE(db->updateDuration(std::numeric_limits<double>::infinity(), "v1").ok());
    EXPECT_FALSE(db->updateLastPosition(std::nan(""), "v1").ok());
    auto stored = db->fetchVideo("v1");
    ASSERT_TRUE(stored.ok() && stored->has_value());
    // The refused update left the old duration in place.
    EXPECT_EQ((*stored)->durationSeconds, 60);
}

TEST_F(RecordRowTest, UpdateNeedsTheRowAndSaveInsertsOrUpdates)
{
    const FormulaCorrection correction{"C1", std::nullopt, "x^2", "x^{2}", std::nullopt, 5};
    // The table is still empty, so updating finds no row and must say so instead of succeeding
    // without effect.
    auto missing = db->dbQueue().write([&](Connection &c) { return updateRecord(c, correction); });
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, StoreError::Kind::NotFound);

    ASSERT_TRUE(db->dbQueue().write([&](Connection &c) { return saveRecord(c, correction); }).ok());
    FormulaCorrection changed = correction;
    changed.userCorrected = "x^{3}";
    // An emptied optional has to overwrite the old value with NULL, not be skipped in the update.
    changed.aiOutput.reset();
    ASSERT_TRUE(db->dbQueue().write([&](Connection &c) { return saveRecord(c, changed); }).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM formula_corrections"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM formula_corrections WHERE userCorrected = 'x^{3}' AND aiOutput IS NULL"), 1);

    // Unlike saveRecord, a plain insert does not replace a row with the same id. It fails, and the
    // saved correction stays.
    auto duplicate = db->insertFormulaCorrection(correction);
    ASSERT_FALSE(duplicate.ok());
    EXPECT_EQ(duplicate.error().kind, StoreError::Kind::Sqlite);
    EXPECT_EQ(count("SELECT COUNT(*) FROM formula_corrections WHERE userCorrected = 'x^{3}'"), 1);
}

} // namespace
} // namespace quillora
