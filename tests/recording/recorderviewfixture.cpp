#include "recorderviewfixture.h"

#include <QTest>

namespace quillora::test {
namespace {

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *itemNamed(QQuickWindow &window, const QString &name) { return findItem(window.contentItem(), name); }

bool isShown(QQuickWindow &window, const QString &name)
{
    QQuickItem *item = itemNamed(window, name);
    return item && item->isVisible();
}

void clickItem(QQuickWindow &window, const QString &name)
{
    QQuickItem *item = itemNamed(window, name);
    ASSERT_TRUE(item) << name.toStdString();
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name.toStdString();
    QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint());
}

} // namespace quillora::test
