/*
 * Finds items by name in a window's visual tree for the recording views' tests, and clicks them
 * with real mouse events.
 */
#include "recorderviewfixture.h"

#include <QTest>

namespace quillora::test {

QQuickItem *itemNamed(QQuickWindow &window, const QString &name) { return findInVisualTree(window.contentItem(), name); }

bool isShown(QQuickWindow &window, const QString &name)
{
    QQuickItem *item = itemNamed(window, name);
    return item && item->isVisible();
}

void clickItem(QQuickWindow &window, const QString &name)
{
    QQuickItem *item = itemNamed(window, name);
    // These assertions leave only clickItem; the calling test carries on after a failure.
    ASSERT_TRUE(item) << name.toStdString();
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name.toStdString();
    QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint());
}

} // namespace quillora::test
