/*
 * Converts a graph to JSON text and back through `JsonCodec`, handing failures back as message
 * strings, and separately escapes JSON for embedding in a page.
 */
#include "graph/graphdata.h"

namespace quillora {

Result<QString, QString> graphJsonText(const GraphData &graph)
{
    auto coded = JsonCodec<GraphData>::toJson(graph);
    if (!coded)
        return Failure{coded.error()};
    // The `replace` handler puts U+FFFD in place of invalid UTF-8 instead of throwing; other JSON
    // exceptions become a failure here.
    try {
        return QString::fromStdString(coded->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const nlohmann::json::exception &error) {
        return Failure{QString::fromUtf8(error.what())};
    }
}

Result<GraphData, QString> graphDataFromJsonText(const QString &text)
{
    auto parsed = parseJsonText(text);
    if (!parsed)
        return Failure{parsed.error()};
    return JsonCodec<GraphData>::fromJson(*parsed);
}

QString escapeJsonForScriptElement(const QString &json)
{
    QString escaped = json;
    escaped.replace(u'<', QLatin1String("\\u003c"));
    escaped.replace(u'>', QLatin1String("\\u003e"));
    escaped.replace(u'&', QLatin1String("\\u0026"));
    escaped.replace(QChar(0x2028), QLatin1String("\\u2028"));
    escaped.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return escaped;
}

} // namespace quillora
