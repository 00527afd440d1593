/*
 * Gathers a provider's answer into one text and a record of how it ended. Events go through take()
 * and a complete reply through takeWhole(); both hand the JSON to the provider's overrides, which
 * report back through appendText and the mark functions. answer() then turns the collected flags
 * into the text or one error, so it is meant to be asked once the input has ended.
 */
#include "ai/providers/answerreader.h"

#include <nlohmann/json.hpp>

namespace quillora {

void AnswerReader::take(const ServerSentEvent &event)
{
    // Set for events without text too, so answer() can tell a stream that stopped early from a
    // reply that was no stream.
    m_heardEvents = true;
    // The end marker is tried before parsing, because a line such as [DONE] is not JSON and would
    // count as a malformed reply.
    if (m_failure || readEndMarker(event.data))
        return;
    try {
        readEvent(event.type, nlohmann::json::parse(event.data.cbegin(), event.data.cend()));
    } catch (const nlohmann::json::exception &error) {
        markFailure(AIProviderError::malformedReply(QString::fromUtf8(error.what())));
    }
}

void AnswerReader::takeWhole(const nlohmann::json &reply)
{
    try {
        readWhole(reply);
    } catch (const nlohmann::json::exception &error) {
        markFailure(AIProviderError::malformedReply(QString::fromUtf8(error.what())));
    }
    // A whole reply has no closing event, so it counts as ended here.
    markEnded();
}

bool AnswerReader::readEndMarker(const QByteArray &) { return false; }

Result<QString, AIProviderError> AnswerReader::answer() const
{
    if (m_failure)
        return Failure{*m_failure};
    if (m_blockReason)
        return Failure{AIProviderError::blocked(*m_blockReason)};
    // Checked before the text is returned, so a partial answer is reported as cut off and not
    // passed on as complete.
    if (m_cutOff)
        return Failure{AIProviderError::cutOff(m_tokenLimit)};
    // A reply that held no event at all is no stream: not an answer cut short.
    if (!m_ended && !m_heardEvents)
        return Failure{AIProviderError::invalidResponse()};
    if (!m_ended)
        return Failure{AIProviderError::network(QStringLiteral("The answer stopped before it was complete."))};
    if (!m_hasText)
        return Failure{AIProviderError::invalidResponse()};
    return m_text;
}

void AnswerReader::appendText(const std::string &text)
{
    m_text += QString::fromStdString(text);
    // Set for an empty string too, which makes an empty answer differ from a reply without text.
    m_hasText = true;
}

void AnswerReader::markCutOff()
{
    m_cutOff = true;
    m_ended = true;
}

void AnswerReader::markBlocked(QString reason)
{
    m_blockReason = std::move(reason);
    m_ended = true;
}

void AnswerReader::markFailure(AIProviderError error)
{
    // The first failure stays, as later ones may only follow from it.
    if (!m_failure)
        m_failure = std::move(error);
}

std::optional<std::string> stringMember(const nlohmann::json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace quillora
