#include "graphpages/graphpagescheme.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace {

// The main window shows the embedded web player and the graph page, whose engine
// has to be set up, and scheme registered, before the application object, as the
// application's own main does. The shared view test main knows nothing of the web
// engine, so this binary does it while its statics are made, before main runs.
[[maybe_unused]] const bool webEngineReady = [] {
    quillora::registerGraphPageScheme();
    QtWebEngineQuick::initialize();
    return true;
}();

} // namespace
