/*
 * Finds QML items by object name and clicks them through their window, so that a click takes the
 * route of real mouse input.
 */
#pragma once

#include "support/qmltesting.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora::test {

inline QQuickItem *itemIn(QQuickWindow &window, const char *name)
{
    QQuickItem *found = findInVisualTree(window.contentItem(), QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// A real press and release at the middle of `target`.
inline void clickItem(QQuickWindow &window, QQuickItem *target)
{
    // A null target ends only this helper; the calling test runs on.
    ASSERT_TRUE(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace quillora::test
