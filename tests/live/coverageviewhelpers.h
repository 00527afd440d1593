#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora::test {

// The first item below `root` with that objectName, searched in the visual tree:
// delegates of repeaters and lists, and open popups, are not QObject children of
// the item that shows them.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

inline QQuickItem *itemIn(QQuickWindow &window, const char *name)
{
    QQuickItem *found = findItem(window.contentItem(), QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// A real press and release at the middle of `target`.
inline void clickItem(QQuickWindow &window, QQuickItem *target)
{
    ASSERT_TRUE(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace quillora::test
