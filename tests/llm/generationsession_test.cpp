/*
 * Runs text generation on a tiny model and checks when answers must repeat, where they end and how
 * they are cancelled. SetUp loads the model and encodes one chat prompt, which the tests feed to
 * generate as tokens, while respond builds its prompt from plain text. Answers are compared
 * between separate sessions, so no session state carries over from one run to the next.
 */
#include "tinymodel.h"

#include <llm/generationsession.h>
#include <llm/localmodel.h>

#include <support/temphome.h>

#include <gtest/gtest.h>

namespace quillora {
namespace {

class GenerationSessionTest : public test::TempHomeTest {
protected:
    // SetUp: a tiny Llama model, loaded with two worker threads.
    void SetUp() override
    {
        const std::string folder = home.path().toStdString() + "/model";
        test::writeTinyModel(folder, {});
        auto loaded = LocalModel::load(folder, {}, 2);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        model = *loaded;
        // The same system text and question are used with respond below, so both routes must start
        // from the same tokens.
        const ChatPrompt chat = model->chatPrompt(std::string("Be brief."), "hello world");
        prompt = model->tokenizer().encode(chat.text, chat.messageSpans);
    }

    // Generates from the shared prompt in a new session. A failure is recorded without ending the
    // test, and an empty list is returned.
    std::vector<int> run(float temperature, uint64_t seed, int maxNewTokens = 40)
    {
        GenerationSettings settings;
        settings.sampling.temperature = temperature;
        settings.seed = seed;
        settings.maxNewTokens = maxNewTokens;
        settings.prefillStep = 8;
        GenerationSession session(model, std::string("Be brief."), settings);
        auto tokens = session.generate(prompt);
        EXPECT_TRUE(tokens.ok());
        return tokens.ok() ? *tokens : std::vector<int>{};
    }

    std::shared_ptr<LocalModel> model;
    std::vector<int> prompt;
};

TEST_F(GenerationSessionTest, greedyRepeatsAndSamplingRepeatsPerSeed)
{
    const auto greedy = run(0.0f, 1);
    EXPECT_FALSE(greedy.empty());
    // At temperature 0 the seed must not matter, so seeds 1 and 2 give one answer.
    EXPECT_EQ(run(0.0f, 2), greedy);
    const auto sampled = run(0.6f, 7);
    EXPECT_EQ(run(0.6f, 7), sampled);
    EXPECT_NE(run(0.6f, 8), sampled);
    // The stop token that ends an answer must not be among the returned tokens.
    for (int id : sampled)
        EXPECT_FALSE(model->isStopToken(id));
}

TEST_F(GenerationSessionTest, theTokenLimitCutsTheSameAnswerShort)
{
    const auto full = run(0.6f, 3, 40);
    // Guards the begin() + 3 below, which needs at least three tokens.
    ASSERT_GE(full.size(), 3u);
    const auto cut = run(0.6f, 3, 3);
    EXPECT_EQ(cut, std::vector<int>(full.begin(), full.begin() + 3));
}

TEST_F(GenerationSessionTest, respondAnswersWithTheDecodedTokensOfTheChatPrompt)
{
    GenerationSettings settings;
    settings.seed = 11;
    GenerationSession session(model, std::string("Be brief."), settings);
    auto answer = session.respond("hello world");
    ASSERT_TRUE(answer.ok()) << answer.error().message;

    // A second session with the same seed repeats the draws of the first, so its decoded tokens
    // can be compared with the text.
    GenerationSession again(model, std::string("Be brief."), settings);
    auto tokens = again.generate(prompt);
    ASSERT_TRUE(tokens.ok());
    EXPECT_EQ(*answer, model->tokenizer().decode(*tokens));
}

TEST_F(GenerationSessionTest, cancellingStopsWithItsOwnError)
{
    GenerationSession session(model, std::nullopt, {});
    int asked = 0;
    // The callback returns false twice and true from the third call on, so the cancel arrives
    // after generation has been asked to continue.
    auto answer = session.respond("hello", [&] { return ++asked > 2; });
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().kind, LlmError::Kind::Cancelled);
}

} // namespace
} // namespace quillora
