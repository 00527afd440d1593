#pragma once

#include "base/result.h"
#include "graph/graphdata.h"

#include <QByteArray>
#include <QString>

namespace quillora {

// The page that draws `graph` with d3, as UTF-8: its fixed head and furniture,
// the graph's compact JSON escaped for a script element, and its fixed script.
// Fails with the encoder's reason when the graph has no JSON form (a size or
// weight that is not finite). Entity names reach the page only inside that
// escaped JSON and are drawn as text, never as markup.
Result<QByteArray, QString> buildGraphPage(const GraphData &graph);

// Where the page loads its two scripts from, on its own origin.
inline constexpr char kGraphPageD3Path[] = "/d3.v7.min.js";
inline constexpr char kGraphPageChannelPath[] = "/qwebchannel.js";
// The subresource-integrity value of the d3 build the application serves.
inline constexpr char kGraphPageD3Integrity[] = "sha384-LxfWGZyh6PaLjBRPf7NWiEYs9Mn0UQ6ZmqbLLZhxlOBBNWF2a2K0Pfc5efkrNnhQ";

} // namespace quillora
