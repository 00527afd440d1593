#include "export/pack/packjson.h"

#include "export/pack/packlimits.h"

#include <QByteArray>

#include <cstring>
#include <iterator>
#include <vector>

namespace quillora::QuilloraPack {
namespace {

constexpr qint64 chunkBytes = qint64(1) << 16;

bool isJsonSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isStructural(int c) { return c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ','; }

// How a LimitedText stops the parser: the text could not be read or passed a limit.
struct Refused {};

// The text as the parser sees it. nlohmann's lexer keeps every character from one
// string, number or literal to the next, so each run of whitespace outside
// strings is handed on as one space (which changes no JSON's meaning), and
// reading stops with Refused past the manifest's or a token's limit.
class LimitedText {
public:
    explicit LimitedText(TextReader reader)
        : m_reader(std::move(reader)), m_buffer(qsizetype(chunkBytes), Qt::Uninitialized)
    {
    }

    // The next character for the parser, or -1 at the end of the text.
    int next()
    {
        for (;;) {
            if (m_pos == m_end && !refill())
                return -1;
            const int c = static_cast<unsigned char>(m_buffer.constData()[m_pos++]);
            if (m_inString) {
                if (m_escaped)
                    m_escaped = false;
                else if (c == '\\')
                    m_escaped = true;
                else if (c == '"')
                    m_inString = false;
                countToken();
                return c;
            }
            if (isJsonSpace(c)) {
                m_tokenBytes = 0;
                skipSpaces();
                return ' ';
            }
            if (isStructural(c)) {
                m_tokenBytes = 0;
                return c;
            }
            if (c == '"') {
                m_inString = true;
                m_tokenBytes = 0;
            }
            countToken();
            return c;
        }
    }

private:
    // Reads the next piece; false at the end of the text.
    bool refill()
    {
        if (m_ended)
            return false;
        const qint64 got = m_reader ? m_reader(m_buffer.data(), m_buffer.size()) : -1;
        if (got < 0 || (m_total += got) > PackLimits::maxManifestBytes)
            refuse();
        m_pos = 0;
        m_end = got;
        m_ended = got == 0;
        return !m_ended;
    }

    // Past the rest of a run of whitespace, however many pieces it spans.
    void skipSpaces()
    {
        for (;;) {
            const char *const data = m_buffer.constData();
            qint64 pos = m_pos;
            while (pos < m_end && isJsonSpace(static_cast<unsigned char>(data[pos])))
                ++pos;
            m_pos = pos;
            if (m_pos < m_end || !refill())
                return;
        }
    }

    void countToken()
    {
        if (++m_tokenBytes > PackLimits::maxTokenBytes)
            refuse();
    }

    // Thrown rather than ending the text: nlohmann would copy the whole token so far
    // into its error message.
    [[noreturn]] static void refuse() { throw Refused{}; }

    TextReader m_reader;
    QByteArray m_buffer;
    qint64 m_pos = 0;
    qint64 m_end = 0;
    std::int64_t m_total = 0;
    std::int64_t m_tokenBytes = 0;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_ended = false;
};

// The parser's view of a LimitedText: an input iterator, equal to the default
// one once the text has ended.
class LimitedTextIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;

    LimitedTextIterator() = default;
    explicit LimitedTextIterator(LimitedText &text) : m_text(&text), m_current(text.next()) {}

    char operator*() const { return char(m_current); }
    LimitedTextIterator &operator++()
    {
        m_current = m_text->next();
        return *this;
    }
    bool operator==(const LimitedTextIterator &other) const { return atEnd() == other.atEnd(); }

private:
    bool atEnd() const { return !m_text || m_current < 0; }

    LimitedText *m_text = nullptr;
    int m_current = -1;
};

// Counts depth, elements and values as the parser reports them, and hands each
// event on to a document builder when there is one.
class LimitedSax {
public:
    using Json = nlohmann::json;
    using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

    explicit LimitedSax(Builder *builder) : m_builder(builder) {}

    bool null() { return value() && (!m_builder || m_builder->null()); }
    bool boolean(bool v) { return value() && (!m_builder || m_builder->boolean(v)); }
    bool number_integer(Json::number_integer_t v) { return value() && (!m_builder || m_builder->number_integer(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return value() && (!m_builder || m_builder->number_unsigned(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t &text)
    {
        return value() && (!m_builder || m_builder->number_float(v, text));
    }
    bool string(Json::string_t &v) { return value() && (!m_builder || m_builder->string(v)); }
    bool binary(Json::binary_t &v) { return value() && (!m_builder || m_builder->binary(v)); }
    bool start_object(std::size_t size) { return open(false) && (!m_builder || m_builder->start_object(size)); }
    bool key(Json::string_t &k) { return element() && (!m_builder || m_builder->key(k)); }
    bool end_object() { return close() && (!m_builder || m_builder->end_object()); }
    bool start_array(std::size_t size) { return open(true) && (!m_builder || m_builder->start_array(size)); }
    bool end_array() { return close() && (!m_builder || m_builder->end_array()); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    struct Container {
        bool isArray;
        std::int64_t elements;
    };

    // A value of an array is one of its elements; one of an object was counted at its key.
    bool value()
    {
        if (++m_values > PackLimits::maxValues)
            return false;
        return m_open.empty() || !m_open.back().isArray || element();
    }
    bool element() { return ++m_open.back().elements <= PackLimits::maxElements; }
    bool open(bool isArray)
    {
        if (!value() || int(m_open.size()) >= PackLimits::maxDepth)
            return false;
        m_open.push_back({isArray, 0});
        return true;
    }
    bool close()
    {
        m_open.pop_back();
        return true;
    }

    Builder *m_builder;
    std::vector<Container> m_open;
    std::int64_t m_values = 0;
};

bool parsePass(const TextOpener &open, LimitedSax::Builder *builder)
{
    LimitedText text(open());
    LimitedSax sax(builder);
    try {
        return nlohmann::json::sax_parse(LimitedTextIterator(text), LimitedTextIterator(), &sax);
    } catch (const Refused &) {
        return false;
    }
}

} // namespace

std::optional<nlohmann::json> parseWithinLimits(const TextOpener &open)
{
    if (!parsePass(open, nullptr))
        return std::nullopt;
    nlohmann::json document;
    LimitedSax::Builder builder(document, false);
    if (!parsePass(open, &builder) || builder.is_errored())
        return std::nullopt;
    return document;
}

bool isWithinLimits(std::string_view text)
{
    return parsePass(
        [text]() -> TextReader {
            return [text, pos = std::size_t(0)](char *buffer, qint64 size) mutable -> qint64 {
                const std::size_t n = std::min(std::size_t(size), text.size() - pos);
                std::memcpy(buffer, text.data() + pos, n);
                pos += n;
                return qint64(n);
            };
        },
        nullptr);
}

} // namespace quillora::QuilloraPack
