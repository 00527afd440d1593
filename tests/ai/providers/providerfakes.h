#pragma once

#include "support/localhttpserver.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quillora::test {

// What the three services answer, in their own published shapes, for the local
// servers the provider tests talk to. Each is written from the service's definition,
// read 2026-12-18:
// - Anthropic: the Messages API streaming events and error types of the official
//   Python SDK (anthropic-sdk-python 0.121.0, 2026-08-07: RawMessageStreamEvent,
//   StopReason, ErrorObject, ModelInfo) and its "Streaming Messages" and "Errors" pages;
// - OpenAI: openai-openapi 2.3.0 (2026-08-21): CreateChatCompletionStreamResponse,
//   CreateChatCompletionResponse, ErrorResponse, ListModelsResponse;
// - Gemini: the official google-genai SDK types (python-genai, 2026-08-21):
//   GenerateContentResponse, Candidate.finish_reason, PromptFeedback.block_reason,
//   ListModelsResponse, and the API's google.rpc.Status error body.
namespace fakes {

// A streamed answer made of `pieces`, ended with the service's own stop reason.
HttpResponse anthropicStream(const std::vector<std::string> &pieces, const std::string &stopReason = "end_turn");
HttpResponse openaiStream(const std::vector<std::string> &pieces, const std::string &finishReason = "stop");
HttpResponse geminiStream(const std::vector<std::string> &pieces, const std::string &finishReason = "STOP");

// Whole (not streamed) answers, as the image requests get them.
nlohmann::json anthropicMessage(const std::string &text, const std::string &stopReason = "end_turn");
nlohmann::json openaiCompletion(const std::string &text, const std::string &finishReason = "stop");
nlohmann::json geminiResponse(const std::string &text, const std::string &finishReason = "STOP");

// The error bodies, each with the status the service sends it with.
HttpResponse anthropicError(int status, const std::string &type, const std::string &message);
HttpResponse openaiError(int status, const std::string &message, const std::string &type, const nlohmann::json &code);
HttpResponse geminiError(int code, const std::string &message, const std::string &status);

// The model lists.
HttpResponse anthropicModels(const std::vector<std::string> &ids, bool hasMore = false);
HttpResponse openaiModels(const std::vector<std::string> &ids);
HttpResponse geminiModels(const std::vector<std::pair<std::string, std::vector<std::string>>> &models,
                          const std::string &nextPageToken = {});

// An event stream body from (event, data) pairs; an empty event name writes none.
QByteArray eventStream(const std::vector<std::pair<std::string, nlohmann::json>> &events);

} // namespace fakes
} // namespace quillora::test
