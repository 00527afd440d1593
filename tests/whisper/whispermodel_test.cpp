/*
 * Runs a small random-weight model through loading, encoding, decoding and whole transcriptions.
 * Since such weights give no meaningful text, the tests compare ways of reaching the same numbers:
 * cached against recomputed, together against alone, short against full context, and the session
 * against a numpy reference. Most tests share one loaded model and thread pool and open their own
 * sessions, because a session's decoder keeps caches between calls. Encoding a window also
 * supplies the decoder's cross-attention, so it comes before decoding. The load tests at the end
 * write their own folders, since they damage them.
 */
#include "referenceoracle.h"
#include "tinywhispermodel.h"
#include "tokenids.h"

#include <whisper/whispermodel.h>
#include <whisper/whispersession.h>

#include <ml/threadpool.h>

#include <support/temphome.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>

namespace quillora::test {
namespace {

using namespace whisper;

// The values lie bin after bin, 3000 frames to a bin, so bin 2 starts at index 6000 and 80 bins
// take 240000 floats. Equal seeds give equal windows within a run, which lets a test repeat its
// input.
std::vector<float> randomMelWindow(int mels, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.5f, 1.5f);
    std::vector<float> mel(size_t(mels) * 3000);
    for (float &v : mel)
        v = uniform(random);
    return mel;
}

// Speech-like test audio: bursts of harmonics at syllable rate over faint noise.
std::vector<float> speechLikeAudio(double seconds)
{
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.f, 0.01f);
    std::vector<float> samples(size_t(seconds * 16000));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 16000.0;
        // The envelope goes from 0 to 1 and back four times a second.
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 4.0 * t);
        const double pitch = 140.0 + 30.0 * std::sin(2 * M_PI * 0.5 * t);
        double v = 0;
        // Harmonic h has amplitude 1/h, so the five add up to at most about 2.28. Scaled by 0.2
        // that stays below 0.46, well inside the range of -1 to 1 even with the noise.
        for (int h = 1; h <= 5; ++h)
            v += std::sin(2 * M_PI * pitch * h * t) / h;
        samples[i] = float(0.2 * envelope * v) + noise(random);
    }
    return samples;
}

// Writes and loads the checkpoint once for the whole suite, as that is the costly part. The model
// is held as const and shared, while anything that changes during decoding lives in the session
// each test creates.
class WhisperModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder must exist first, because folder() reads its path from s_folder.
        s_folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(writeTinyWhisperModel(folder()));
        auto model = WhisperModel::loadFolder(folder(), MatrixPrecision::Stored);
        ASSERT_TRUE(model.ok()) << model.error().message;
        s_model = model.value();
        s_pool = std::make_unique<ml::ThreadPool>(4);
    }
    static void TearDownTestSuite()
    {
        // The folder goes last: destroying a QTemporaryDir deletes its files, and by then the
        // model loaded from them has been released.
        s_model.reset();
        s_pool.reset();
        s_folder.reset();
    }
    // The checkpoint has a subfolder of its own, which leaves the temporary directory itself free
    // for the float files exchanged with the reference. Valid just while s_folder is set.
    static std::string folder() { return s_folder->path().toStdString() + "/tiny"; }

    // The session works with the shared pool by reference, so it must not outlive the suite's
    // teardown.
    WhisperSession newSession() { return WhisperSession(s_model, *s_pool); }

    static std::unique_ptr<QTemporaryDir> s_folder;
    static std::shared_ptr<const WhisperModel> s_model;
    static std::unique_ptr<ml::ThreadPool> s_pool;
};

std::unique_ptr<QTemporaryDir> WhisperModelTest::s_folder;
std::shared_ptr<const WhisperModel> WhisperModelTest::s_model;
std::unique_ptr<ml::ThreadPool> WhisperModelTest::s_pool;

TEST_F(WhisperModelTest, CachedDecodingEqualsFullRecomputation)
{
    WhisperSession session = newSession();
    const auto mel = randomMelWindow(80, 1);
    // Besides returning the encoder output, this hands it to the session's decoder, so forward()
    // can be called without a separate setEncoderOutput().
    session.encodeWindow(mel.data(), 3000, 0);
    const std::vector<int> tokens = {kSot, kEnglish, kTranscribe, kTs, tinyWordToken(1), tinyWordToken(2),
                                     tinyWordToken(3), kTs + 40, kTs + 40, tinyWordToken(4), tinyWordToken(5)};
    const size_t vocab = 51865, prompt = 3;

    // GIVEN logits decoded step by step through the caches
    Decoder &decoder = session.decoder();
    decoder.reset();
    std::vector<std::vector<float>> stepwise;
    // forward() gives logits for the requested rows alone, packed one after another with 51865
    // values each. Asking for all three prompt rows lets them be compared as well.
    const size_t promptRows[] = {0, 1, 2};
    const auto &first = decoder.forward(std::span(tokens).first(prompt), promptRows);
    for (size_t r = 0; r < prompt; ++r)
        stepwise.emplace_back(first.begin() + long(r * vocab), first.begin() + long((r + 1) * vocab));
    const size_t zero = 0;
    // A row index counts within the tokens of this call and not within the sequence, so a
    // single-token step asks for row 0. The 3 prompt rows and 8 steps make up the 11 rows compared
    // below.
    for (size_t i = prompt; i < tokens.size(); ++i) {
        const auto &step = decoder.forward(std::span(tokens).subspan(i, 1), std::span(&zero, 1));
        stepwise.emplace_back(step.begin(), step.end());
    }

    // WHEN the whole sequence is recomputed in one pass
    decoder.reset();
    std::vector<size_t> all(tokens.size());
    std::iota(all.begin(), all.end(), 0);
    // Kept as a copy, because it is compared again after another forward() call on the same
    // decoder.
    const std::vector<float> full = decoder.forward(tokens, all);

    // THEN every position's logits agree
    for (size_t r = 0; r < tokens.size(); ++r)
        for (size_t v = 0; v < vocab; v += 7)
            ASSERT_NEAR(stepwise[r][v], full[r * vocab + v], 2e-3) << "row " << r << " token " << v;

    // AND a different later token leaves every earlier row unchanged
    std::vector<int> changed = tokens;
    // Attention looks backwards, so changing token 10 may affect row 10 but not rows 0 to 9. A
    // leak from later positions would show up here even if the comparison above passed.
    changed.back() = tinyWordToken(99);
    decoder.reset();
    const std::vector<float> other = decoder.forward(changed, all);
    for (size_t r = 0; r + 1 < tokens.size(); ++r)
        for (size_t v = 0; v < vocab; v += 7)
            ASSERT_NEAR(other[r * vocab + v], full[r * vocab + v], 1e-4) << "row " << r;
    // Guards against a decoder that ignores its input: without a visible change in the last row,
    // the equality of the earlier rows would prove nothing.
    bool lastDiffers = false;
    for (size_t v = 0; v < vocab; ++v)
        lastDiffers |= std::abs(other[(tokens.size() - 1) * vocab + v] - full[(tokens.size() - 1) * vocab + v]) > 1e-3;
    EXPECT_TRUE(lastDiffers);
}

TEST_F(WhisperModelTest, CachedDecodingPastTheCacheBlocksEqualsFullRecomputation)
{
    // The self-attention cache grows in blocks of rows: steps and prompts that
    // cross one or several block edges must see every earlier row.
    WhisperSession session = newSession();
    const auto mel = randomMelWindow(80, 4);
    session.encodeWindow(mel.data(), 3000, 0);
    Decoder &decoder = session.decoder();
    const size_t vocab = 51865;
    struct Case {
        size_t prompt, total;
    };
    // The first case makes 67 single steps after a short prompt, the second 80 steps after a
    // longer one, and the third stores 130 rows at once before 5 steps. Growth is thus met both
    // row by row and in one large jump.
    for (const Case c : {Case{3, 70}, Case{60, 140}, Case{130, 135}}) {
        SCOPED_TRACE(std::to_string(c.prompt) + " prompt tokens, " + std::to_string(c.total) + " in all");
        std::vector<int> tokens = {kSot, kEnglish, kTranscribe};
        // The fillers cycle through words 1 to 50: index 3 gives word 4, index 49 gives word 50
        // and index 50 starts again at word 1.
        while (tokens.size() < c.total)
            tokens.push_back(tinyWordToken(int(tokens.size() % 50) + 1));

        decoder.reset();
        // The prompt's last row is enough here, as it is the first one that predicts a token
        // beyond the prompt.
        const size_t lastPromptRow = c.prompt - 1, zero = 0;
        std::vector<std::vector<float>> stepwise;
        const auto &first = decoder.forward(std::span(tokens).first(c.prompt), std::span(&lastPromptRow, 1));
        stepwise.emplace_back(first.begin(), first.end());
        for (size_t i = c.prompt; i < c.total; ++i) {
            const auto &step = decoder.forward(std::span(tokens).subspan(i, 1), std::span(&zero, 1));
            stepwise.emplace_back(step.begin(), step.end());
        }

        decoder.reset();
        // One row for the prompt's end and one per step. With 3 prompt tokens of 70 these are the
        // 68 rows 2 to 69, in the same order as stepwise, so both sides share the index r.
        std::vector<size_t> rows(c.total - c.prompt + 1);
        std::iota(rows.begin(), rows.end(), c.prompt - 1);
        const std::vector<float> full = decoder.forward(tokens, rows);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t v = 0; v < vocab; v += 13)
                ASSERT_NEAR(stepwise[r][v], full[r * vocab + v], 2e-3) << "row " << rows[r] << " token " << v;
    }
}

TEST_F(WhisperModelTest, CrossAttentionReuseEqualsRecomputingIt)
{
    WhisperSession session = newSession();
    const auto melA = randomMelWindow(80, 2), melB = randomMelWindow(80, 3);
    const std::vector<int> tokens = {kSot, kEnglish, kTranscribe, kTs, tinyWordToken(7), tinyWordToken(8)};
    const size_t last = tokens.size() - 1;
    Decoder &decoder = session.decoder();

    // Held by value, since it is passed to setEncoderOutput() after the decoder has already run.
    const auto encodedA = session.encodeWindow(melA.data(), 3000, 0);
    // Reused: the projections made once serve a prompt pass and then single steps.
    const size_t zero = 0, promptLast = 3;
    // These two results are dropped; the calls fill the caches so that the third call, for token
    // 5, has to reuse the cross-attention projections.
    decoder.forward(std::span(tokens).first(4), std::span(&promptLast, 1));
    decoder.forward(std::span(tokens).subspan(4, 1), std::span(&zero, 1));
    const std::vector<float> reused = decoder.forward(std::span(tokens).subspan(5, 1), std::span(&zero, 1));

    // Recomputed: the keys and values projected afresh from the same encoder output.
    decoder.setEncoderOutput(encodedA.data(), 1500);
    // All six tokens go in again with no reset() in between, so the comparison also relies on
    // setEncoderOutput() starting the sequence anew. Had the earlier six rows stayed, these tokens
    // would sit at positions 6 to 11.
    const std::vector<float> recomputed = decoder.forward(tokens, std::span(&last, 1));
    ASSERT_EQ(reused.size(), recomputed.size());
    for (size_t v = 0; v < reused.size(); ++v)
        ASSERT_NEAR(reused[v], recomputed[v], 2e-3) << v;

    // Another window's audio changes the logits, so the cross-attention is really read.
    session.encodeWindow(melB.data(), 3000, 0);
    const std::vector<float> otherWindow = decoder.forward(tokens, std::span(&last, 1));
    double difference = 0;
    for (size_t v = 0; v < reused.size(); ++v)
        difference = std::max(difference, double(std::abs(otherWindow[v] - reused[v])));
    // The bound is five times the 2e-3 allowed above, so rounding between the two ways of
    // computing cannot account for the difference.
    EXPECT_GT(difference, 1e-2);
}

TEST_F(WhisperModelTest, SequencesDecodedTogetherEachGetTheirOwnLogits)
{
    // GIVEN two windows' encoder outputs, decoded alone through one-sequence decoders
    WhisperSession session = newSession();
    const std::vector<int> promptA = {kSot, kEnglish, kTranscribe, kTs};
    const std::vector<int> promptB = {kSot, kEnglish, kTranscribe, kTs, tinyWordToken(2), tinyWordToken(3)};
    const size_t vocab = 51865;
    std::vector<std::vector<float>> encoded;
    for (unsigned seed : {11u, 12u}) {
        const auto mel = randomMelWindow(80, seed);
        // Limiting the window to 500 mel frames gives half as many encoder positions, 250, and
        // keeps the decoding short.
        encoded.push_back(session.encodeWindow(mel.data(), 3000, 0, 500));
    }
    // 32 is the default width of the tiny model: 250 positions times 32 values make 8000 floats,
    // and dividing gives the 250 back. A changed default width would have to be changed here too.
    const size_t sources = encoded[0].size() / 32;
    // Decodes one window with a decoder of its own and returns two rows of logits end to end:
    // first the prompt's last row, then the row of the single token that follows. The second half
    // therefore starts at index vocab.
    const auto alone = [&](size_t window, const std::vector<int> &prompt, int next) {
        Decoder decoder(*s_model, *s_pool);
        decoder.setEncoderOutput(encoded[window].data(), sources);
        const size_t last = prompt.size() - 1, row = 0;
        std::vector<float> logits = decoder.forward(prompt, std::span(&last, 1));
        const std::vector<float> step = decoder.forward(std::span(&next, 1), std::span(&row, 1));
        logits.insert(logits.end(), step.begin(), step.end());
        return logits;
    };
    const std::vector<float> expectedA = alone(0, promptA, tinyWordToken(7));
    const std::vector<float> expectedB = alone(1, promptB, tinyWordToken(8));

    // WHEN the same prompts and then one token each go through a two-sequence decoder together
    Decoder together(*s_model, *s_pool, 2);
    together.setEncoderOutput(encoded[0].data(), sources, 0);
    together.setEncoderOutput(encoded[1].data(), sources, 1);
    const size_t lastA = promptA.size() - 1, lastB = promptB.size() - 1, row = 0;
    // Each entry names the sequence, its tokens and the rows wanted. The prompts have 4 and 6
    // tokens, so one pass has to handle groups of unequal length. The entries refer to the vectors
    // and indices above, which must stay alive during the call.
    const Decoder::Rows prompts[] = {{0, promptA, std::span(&lastA, 1)}, {1, promptB, std::span(&lastB, 1)}};
    const std::vector<float> promptLogits = together.forward(prompts);
    const int nextA = tinyWordToken(7), nextB = tinyWordToken(8);
    // Sequence 1 deliberately comes first, so that taking the position in the list for the
    // sequence number would swap the results.
    const Decoder::Rows steps[] = {{1, std::span(&nextB, 1), std::span(&row, 1)},
                                   {0, std::span(&nextA, 1), std::span(&row, 1)}};
    const std::vector<float> stepLogits = together.forward(steps);

    // THEN each sequence's logits are its own, whatever order the groups come in
    EXPECT_EQ(together.length(0), promptA.size() + 1);
    EXPECT_EQ(together.length(1), promptB.size() + 1);
    for (size_t v = 0; v < vocab; ++v) {
        // Logits come back in the order of the groups passed in. The prompts went in as A then B,
        // the steps as B then A, which is why the expected vectors change places in the last two
        // checks.
        ASSERT_NEAR(promptLogits[v], expectedA[v], 2e-3) << v;
        ASSERT_NEAR(promptLogits[vocab + v], expectedB[v], 2e-3) << v;
        ASSERT_NEAR(stepLogits[v], expectedB[vocab + v], 2e-3) << v;
        ASSERT_NEAR(stepLogits[vocab + v], expectedA[vocab + v], 2e-3) << v;
    }
}

TEST_F(WhisperModelTest, WindowsTranscribedTogetherReadAsEachAlone)
{
    DecodingOptions options;
    options.language = "en";
    options.withoutTimestamps = true;
    options.shortWindowContext = true;
    options.sampleLength = 12;
    options.temperatureFallbackCount = 1;
    // Random weights give an arbitrary no-speech probability. Clearing the threshold keeps that
    // check from deciding whether a window has text.
    options.noSpeechThreshold.reset();
    const auto audio = speechLikeAudio(14.0);
    // Windows of 5, 3 and 6 seconds at 16000 samples a second, 224000 samples in all. Their
    // unequal lengths mean the windows need different context sizes when run together.
    const std::vector<std::span<const float>> windows = {std::span(audio).subspan(0, 80000),
                                                         std::span(audio).subspan(80000, 48000),
                                                         std::span(audio).subspan(128000, 96000)};
    WhisperSession session = newSession();
    const auto together = session.transcribeWindows(windows, options);
    ASSERT_TRUE(together.ok()) << together.error().message;
    ASSERT_EQ(together->size(), windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i);
        // A new session for each window rules out anything carried over from the batch or from the
        // window before.
        const auto alone = newSession().transcribe(windows[i], options);
        ASSERT_TRUE(alone.ok());
        // Fatal, because the loop below uses the same index for both lists.
        ASSERT_EQ((*together)[i].segments.size(), alone->segments.size());
        for (size_t k = 0; k < alone->segments.size(); ++k)
            EXPECT_EQ((*together)[i].segments[k].text, alone->segments[k].text);
        EXPECT_EQ((*together)[i].language, "en");
    }
    // Not-a-number samples in any window are refused.
    std::vector<float> broken(16000, 0.f);
    // One bad sample in the second window is enough to refuse the whole call, although the first
    // window is valid.
    broken[3] = std::nanf("");
    const std::vector<std::span<const float>> withBroken = {windows[0], broken};
    EXPECT_FALSE(session.transcribeWindows(withBroken, options).ok());
}

TEST_F(WhisperModelTest, AWindowUnsureOfItsTokensIsNoSpeechWhenAsked)
{
    DecodingOptions options;
    options.language = "en";
    options.withoutTimestamps = true;
    options.sampleLength = 8;
    // With no fallback attempts, the first decoding is the one judged against the thresholds.
    options.temperatureFallbackCount = 0;
    options.noSpeechThreshold.reset();
    const auto audio = speechLikeAudio(5.0);
    // Thresholds no decoding can pass: a log-probability above 1, a compression ratio under 0.
    const struct {
        const char *name;
        std::optional<float> logProbThreshold;
        std::optional<float> compressionRatioThreshold;
        bool unsureWindowIsSilent;
        bool segments;
    } cases[] = {
        {"unsure_kept_as_text_by_default", 1.0f, std::nullopt, false, true},
        {"unsure_is_no_speech_when_asked", 1.0f, std::nullopt, true, false},
        {"repetitive_but_sure_keeps_its_text", std::nullopt, 0.0f, true, true},
    };
    // The first two cases differ in unsureWindowIsSilent alone, which shows that the option
    // decides whether the text is kept. The third fails the compression check with the option on
    // and keeps its text, so the option answers to low log-probability and not to repetition.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same options object serves each case, so each field that varies must be set again on
        // every pass, including back to nullopt.
        options.logProbThreshold = c.logProbThreshold;
        options.firstTokenLogProbThreshold = c.logProbThreshold;
        options.compressionRatioThreshold = c.compressionRatioThreshold;
        options.unsureWindowIsSilent = c.unsureWindowIsSilent;
        const auto alone = newSession().transcribe(audio, options);
        ASSERT_TRUE(alone.ok());
        EXPECT_EQ(!alone->segments.empty(), c.segments);
        // A batch of one must follow the same rule as transcribe(), which is a separate entry
        // point.
        const std::vector<std::span<const float>> one = {audio};
        const auto together = newSession().transcribeWindows(one, options);
        ASSERT_TRUE(together.ok());
        EXPECT_EQ(!together->front().segments.empty(), c.segments);
    }
}

TEST_F(WhisperModelTest, ForwardPassMatchesTheNumpyReference)
{
    if (!referenceOracleAvailable())
        GTEST_SKIP() << "python3 with numpy is not installed";
    WhisperSession session = newSession();
    const auto mel = randomMelWindow(80, 4);
    const std::vector<int> tokens = {kSot, kEnglish, kTranscribe, kTs, tinyWordToken(11), 50257};
    const std::string dir = s_folder->path().toStdString();
    writeFloats(dir + "/mel.f32", mel);
    std::string list;
    for (int t : tokens)
        list += (list.empty() ? "" : ",") + std::to_string(t);
    // The reference reads the same checkpoint folder, the mel values and a comma-separated token
    // list, and writes its encoder output and logits as float files. A failed run stops the test
    // before stale or absent files are read.
    ASSERT_TRUE(runReferenceOracle({"forward", folder(), dir + "/mel.f32", list, dir + "/enc.f32", dir + "/logits.f32"}));
    const auto expectedEncoder = readFloats(dir + "/enc.f32");
    const auto expectedLogits = readFloats(dir + "/logits.f32");

    const auto encoded = session.encodeWindow(mel.data(), 3000, 0);
    // The sizes are compared first and fatally, as the loop indexes both vectors by the same i.
    ASSERT_EQ(encoded.size(), expectedEncoder.size());
    for (size_t i = 0; i < encoded.size(); ++i)
        ASSERT_NEAR(encoded[i], expectedEncoder[i], 1e-3) << i;

    std::vector<size_t> rows(tokens.size());
    std::iota(rows.begin(), rows.end(), 0);
    // Clears the decoded positions so the tokens start at position 0; the encoder output from
    // encodeWindow() stays in use.
    session.decoder().reset();
    // Rows for all six tokens are requested, to match the reference's logits value for value.
    const auto logits = session.decoder().forward(tokens, rows);
    ASSERT_EQ(logits.size(), expectedLogits.size());
    for (size_t i = 0; i < logits.size(); ++i)
        ASSERT_NEAR(logits[i], expectedLogits[i], 5e-3) << i;
}

TEST_F(WhisperModelTest, AShortContextMatchesTheNumpyReferenceOverItsOwnFrames)
{
    if (!referenceOracleAvailable())
        GTEST_SKIP() << "python3 with numpy is not installed";
    // GIVEN a 5-second window: 500 mel frames, so 250 encoder positions
    constexpr size_t kFrames = 500, kPositions = 250, kD = 32;
    WhisperSession session = newSession();
    const auto window = randomMelWindow(80, 5);
    std::vector<float> shortMel;
    // Copies the first 500 of each bin's 3000 frames, so the reference gets a packed 80 by 500
    // array of 40000 floats. Cutting off the front of the buffer instead would have taken whole
    // bins.
    for (size_t bin = 0; bin < 80; ++bin)
        shortMel.insert(shortMel.end(), window.begin() + long(bin * 3000), window.begin() + long(bin * 3000 + kFrames));
    const std::vector<int> tokens = {kSot, kEnglish, kTranscribe, kTs, tinyWordToken(4), 50257};
    const std::string dir = s_folder->path().toStdString();
    writeFloats(dir + "/short-mel.f32", shortMel);
    std::string list;
    for (int t : tokens)
        list += (list.empty() ? "" : ",") + std::to_string(t);
    ASSERT_TRUE(runReferenceOracle(
        {"forward", folder(), dir + "/short-mel.f32", list, dir + "/short-enc.f32", dir + "/short-logits.f32"}));

    // WHEN the session encodes only those frames of the full window's mel
    const auto encoded = session.encodeWindow(window.data(), 3000, 0, kFrames);

    // THEN encoder and decoder (whose cross-attention reads the 250 sources) match the
    // reference as closely as the full window does
    const auto expectedEncoder = readFloats(dir + "/short-enc.f32");
    // 250 positions of 32 values are 8000 floats. Checking both sides against the constant rules
    // out that they agree on a wrong length, such as the full window's 48000.
    ASSERT_EQ(encoded.size(), kPositions * kD);
    ASSERT_EQ(expectedEncoder.size(), kPositions * kD);
    for (size_t i = 0; i < encoded.size(); ++i)
        ASSERT_NEAR(encoded[i], expectedEncoder[i], 1e-3) << i;
    std::vector<size_t> rows(tokens.size());
    std::iota(rows.begin(), rows.end(), 0);
    session.decoder().reset();
    const auto logits = session.decoder().forward(tokens, rows);
    const auto expectedLogits = readFloats(dir + "/short-logits.f32");
    ASSERT_EQ(logits.size(), expectedLogits.size());
    for (size_t i = 0; i < logits.size(); ++i)
        ASSERT_NEAR(logits[i], expectedLogits[i], 5e-3) << i;
}

TEST_F(WhisperModelTest, AShortContextEncodesTheAudiosPositionsAsTheFullWindowDoes)
{
    // GIVEN 5 s of speech-like audio, whose mel runs on into 30 s of silence
    constexpr size_t kD = 32, kPositions = 250;
    const std::vector<float> samples = speechLikeAudio(5.0);
    // The number of frames stored per bin. It is passed as the stride, because the mel runs on
    // beyond the audio and its bins are not 500 or 3000 frames apart by assumption.
    const size_t stride = MelFrontEnd::frameCount(samples.size());
    const std::vector<float> mel = s_model->melFrontEnd().compute(samples, *s_pool);
    // The largest difference over the audio's positions but the last, whose second
    // convolution reads a frame past the cut (zero in the short context, silence in the
    // full one).
    const auto largestDifference = [&](WhisperSession &session) {
        // Both results are copies, since the second call encodes with the same session.
        const std::vector<float> full = session.encodeWindow(mel.data(), stride, 0);
        const std::vector<float> cut = session.encodeWindow(mel.data(), stride, 0, 500);
        // The lambda returns a value, so the fatal ASSERT form, which needs a void function,
        // cannot be used here.
        EXPECT_EQ(cut.size(), kPositions * kD);
        double largest = 0;
        // Both outputs start at the first position with 32 values each, so equal indices mean
        // equal positions. The loop covers 249 positions, or 7968 values.
        for (size_t i = 0; i < (kPositions - 1) * kD; ++i)
            largest = std::max(largest, double(std::abs(cut[i] - full[i])));
        return largest;
    };

    // WHEN attention cannot carry one position's values to another, THEN the short
    // context gives the full window's values (to float rounding, as products over
    // 250 rows and over 1500 are blocked differently): frames and positions line up.
    QTemporaryDir mutedFolder;
    // A second checkpoint in its own folder, so the shared one keeps its working attention for the
    // other half of the test.
    TinyWhisperSpec muted;
    muted.encoderAttentionMuted = true;
    ASSERT_TRUE(writeTinyWhisperModel(mutedFolder.path().toStdString(), muted));
    auto mutedModel = WhisperModel::loadFolder(mutedFolder.path().toStdString(), MatrixPrecision::Stored);
    ASSERT_TRUE(mutedModel.ok()) << mutedModel.error().message;
    WhisperSession mutedSession(mutedModel.value(), *s_pool);
    EXPECT_LT(largestDifference(mutedSession), 1e-4);

    // WHEN attention is at work, the 1250 positions of silence take part in the full
    // window's and the values differ: the short context is not the padded one.
    WhisperSession session = newSession();
    // This lower bound is a hundred times the upper bound used with muted attention, so the two
    // outcomes cannot be confused.
    EXPECT_GT(largestDifference(session), 1e-2);
}

TEST_F(WhisperModelTest, HalfPrecisionLoadHalvesTheMatricesAndKeepsTheOutputClose)
{
    auto half = WhisperModel::loadFolder(folder(), MatrixPrecision::Half);
    ASSERT_TRUE(half.ok()) << half.error().message;
    EXPECT_EQ(half.value()->tokenEmbedding.dtype(), ml::DType::F16);
    // F16 takes half the bytes of the stored F32 values. The limit of 60 percent leaves room for
    // tensors that are not halved. Multiplying before dividing keeps the integer arithmetic from
    // losing more than a fraction of a byte.
    EXPECT_LT(half.value()->weightBytes(), s_model->weightBytes() * 6 / 10);
    const auto mel = randomMelWindow(80, 5);
    WhisperSession exact = newSession();
    WhisperSession approximate(half.value(), *s_pool);
    const auto a = exact.encodeWindow(mel.data(), 3000, 0);
    const auto b = approximate.encodeWindow(mel.data(), 3000, 0);
    double worst = 0;
    // Takes the largest error over the 1500 × 32 output values and not an average, so one badly
    // converted weight cannot hide among good ones.
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, double(std::abs(a[i] - b[i])));
    EXPECT_LT(worst, 0.05);
}

TEST_F(WhisperModelTest, TranscribesLongAudioWithOneProgressCallPerThirtySeconds)
{
    WhisperSession session = newSession();
    DecodingOptions options;
    options.language = "en";
    options.temperatureFallbackCount = 1;
    options.sampleLength = 40;
    std::vector<int> windows;
    TranscriptionCallbacks callbacks;
    // Returning true lets the run go on; the recorded indices show both how many calls came and in
    // which order.
    callbacks.progress = [&](int index) {
        windows.push_back(index);
        return true;
    };
    const auto audio = speechLikeAudio(75.0);
    const auto result = session.transcribe(audio, options, callbacks);
    ASSERT_TRUE(result.ok()) << result.error().message;
    // 75 s covers stretches of 30, 30 and 15 s, hence the indices 0, 1 and 2. The partial last
    // stretch gets its call too.
    EXPECT_EQ(windows, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(result->language, "en");
    float previousStart = 0;
    for (const auto &segment : result->segments) {
        EXPECT_GE(segment.startSeconds, previousStart);
        EXPECT_LE(segment.startSeconds, segment.endSeconds);
        // A timestamp reaches at most 30 s past the start of its window, and a window starts
        // within the audio, so 75 + 30 bounds the end even when random weights pick a late
        // timestamp.
        EXPECT_LE(segment.endSeconds, 75.0f + 30.0f);
        previousStart = segment.startSeconds;
    }
}

TEST_F(WhisperModelTest, StopCancelLanguageAndClipRules)
{
    const auto audio = speechLikeAudio(65.0);
    DecodingOptions options;
    options.temperatureFallbackCount = 0;
    options.sampleLength = 20;

    // A progress answer of "stop" ends the run after that window, keeping what was decoded.
    {
        WhisperSession session = newSession();
        int calls = 0;
        TranscriptionCallbacks callbacks;
        // The first call raises the count to 1, and 1 < 1 is false, so the very first answer is to
        // stop. The 65 s of audio would otherwise bring further calls.
        callbacks.progress = [&](int) { return ++calls < 1; };
        EXPECT_TRUE(session.transcribe(audio, options, callbacks).ok());
        EXPECT_EQ(calls, 1);
    }
    // Cancelling is an error, not a short transcript.
    {
        WhisperSession session = newSession();
        TranscriptionCallbacks callbacks;
        callbacks.isCancelled = [] { return true; };
        const auto result = session.transcribe(audio, options, callbacks);
        ASSERT_FALSE(result.ok());
        // The message is compared in full, so changing its wording means changing this line.
        EXPECT_EQ(result.error().message, "Transcription cancelled");
    }
    // An unknown language is refused; no language detects one of the vocabulary's.
    {
        WhisperSession session = newSession();
        DecodingOptions unknown = options;
        unknown.language = "xx";
        EXPECT_FALSE(session.transcribe(audio, unknown).ok());
        // No language is set in these options, so the session has to choose one itself. Five
        // seconds are enough, as the test asks just that the answer is a code the vocabulary
        // knows, not which one.
        const auto detected = session.transcribe(std::span(audio).first(16000 * 5), options);
        ASSERT_TRUE(detected.ok());
        EXPECT_TRUE(s_model->tokenizer().languageToken(detected->language).has_value()) << detected->language;
    }
    // Audio no longer than the window clip time decodes nothing, but still reports its window.
    {
        WhisperSession session = newSession();
        int calls = 0;
        TranscriptionCallbacks callbacks;
        // The answer is true on each call, so the count is a plain record and does not end the
        // run.
        callbacks.progress = [&](int) { return ++calls > 0; };
        // 16000 * 8 / 10 is 12800 samples, or 0.8 s.
        const auto shortAudio = std::span(audio).first(16000 * 8 / 10);
        const auto clipped = session.transcribe(shortAudio, options, callbacks);
        ASSERT_TRUE(clipped.ok());
        EXPECT_TRUE(clipped->segments.empty());
        EXPECT_EQ(calls, 1);
        DecodingOptions noClip = options;
        // Both settings that could leave this audio without text are switched off, which shows
        // that the empty result above came from the rules and not from audio too short to decode.
        noClip.windowClipTime = 0.f;
        noClip.noSpeechThreshold.reset();
        const auto decoded = session.transcribe(shortAudio, noClip);
        ASSERT_TRUE(decoded.ok());
        EXPECT_FALSE(decoded->segments.empty());
    }
    // Not-a-number samples are refused before any work.
    {
        WhisperSession session = newSession();
        std::vector<float> broken(32000, 0.f);
        // A single bad sample among 2 s of zeros, so the refusal cannot depend on the first sample
        // or on how many are bad.
        broken[100] = std::nanf("");
        EXPECT_FALSE(session.transcribe(broken, options).ok());
    }
}

// Unlike the suite above, each test here gets a temporary folder of its own, because the tests
// overwrite and delete model files.
class WhisperModelLoadTest : public TempHomeTest {
protected:
    std::string folder() const { return home.path().toStdString() + "/model"; }
    // Replaces the whole file. Binary mode keeps the bytes of the weights unchanged, and the
    // temporary stream closes at the end of the statement, so the text is on disk before a load
    // follows.
    void rewrite(const std::string &file, const std::string &text) const
    {
        std::ofstream(folder() + "/" + file, std::ios::binary | std::ios::trunc) << text;
    }
    // Returns the file's bytes as they are. A file that cannot be opened gives an empty string and
    // no error.
    std::string read(const std::string &file) const
    {
        std::ifstream in(folder() + "/" + file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(WhisperModelLoadTest, DamagedFoldersGiveDescribedErrors)
{
    TinyWhisperSpec spec;
    spec.encoderLayers = 1;
    spec.decoderLayers = 1;
    ASSERT_TRUE(writeTinyWhisperModel(folder(), spec));
    // Proves that the undamaged folder loads, so each failure below comes from the damage done to
    // it.
    ASSERT_TRUE(WhisperModel::loadFolder(folder()).ok());
    // Untouched copies to derive the damaged files from.
    const std::string config = read("config.json");
    const std::string weights = read("model.safetensors");

    struct Case {
        const char *name;
        std::function<void()> damage;
        std::string mentions;
    };
    // Edits the saved original and not the file on disk. If the pattern is not found, replace()
    // throws std::out_of_range, so a change in how the writer formats config.json shows up at once
    // and does not leave the file undamaged.
    const auto replaceInConfig = [&](const std::string &from, const std::string &to) {
        std::string changed = config;
        changed.replace(changed.find(from), from.size(), to);
        rewrite("config.json", changed);
    };
    // The size cases change the configuration and leave the weights alone, so the two disagree:
    // width 48 against tensors of width 32, or two encoder layers against the one written. A
    // vocabulary of 50000 is too small even for the 50257 text ids.
    const Case cases[] = {
        {"truncated weights", [&] { rewrite("model.safetensors", weights.substr(0, weights.size() / 2)); }, "Damaged"},
        {"wrong width", [&] { replaceInConfig("\"d_model\": 32", "\"d_model\": 48"); }, "has shape"},
        {"missing layer", [&] { replaceInConfig("\"encoder_layers\": 1", "\"encoder_layers\": 2"); }, "lack"},
        {"config not JSON", [&] { rewrite("config.json", "{ not json"); }, "config.json"},
        {"vocabulary smaller than the tokenizer", [&] { replaceInConfig("51865", "50000"); }, "tokenizer"},
        {"no tokenizer", [&] { std::filesystem::remove(folder() + "/tokenizer.json"); }, "tokenizer"},
        {"no weights", [&] { std::filesystem::remove(folder() + "/model.safetensors"); }, "model.safetensors"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Restores every file before the next damage; otherwise a deleted tokenizer or a cut
        // weights file would carry over and give the wrong error.
        ASSERT_TRUE(writeTinyWhisperModel(folder(), spec));
        c.damage();
        const auto model = WhisperModel::loadFolder(folder());
        ASSERT_FALSE(model.ok());
        // The expected word ties the error to its cause, so a load that fails for another reason
        // does not pass.
        EXPECT_NE(model.error().message.find(c.mentions), std::string::npos) << model.error().message;
    }
}

TEST_F(WhisperModelLoadTest, LargeV3LayoutWithHalfWeightsAndMoreMelBinsLoads)
{
    TinyWhisperSpec spec;
    spec.largeV3Vocabulary = true;
    spec.melBins = 128;
    // Stored as 16-bit floats, so loading has to accept a type other than the F32 used by the
    // shared checkpoint.
    spec.dtype = ml::DType::BF16;
    spec.encoderLayers = 1;
    spec.decoderLayers = 1;
    ASSERT_TRUE(writeTinyWhisperModel(folder(), spec));
    const auto model = WhisperModel::loadFolder(folder());
    ASSERT_TRUE(model.ok()) << model.error().message;
    EXPECT_EQ(model.value()->config().numMelBins, 128);
    // One higher than the 50364 of the smaller layout, because of the extra language.
    EXPECT_EQ(model.value()->tokenizer().special().timestampBegin, 50365);
    // Declared before the session that refers to it, so it is destroyed after it.
    ml::ThreadPool pool(2);
    WhisperSession session(model.value(), pool);
    DecodingOptions options;
    options.temperatureFallbackCount = 0;
    options.sampleLength = 10;
    // With no language set, this also runs language detection on the larger layout, along with 128
    // mel bins from audio to text.
    EXPECT_TRUE(session.transcribe(speechLikeAudio(3.0), options).ok());
}

} // namespace
} // namespace quillora::test
