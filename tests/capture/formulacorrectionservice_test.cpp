#include "capture/formulacorrectionservice.h"
#include "store/storefixture.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

class FormulaCorrectionTest : public test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        service = std::make_unique<FormulaCorrectionService>(*db);
    }
    std::vector<FormulaCorrection> stored() { return db->fetchRecentFormulaCorrections(100).valueOr({}); }
    void plant(const FormulaCorrection &correction) { ASSERT_TRUE(db->insertFormulaCorrection(correction).ok()); }

    std::unique_ptr<FormulaCorrectionService> service;
};

TEST_F(FormulaCorrectionTest, RecordsOnlyARealEditAsTyped)
{
    struct Case {
        const char *name;
        std::optional<QString> aiOutput;
        QString userCorrected;
        bool stores;
    };
    const Case cases[] = {
        {"equal to the model's output", u"$$x^2$$"_s, u"$$x^2$$"_s, false},
        {"spaces and tabs alone", u"$$x$$"_s, u" \t "_s, false},
        {"empty", u"$$x$$"_s, u""_s, false},
        {"only a line break", u"$$x$$"_s, u"\n"_s, true},
        {"spaces around the formula stay", u"$$x$$"_s, u"  $$y$$ "_s, true},
        {"no annotation to correct", std::nullopt, u"$$z$$"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        raw("DELETE FROM formula_corrections");
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        service->recordCorrection(u"x"_s, c.aiOutput, c.userCorrected, u"video-1"_s);
        const std::vector<FormulaCorrection> rows = stored();
        ASSERT_EQ(rows.size(), c.stores ? 1u : 0u);
        if (!c.stores)
            continue;
        const FormulaCorrection &row = rows.front();
        EXPECT_EQ(row.userCorrected, c.userCorrected);
        EXPECT_EQ(row.aiOutput, c.aiOutput);
        EXPECT_EQ(row.ocrText, u"x"_s);
        EXPECT_EQ(row.videoId, u"video-1"_s);
        EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s)
                        .match(row.id)
                        .hasMatch())
            << row.id.toStdString();
        EXPECT_GE(row.createdAt, before);
        EXPECT_LE(row.createdAt, QDateTime::currentSecsSinceEpoch());
    }
}

TEST_F(FormulaCorrectionTest, FewShotBlockHoldsTheFiveNewestNumberedFromTheNewest)
{
    for (int i = 1; i <= 7; ++i)
        plant({u"id-%1"_s.arg(i), u"ocr %1"_s.arg(i), u"ai %1"_s.arg(i), u"fix %1"_s.arg(i), std::nullopt, 1000 + i});
    QString expected = u"\n\nHere are examples of corrections the user has made to previous outputs. Learn from "
                       u"these to improve accuracy:\n\n"_s;
    for (int k = 1; k <= 5; ++k) {
        const int i = 8 - k;
        expected += u"Example %1:\n  OCR input: ocr %2\n  Your previous output (WRONG): ai %2\n  Correct output: "
                    u"fix %2\n\n"_s.arg(k)
                        .arg(i);
    }
    expected += u"Apply these patterns to improve your output. Pay attention to how the user formats matrices, "
                u"vectors, and equations.\n"_s;
    EXPECT_EQ(service->buildFewShotPrompt(5), expected);
}

TEST_F(FormulaCorrectionTest, AbsentTextsLeaveTheirLinesOutWhileEmptyOnesKeepThem)
{
    plant({u"a"_s, std::nullopt, std::nullopt, u"$$a$$"_s, std::nullopt, 2});
    plant({u"b"_s, u""_s, std::nullopt, u"%1 \\frac{1}{2}"_s, std::nullopt, 1});
    const QString block = service->buildFewShotPrompt(5);
    EXPECT_TRUE(block.contains(u"Example 1:\n  Correct output: $$a$$\n\n"_s)) << block.toStdString();
    EXPECT_TRUE(block.contains(u"Example 2:\n  OCR input: \n  Correct output: %1 \\frac{1}{2}\n\n"_s))
        << block.toStdString();
}

TEST_F(FormulaCorrectionTest, NoRowsOrAFailedReadGiveTheEmptyBlock)
{
    EXPECT_EQ(service->buildFewShotPrompt(5), QString());
    plant({u"a"_s, std::nullopt, std::nullopt, u"$$a$$"_s, std::nullopt, 2});
    raw("DROP TABLE formula_corrections");
    EXPECT_EQ(service->buildFewShotPrompt(5), QString());
    // A write that fails is dropped without a word.
    service->recordCorrection(std::nullopt, std::nullopt, u"$$b$$"_s, std::nullopt);
}

} // namespace
} // namespace quillora
