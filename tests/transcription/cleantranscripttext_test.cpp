#include "transcription/cleantranscripttext.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(CleanTranscriptTextTest, RemovesTokensTagsAndSpareWhiteSpace)
{
    struct Case {
        const char *input;
        const char *expected;
    };
    const Case cases[] = {
        {"<|startoftranscript|><|en|><|transcribe|><|0.00|> Hello there.<|2.40|>", "Hello there."},
        {"<|en|>", ""},
        {"[MUSIC]", ""},
        {"  [BLANK_AUDIO]  ", ""},
        {"one \t two\n\nthree   four", "one two three four"},
        // A token cut short before its closing bar goes up to the next '>'.
        {"left <|0.00> right", "left right"},
        // Nothing to close it: left as it is.
        {"a <|b c", "a <|b c"},
        {"keep [] empty brackets", "keep [] empty brackets"},
        {"[Applause] thanks [laughs] all", "thanks all"},
        // The shortest token match, so text between two tokens stays.
        {"<|a|>kept<|b|>", "kept"},
        {"no\u00A0break\u3000space", "no break space"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cleanTranscriptText(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
    }
}

} // namespace
} // namespace quillora
