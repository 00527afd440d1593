// The QML modules the live views use, linked in statically.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quillora_LivePlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)
