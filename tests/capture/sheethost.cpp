/*
 * Builds QML sheets over a real host window and gives the tests ways to find, click and hover
 * their items. A test makes a host, opens a sheet through it, looks up an item by object name and
 * passes that item to the mouse helpers.
 */
#include "sheethost.h"

#include "support/qmltesting.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Statically linked QML modules have to be imported by name, and the macro must stand outside any
// namespace.
Q_IMPORT_QML_PLUGIN(Quillora_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

namespace quillora::test {

SheetHost::SheetHost() : m_engine(makeQmlEngine()), m_window(std::make_unique<QQuickWindow>())
{
    m_window->setTitle(QStringLiteral("Host"));
    m_window->resize(900, 700);
    EXPECT_TRUE(showAndWait(*m_window));
}

SheetHost::~SheetHost() = default;

std::unique_ptr<QQuickWindow> SheetHost::open(const QString &file, const QVariantMap &properties, QWindow *over)
{
    QVariantMap all = properties;
    // Inserted last, so it replaces a transientParent given by the caller; use the third argument
    // for another parent.
    all.insert(QStringLiteral("transientParent"), QVariant::fromValue<QWindow *>(over ? over : m_window.get()));
    std::unique_ptr<QObject> object =
        createFromUrl(*m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillora/Capture/qml/") + file), all);
    std::unique_ptr<QQuickWindow> sheet(qobject_cast<QQuickWindow *>(object.get()));
    if (!sheet) {
        ADD_FAILURE() << file.toStdString() << " is not a window";
        return nullptr;
    }
    // Both pointers hold the same object here, so one must let go or it would be deleted twice.
    object.release();
    EXPECT_TRUE(showAndWait(*sheet)) << file.toStdString();
    return sheet;
}

namespace {

// Walks the visual tree: a Repeater's items are not QObject children of anything found by name.
QQuickItem *findInScene(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findInScene(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *findItem(QQuickWindow &window, const QString &name) { return findInScene(window.contentItem(), name); }

QQuickItem *namedItem(QQuickWindow &window, const QString &name)
{
    QQuickItem *item = findItem(window, name);
    EXPECT_NE(item, nullptr) << "no item named " << name.toStdString();
    return item;
}

void clickItem(QQuickItem *item)
{
    // Ends just this helper; the calling test goes on after the failure.
    ASSERT_NE(item, nullptr);
    const QPoint centre = item->mapToScene(item->boundingRect().center()).toPoint();
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre);
}

void hoverItem(QQuickItem *item)
{
    ASSERT_NE(item, nullptr);
    const QPoint centre = item->mapToScene(item->boundingRect().center()).toPoint();
    // Two moves, so a pointer already resting on the centre still moves.
    QTest::mouseMove(item->window(), centre - QPoint(3, 3));
    QTest::mouseMove(item->window(), centre);
}

} // namespace quillora::test
