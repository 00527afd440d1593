#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace {

// The main window shows the embedded web player, whose engine has to be set up
// before the application object, as the application's own main does. The shared
// view test main knows nothing of the web engine, so this binary does it while its
// statics are made, before main runs.
[[maybe_unused]] const bool webEngineReady = [] {
    QtWebEngineQuick::initialize();
    return true;
}();

} // namespace
