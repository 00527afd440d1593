/*
 * Creates QML objects for tests, finds items in them and waits for windows to draw. Both creation
 * functions build a component and hand it to one helper, which turns load and compile errors into
 * test failures. The waits run the event loop up to the shared ceiling and report a timeout as
 * false, leaving the caller to check it.
 */
#include "support/qmltesting.h"
#include "support/waitceiling.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

std::unique_ptr<QObject> create(QQmlEngine &engine, QQmlComponent &component, const QVariantMap &properties)
{
    if (component.isLoading() && !QTest::qWaitFor([&] { return !component.isLoading(); }, test::waitCeiling())) {
        ADD_FAILURE() << "the component did not load: " << component.url().toString().toStdString();
        return nullptr;
    }
    // Qt 6.4 crashes when asked to create from a component that failed to compile.
    if (component.isError()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    // Initial properties are set before creation completes, so required properties can be supplied
    // this way. The caller owns the result, which outlives the component.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    if (!object) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    return object;
}

} // namespace

std::unique_ptr<QQmlEngine> makeQmlEngine()
{
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    return engine;
}

std::unique_ptr<QObject> createFromText(QQmlEngine &engine, const QByteArray &qml, const QVariantMap &properties)
{
    QQmlComponent component(&engine);
    // Relative URLs in the text resolve against this one: "Icon.qml" becomes qrc:/test/Icon.qml.
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Inline.qml")));
    return create(engine, component, properties);
}

std::unique_ptr<QObject> createFromUrl(QQmlEngine &engine, const QUrl &url, const QVariantMap &properties)
{
    QQmlComponent component(&engine, url);
    return create(engine, component, properties);
}

// Searches breadth first with a queue, so a match nearer the root wins over a deeper one. An item
// can be both a QObject child and a visual child, hence the set of objects already visited.
QObject *findInScene(QObject *root, const QString &name)
{
    QList<QObject *> pending{root};
    QSet<QObject *> seen;
    while (!pending.isEmpty()) {
        QObject *object = pending.takeFirst();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        if (object->objectName() == name)
            return object;
        pending.append(object->children());
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems())
                pending.append(child);
        } else if (auto *window = qobject_cast<QQuickWindow *>(object)) {
            pending.append(window->contentItem());
        }
    }
    return nullptr;
}

bool showAndWait(QQuickWindow &window)
{
    // Watching starts before show(), since the first frame may be swapped during the waits below.
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.show();
    // Without a window manager nothing activates a window by itself; keyboard focus
    // and the focused object need an active one.
    window.requestActivate();
    if (!QTest::qWaitForWindowExposed(&window, test::waitCeiling()) || !QTest::qWaitForWindowActive(&window, test::waitCeiling()))
        return false;
    // wait() returns only on a new signal. If one frame came during activation, the spy already
    // holds it, and waiting for another could time out on an idle window.
    return !frames.isEmpty() || frames.wait(waitCeiling());
}

bool waitForNextFrame(QQuickWindow &window)
{
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    // An idle window draws nothing, so without this request there might be no frame to wait for.
    window.update();
    return frames.wait(waitCeiling());
}

QQuickItem *findInVisualTree(QQuickItem *root, const QString &name)
{
    // One test covers two cases: a null root comes back as null, a matching one as itself.
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findInVisualTree(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *menuItemAt(QObject *menu, int index)
{
    QQuickItem *item = nullptr;
    // The call goes by method name, so the menu's C++ type is not needed; the item stays null if
    // the call fails.
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

} // namespace quillora::test
