#pragma once

#include "fakerecorderparts.h"
#include "sessionfixture.h"
#include "support/qmltesting.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace quillora::test {

// What the recording views' tests do to a window: find, click, wait.
QQuickItem *itemNamed(QQuickWindow &window, const QString &name);
// Whether the named item is shown: it and every item above it visible.
bool isShown(QQuickWindow &window, const QString &name);
void clickItem(QQuickWindow &window, const QString &name);

} // namespace quillora::test
