#pragma once

#include "ai/providers/aiprovidererror.h"
#include "ai/providers/serversentevents.h"
#include "base/result.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace quillora {

// Reads one provider's answer, streamed event by event or whole, into its text and
// how it ended: complete, cut off at its length limit, blocked, or broken off by an
// error the stream carried. Each provider reads its own shapes into it.
class AnswerReader {
public:
    // `tokenLimit`: the length limit the request asked for, 0 when it asked none.
    explicit AnswerReader(int tokenLimit) : m_tokenLimit(tokenLimit) {}
    virtual ~AnswerReader() = default;

    // One event of a streamed answer; the event's data is the provider's JSON.
    void take(const ServerSentEvent &event);
    // A whole reply, not streamed.
    void takeWhole(const nlohmann::json &reply);

    // The answer's text, or why there is none: the stream's own failure, a block, a
    // cut at the length limit, a stream that ended before its last event, or no text.
    Result<QString, AIProviderError> answer() const;
    // Some text has arrived, so asking again would repeat the answer, not recover it.
    bool hasText() const { return m_hasText; }
    const std::optional<AIProviderError> &failure() const { return m_failure; }

protected:
    virtual void readEvent(const QByteArray &type, const nlohmann::json &data) = 0;
    virtual void readWhole(const nlohmann::json &reply) = 0;
    // A stream that sends a closing line that is not JSON ("[DONE]") says it here.
    virtual bool readEndMarker(const QByteArray &data);

    void appendText(const std::string &text);
    void markEnded() { m_ended = true; }
    void markCutOff();
    void markBlocked(QString reason);
    void markFailure(AIProviderError error);

private:
    int m_tokenLimit;
    QString m_text;
    bool m_hasText = false;
    bool m_ended = false;
    bool m_heardEvents = false;
    bool m_cutOff = false;
    std::optional<QString> m_blockReason;
    std::optional<AIProviderError> m_failure;
};

// The string at `key` of `object`, or nothing when `object` is not an object or the
// member is missing or of another type.
std::optional<std::string> stringMember(const nlohmann::json &object, const char *key);

} // namespace quillora
