/*
 * Runs the request side shared by the cloud providers, while subclasses supply addresses, headers,
 * bodies and answer readers. The three generate calls build a Request and hand it to exchange,
 * which checks the key, serialises the body once and calls askOnce until an answer or a final
 * failure comes back. askOnce posts the body and feeds the reply to a fresh AnswerReader, as
 * events when streamed or as one JSON value otherwise. listModels walks the service's model pages
 * with the same key check and error reading, but without retries. Errors have the key masked
 * before they are logged or returned.
 */
#include "ai/providers/cloudprovider.h"

#include "ai/ailogging.h"

#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

// NOTE: every awaited task and future below is a named local: GCC 12 can destroy
// temporaries of a co_await expression twice.

namespace quillora {
namespace {

// The error as the log shows it, once its key has been masked.
AIProviderError loggedFailure(const QString &provider, AIProviderError error)
{
    // The log gets at most kLoggedErrorChars of the description, while the caller gets the error
    // back uncut, so the call can sit directly inside a co_return.
    qCInfo(lcAi).noquote() << provider << "request failed:" << error.description().left(kLoggedErrorChars);
    return error;
}

// The "error" object all three services answer a failure with ({"error": {...}},
// Gemini's also inside an array): its message and its most telling code, OpenAI's
// "code", else the "type" (Anthropic, OpenAI) or the "status" (Gemini).
std::optional<std::pair<QString, QString>> serviceErrorOf(const QByteArray &body)
{
    // With exceptions turned off, a body that is not JSON gives a discarded value. That is neither
    // array nor object, so it falls through to nullopt below.
    nlohmann::json parsed = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
    // The assignment takes its argument by value, so the first element is copied before the array
    // that holds it is released.
    if (parsed.is_array() && !parsed.empty())
        parsed = parsed.front();
    if (!parsed.is_object() || !parsed.contains("error"))
        return std::nullopt;
    const nlohmann::json &error = parsed["error"];
    // A bare string, as in {"error": "text"}, becomes the message with an empty code.
    if (error.is_string())
        return std::pair{QString::fromStdString(error.get<std::string>()), QString()};
    const std::optional<std::string> message = stringMember(error, "message");
    if (!message)
        return std::nullopt;
    // Gemini's "code" is a number, so it does not serve as a string here and the search goes on to
    // its "status", such as "NOT_FOUND". GeminiProvider::refusesModel depends on getting that
    // word.
    std::optional<std::string> code = stringMember(error, "code");
    if (!code)
        code = stringMember(error, "type");
    if (!code)
        code = stringMember(error, "status");
    return std::pair{QString::fromStdString(*message), QString::fromStdString(code.value_or(std::string()))};
}

// A non-streamed answer is silent until it is whole, so it gets as many spans of the
// silence allowed as the official clients expect its length limit to take (an hour
// for 128,000 tokens), at least one; one without a limit gets ten of them.
std::chrono::milliseconds wholeAnswerTimeout(std::chrono::milliseconds silence, int tokenLimit)
{
    if (tokenLimit <= 0)
        return silence * 10;
    // For 4096 tokens this gives 3600000 × 4096 / 128000 = 115200 ms.
    const double expectedMs = 3600000.0 * tokenLimit / 128000;
    // The spans are counted against the default time-out but multiplied by the silence passed in,
    // so a client set to a shorter time-out has this one shortened in proportion. Rounding up
    // keeps a partly used span whole.
    const qint64 spans = std::max<qint64>(1, qint64(std::ceil(expectedMs / double(ProviderHttpClient::kDefaultTimeout.count()))));
    return silence * spans;
}

// Bounds listModels even if the service goes on naming a next page.
constexpr int kMaxModelPages = 20;

// Kept out of the coroutines, whose frames cannot hold a logging category's local.
void logRequest(const QString &provider, const QUrl &url, qsizetype bytes)
{
    // The address without a query or user part, where a key could travel; never the body.
    qCDebug(lcAi).noquote() << provider << "request to"
                            << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment) << "with"
                            << bytes << "bytes";
}

void logRetry(const QString &provider, std::chrono::milliseconds delay, const AIProviderError &error)
{
    qCInfo(lcAi).noquote() << provider << "asks again in" << delay.count()
                           << "ms after:" << error.description().left(kLoggedErrorChars);
}

} // namespace

// The key store is held by reference, so it must outlive the provider.
CloudProvider::CloudProvider(KeyStore &keys, QNetworkAccessManager &network, QString keyAccount,
                             ProviderModels models, QObject *parent)
    : AIProvider(parent), m_keys(keys), m_http(network), m_keyAccount(std::move(keyAccount)), m_models(models)
{
}

bool CloudProvider::isConfigured() const { return m_keys.loadAPIKey(m_keyAccount).has_value(); }

// A missing key and a key that cannot go into a header are told apart, so the user can be shown
// which of the two to mend. Callers check the result before sending anything.
Result<QString, AIProviderError> CloudProvider::usableKey() const
{
    std::optional<QString> key = m_keys.loadAPIKey(m_keyAccount);
    if (!key)
        return Failure{AIProviderError::notConfigured()};
    if (!ProviderHttpClient::isHeaderSafe(*key))
        return Failure{AIProviderError::unsafeAPIKey()};
    return std::move(*key);
}

QByteArray CloudProvider::headerValue(const QString &key)
{
    // Qt drops a header whose value is a null byte array.
    QByteArray value = key.toUtf8();
    return value.isNull() ? QByteArray("") : value;
}

// Unlike serviceErrorOf, this uses the throwing parse, because the exception carries the parser's
// description of what went wrong. Catching it here turns it into a Failure, so callers need no try
// block of their own.
Result<nlohmann::json, AIProviderError> CloudProvider::parseReply(const QByteArray &body)
{
    try {
        return nlohmann::json::parse(body.cbegin(), body.cend());
    } catch (const nlohmann::json::exception &error) {
        return Failure{AIProviderError::malformedReply(QString::fromUtf8(error.what()))};
    }
}

QCoro::Task<Result<QString, AIProviderError>> CloudProvider::generate(QString system, QString prompt)
{
    QCoro::Task<Result<QString, AIProviderError>> generating = generateWith(std::move(system), std::move(prompt), {});
    co_return co_await std::move(generating);
}

QCoro::Task<Result<QString, AIProviderError>> CloudProvider::generateWith(QString system, QString prompt,
                                                                         GenerationOptions options)
{
    // The model is read once and used both for the request and for a possible "model not served"
    // error, so the two agree even if the setting changes while the request is under way.
    const QString model = m_models.chosen();
    QCoro::Task<Result<QString, AIProviderError>> exchanging =
        exchange(textRequest(model, system, prompt, options.maxTokens), model, options.cancellation);
    co_return co_await std::move(exchanging);
}

QCoro::Task<Result<QString, AIProviderError>> CloudProvider::generateWithImage(QString system, QByteArray imageBase64,
                                                                              QByteArray mediaType,
                                                                              QString instruction)
{
    const QString model = m_models.chosen();
    QCoro::Task<Result<QString, AIProviderError>> exchanging =
        exchange(imageRequest(model, system, imageBase64, mediaType, instruction), model, {});
    co_return co_await std::move(exchanging);
}

// The key is checked before the body is built, so a provider without a usable key fails without
// spending work on an image. The same key and body bytes then serve each try.
QCoro::Task<Result<QString, AIProviderError>> CloudProvider::exchange(Request request, QString model,
                                                                     QPointer<RequestCancellation> cancellation)
{
    Result<QString, AIProviderError> key = usableKey();
    if (!key)
        co_return Failure{key.error()};

    QByteArray body;
    if (request.buildOnWorker) {
        // The worker gets its own copy of the builder, so it does not reach into this coroutine's
        // frame.
        QFuture<QByteArray> building =
            QtConcurrent::run([build = request.body] { return ProviderHttpClient::serialise(build()); });
        body = co_await building;
    } else {
        body = ProviderHttpClient::serialise(request.body());
    }

    // The loop has no condition of its own and leaves through co_return. With kMaxRetries at 2 the
    // service is asked at most three times: once at first, then for retry 0 and retry 1.
    for (int retry = 0;; ++retry) {
        QCoro::Task<Attempt> asking = askOnce(request, body, *key, model, cancellation);
        Attempt attempt = co_await std::move(asking);
        if (attempt.answer || !attempt.retryable || retry >= kMaxRetries)
            co_return std::move(attempt.answer);
        const std::chrono::milliseconds delay = retryDelay(retry, attempt.retryAfter);
        logRetry(name(), delay, attempt.answer.error());
        // Waiting on the cancelled signal with the delay as its time-out lets a cancellation end
        // the back-off early. Without a cancellation object a plain sleep does.
        if (cancellation) {
            auto waiting = qCoro(cancellation.data(), &RequestCancellation::cancelled, delay);
            co_await std::move(waiting);
        } else {
            QCoro::Task<> waiting = QCoro::sleepFor(delay);
            co_await std::move(waiting);
        }
        // The wait above ends the same way for a signal and for a time-out, so the state is asked
        // here. The pointer is tested again because the object may have been destroyed during the
        // wait, which counts as not cancelled.
        if (cancellation && cancellation->isCancelled())
            co_return Failure{AIProviderError::cancelled()};
    }
}

// The request is taken by reference and must stay alive until the task finishes; exchange keeps it
// in its own frame while it awaits. The body is taken by value, so moving it into the post leaves
// the caller's copy ready for another try.
QCoro::Task<CloudProvider::Attempt> CloudProvider::askOnce(const Request &request, QByteArray body, QString key,
                                                           QString model,
                                                           QPointer<RequestCancellation> cancellation)
{
    logRequest(name(), request.url, body.size());
    std::unique_ptr<AnswerReader> reader = makeReader(request.tokenLimit);
    ServerSentEventReader events;
    ProviderHttpClient::Sending sending;
    sending.cancellation = cancellation;
    if (request.streamed) {
        // The callback refers to locals of this coroutine, which stay alive because the post is
        // awaited before they go out of scope.
        sending.onPiece = [&reader, &events](QByteArrayView piece) {
            for (const ServerSentEvent &event : events.take(piece))
                reader->take(event);
        };
    } else {
        sending.timeout = wholeAnswerTimeout(m_http.timeout(), request.tokenLimit);
    }
    QCoro::Task<Result<ProviderReply, AIProviderError>> posting =
        m_http.post(request.url, authHeaders(headerValue(key)), std::move(body), std::move(sending));
    Result<ProviderReply, AIProviderError> reply = co_await std::move(posting);
    if (!reply)
        co_return Attempt{Failure{loggedFailure(name(), reply.error().withSecretMasked(key))}, false, std::nullopt};

    if (reply->status >= 400) {
        const AIProviderError failure = loggedFailure(name(), failureOf(*reply, model).withSecretMasked(key));
        // The service's own word on retrying, when it gives one, overrides what the error
        // suggests.
        const bool retryable = reply->shouldRetry.value_or(failure.isRetryable());
        co_return Attempt{Failure{failure}, retryable, reply->retryAfter};
    }
    if (request.streamed) {
        // Events still held back when the stream closes must reach the reader before its answer is
        // asked for, or the end of the answer could be missed.
        for (const ServerSentEvent &event : events.finish())
            reader->take(event);
    } else {
        Result<nlohmann::json, AIProviderError> parsed = parseReply(reply->body);
        if (!parsed)
            co_return Attempt{Failure{loggedFailure(name(), parsed.error().withSecretMasked(key))}, false, std::nullopt};
        reader->takeWhole(*parsed);
    }
    Result<QString, AIProviderError> answer = reader->answer();
    // Asking again needs three things: a failure the reader recorded, no text received yet, and an
    // error of a retryable kind. An answer that breaks off after some text is therefore reported,
    // not repeated.
    if (!answer) {
        // An error event before any text (an overloaded service) is asked again as its status would be.
        const bool retryable = reader->failure() && !reader->hasText() && reader->failure()->isRetryable();
        co_return Attempt{Failure{loggedFailure(name(), answer.error().withSecretMasked(key))}, retryable, std::nullopt};
    }
    co_return Attempt{std::move(answer), false, std::nullopt};
}

AIProviderError CloudProvider::failureOf(const ProviderReply &reply, const QString &model) const
{
    const std::optional<std::pair<QString, QString>> said = serviceErrorOf(reply.body);
    // A body without a readable error object, such as an HTML page, leaves only the HTTP status
    // and reason phrase to report.
    if (!said)
        return AIProviderError::httpError(reply.status, QString::fromLatin1(reply.reasonPhrase));
    AIProviderError error = AIProviderError::serviceError(reply.status, said->first, said->second);
    // The model is empty when the model list was requested, so such a failure keeps the service's
    // words.
    if (!model.isEmpty() && refusesModel(error))
        return AIProviderError::modelNotServed(name(), model, reply.status);
    return error;
}

std::chrono::milliseconds CloudProvider::retryDelay(int retry, std::optional<std::chrono::milliseconds> retryAfter) const
{
    // A wait of exactly 60000 ms is honoured; a longer one, zero or a negative one falls back to
    // the computed delay.
    if (retryAfter && retryAfter->count() > 0 && *retryAfter <= kLongestRetryAfter)
        return *retryAfter;
    // With the default 500 ms, retry 0 gives 500, retry 1 gives 1000, and from retry 4 the 8000 ms
    // cap holds. Limiting the exponent to 30 keeps the power in a sensible range.
    const double doubled = double(m_initialRetryDelay.count()) * std::pow(2.0, std::min(retry, 30));
    const double capped = std::min(doubled, double(m_maxRetryDelay.count()));
    // The factor lies above 0.75 and at most 1, so a 1000 ms delay becomes 750 to 1000 ms and
    // clients that failed together do not all return at once.
    const double jitter = 1.0 - 0.25 * QRandomGenerator::global()->generateDouble();
    return std::chrono::milliseconds(qint64(capped * jitter));
}

void CloudProvider::setRetryDelays(std::chrono::milliseconds initial, std::chrono::milliseconds longest)
{
    m_initialRetryDelay = initial;
    m_maxRetryDelay = longest;
}

// An empty token asks for the first page, and each page names the token of the next. A failure on
// a later page fails the whole call, so the names gathered until then are dropped.
QCoro::Task<Result<QStringList, AIProviderError>> CloudProvider::listModels()
{
    Result<QString, AIProviderError> key = usableKey();
    if (!key)
        co_return Failure{key.error()};
    QStringList models;
    QString pageToken;
    for (int page = 0; page < kMaxModelPages; ++page) {
        QCoro::Task<Result<ProviderReply, AIProviderError>> getting =
            m_http.get(modelPageUrl(pageToken), authHeaders(headerValue(*key)));
        Result<ProviderReply, AIProviderError> reply = co_await std::move(getting);
        if (!reply)
            co_return Failure{loggedFailure(name(), reply.error().withSecretMasked(*key))};
        if (reply->status >= 400)
            co_return Failure{loggedFailure(name(), failureOf(*reply, QString()).withSecretMasked(*key))};
        Result<nlohmann::json, AIProviderError> parsed = parseReply(reply->body);
        if (!parsed)
            co_return Failure{loggedFailure(name(), parsed.error().withSecretMasked(*key))};
        ModelPage read = readModelPage(*parsed);
        models += read.models;
        if (read.nextPage.isEmpty())
            break;
        pageToken = read.nextPage;
    }
    // Keeps the first occurrence of a name that turns up more than once, so the service's order is
    // preserved.
    models.removeDuplicates();
    co_return models;
}

} // namespace quillora
