/*
 * Pins the wording of the prompts, both the fixed texts and the ones assembled from them. Fixed
 * texts are compared with fixture files, and the expected assembled prompts are built from those
 * same fixtures plus the parts that vary. The free function gets its subjects as arguments, while
 * VisionPrompts takes them from a SubjectManager and its examples from a FormulaCorrectionService
 * on the test store.
 */
#include "capture/formulacorrectionservice.h"
#include "capture/subjectmanager.h"
#include "capture/visionprompts.h"
#include "capture/visionprompttexts.h"
#include "store/storefixture.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

QString fixture(const char *name)
{
    return QString::fromUtf8(test::readFile(test::fixturePath(u"capture/"_s + QLatin1StringView(name))));
}

// The hints are written out here and not taken from the code under test, so a changed hint fails
// the comparisons.
const QString programmingHint = u"This is a programming tutorial. Look for code syntax, function definitions, variable "
                                u"names, algorithms, data structures."_s;
const QString physicsHint = u"This is a physics lecture. Look for equations with units, force diagrams, circuit "
                            u"symbols, wave notation."_s;

// The fixtures hold the texts as they were written down, so any edit to the code's
// copies shows here, down to a trailing space or a backslash.
TEST(VisionPromptTexts, MatchTheirFixturesByteForByte)
{
    struct Case {
        const char *file;
        QString text;
    };
    const Case cases[] = {
        {"vision_base.txt", visionBaseText()},
        {"annotation_opening.txt", annotationOpeningText()},
        {"annotation_closing.txt", annotationClosingText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString expected = fixture(c.file);
        // Without this check an empty fixture and an empty text would count as a match.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(c.text.toStdString(), expected.toStdString());
    }
    // The two parts are joined around inserted text, so the trailing space here and the blank line
    // that opens the closing part matter.
    EXPECT_TRUE(annotationOpeningText().endsWith(u"Primary subject: "_s));
    EXPECT_TRUE(annotationClosingText().startsWith(u"\n\nFIRST"_s));
    // The expected text holds a backslash followed by an n, two characters, and not a line break.
    EXPECT_TRUE(annotationClosingText().contains(u"```python\\nfor i in range(10):\\n    print(i)\\n```"_s));
}

TEST(AnnotationSystemPrompt, NamesThePrimarySubjectTheEnabledOnesInOrderAndItsHint)
{
    // Music is given before Math but Math is expected first, so the order does not follow the
    // set's construction. The primary subject is named although it is not among the enabled ones.
    const QString text =
        buildAnnotationSystemPrompt(Subject::programming, SubjectSet{Subject::music, Subject::math});
    EXPECT_EQ(text, fixture("annotation_opening.txt") + u"Code\n  • Enabled categories: Math, Music\n  • Hint for "
                                                        u"primary subject: "_s +
                        programmingHint + fixture("annotation_closing.txt"));
}

TEST(AnnotationSystemPrompt, WithNoSubjectEnabledTheCategoriesLineEndsAfterItsColon)
{
    // The space after the colon stays even when no category follows it.
    const QString text = buildAnnotationSystemPrompt(Subject::physics, SubjectSet());
    EXPECT_TRUE(text.contains(u"Physics\n  • Enabled categories: \n  • Hint for primary subject: "_s + physicsHint +
                              u"\n\nFIRST"_s));
}

class VisionSystemPromptTest : public test::StoreTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, because the service is built on its `db`.
        StoreTest::SetUp();
        corrections = std::make_unique<FormulaCorrectionService>(*db);
    }
    SubjectManager subjects{std::make_unique<QSettings>()};
    std::unique_ptr<FormulaCorrectionService> corrections;
};

TEST_F(VisionSystemPromptTest, ReadsThePrimarySubjectAndCorrectionsAfreshOnEveryCall)
{
    // One object is made before any change and used throughout, so a value it had kept from its
    // construction would show up below.
    const VisionPrompts prompts(subjects, *corrections);
    subjects.setActiveSubject(Subject::physics);
    // Disabling the active subject does not take its hint out of the prompt.
    subjects.setSubjectEnabled(Subject::physics, false);
    EXPECT_EQ(prompts.buildVisionSystemPrompt(),
              fixture("vision_base.txt") + u"\n\nSubject context: "_s + physicsHint + u"\n"_s);

    subjects.setActiveSubject(Subject::programming);
    corrections->recordCorrection(std::nullopt, u"$$x$$"_s, u"$$y$$"_s, std::nullopt);
    const QString text = prompts.buildVisionSystemPrompt();
    EXPECT_TRUE(text.startsWith(fixture("vision_base.txt") + u"\n\nSubject context: "_s + programmingHint +
                                u"\n\n\nHere are examples"_s))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(u"Example 1:\n  Your previous output (WRONG): $$x$$\n  Correct output: $$y$$\n\nApply "
                              u"these patterns to improve your output. Pay attention to how the user formats "
                              u"matrices, vectors, and equations.\n"_s));
    // Physics is missing from the list because it was disabled above.
    EXPECT_TRUE(prompts.buildAnnotationSystemPrompt().contains(
        u"Code\n  • Enabled categories: Math, Chemistry, Economics, Statistics, Code, Music, Linguistics\n"_s));
}

} // namespace
} // namespace quillora
