#pragma once

#include <deque>
#include <limits>

namespace quillora {

// How far one stream's transcript has got against the stream, in stream seconds: the
// windows heard, recognised and dropped. What the tile reports when the transcript
// lags, and what tells a quote whether its stretch has been transcribed yet.
class TranscriptProgress {
public:
    static constexpr double kSkipMemorySeconds = 60.0;

    void windowHeard(double startSeconds, double endSeconds);
    void windowRecognised(double endSeconds);
    void windowDropped(double endSeconds);

    // How far the transcript's newest window trails `nowSeconds` while the stream's
    // audio still arrives (a window heard within the last two window lengths); 0
    // once it has stopped, so a stream gone quiet is not reported as behind.
    double lagAt(double nowSeconds) const;
    // Windows dropped within the minute before `nowSeconds`.
    int skippedWithinMinute(double nowSeconds);
    // Whether the transcript covers stream time past `streamSeconds`.
    bool hasReached(double streamSeconds) const { return m_transcribedUpTo > streamSeconds; }
    // The end of the newest window heard, recognised or not; -infinity before the first.
    double heardUpTo() const { return m_heardUpTo; }

private:
    static constexpr double kNone = -std::numeric_limits<double>::infinity();

    double m_heardUpTo = kNone;
    double m_windowSeconds = 0;
    // The end of the newest window recognised; before any, the start of the first heard.
    double m_transcribedUpTo = kNone;
    std::deque<double> m_skippedAt;
};

} // namespace quillora
