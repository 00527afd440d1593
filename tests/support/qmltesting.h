#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

#include <memory>

class QQuickItem;
class QQuickWindow;

namespace quillora::test {

// A QML engine that finds our modules where the build puts them (qrc:/qt/qml).
std::unique_ptr<QQmlEngine> makeQmlEngine();

// Builds the component `qml` (source text) with `properties`; the test owns the
// object. A component error fails the test and gives nullptr.
std::unique_ptr<QObject> createFromText(QQmlEngine &engine, const QByteArray &qml,
                                        const QVariantMap &properties = {});
// Builds the component at `url` ("qrc:/qt/qml/Quillora/App/qml/Main.qml") likewise.
std::unique_ptr<QObject> createFromUrl(QQmlEngine &engine, const QUrl &url, const QVariantMap &properties = {});

// Shows and activates `window`, and waits for it to be exposed and for its first frame.
bool showAndWait(QQuickWindow &window);
// Asks `window` for a frame and waits until it is drawn: whatever changed before is
// laid out and on the screen.
bool waitForNextFrame(QQuickWindow &window);

// The first object below `root` (itself included) with that objectName.
template <typename T = QObject>
T *findNamed(QObject *root, const QString &name)
{
    if (root && root->objectName() == name)
        return qobject_cast<T *>(root);
    return root ? root->findChild<T *>(name) : nullptr;
}

// The first object below `root` (itself included) with that objectName, through the
// object tree and the visual tree: the delegates of a Repeater or a list view, and
// what a window shows, are only in the latter.
QObject *findInScene(QObject *root, const QString &name);
template <typename T = QObject>
T *findInScene(QObject *root, const QString &name)
{
    return qobject_cast<T *>(findInScene(root, name));
}

// The first item with that objectName in the visual tree below `root` (itself
// included), depth first: delegates of repeaters, lists and loaders, and open
// popups, are no QObject children of the item that shows them. Null for a null root.
QQuickItem *findInVisualTree(QQuickItem *root, const QString &name);

// Item `index` of a Menu.
QQuickItem *menuItemAt(QObject *menu, int index);

} // namespace quillora::test
