#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>

#include <functional>

namespace quillora::test {

// Every object named `name` below `root`, searching both the object tree and the
// visual tree (popups and delegates sit in the one or the other), but not inside
// a web view.
inline QList<QObject *> allNamed(QObject *root, const QString &name)
{
    QList<QObject *> found;
    QSet<QObject *> seen;
    std::function<void(QObject *)> visit = [&](QObject *object) {
        if (!object || seen.contains(object))
            return;
        seen.insert(object);
        if (object->objectName() == name)
            found << object;
        // A web view's own items are the web engine's, none of them named by a page;
        // and its library is built without type information, which a sanitized
        // build's type check cannot read.
        if (object->inherits("QQuickWebEngineView"))
            return;
        for (QObject *child : object->children())
            visit(child);
        if (auto *item = qobject_cast<QQuickItem *>(object))
            for (QQuickItem *child : item->childItems())
                visit(child);
    };
    visit(root);
    return found;
}

template <typename T = QQuickItem>
T *firstNamed(QObject *root, const QString &name)
{
    for (QObject *object : allNamed(root, name))
        if (auto *typed = qobject_cast<T *>(object))
            return typed;
    return nullptr;
}

// Those of them that are shown.
inline int visibleCount(QObject *root, const QString &name)
{
    int count = 0;
    for (QObject *object : allNamed(root, name))
        if (auto *item = qobject_cast<QQuickItem *>(object); item && item->isVisible())
            ++count;
    return count;
}

} // namespace quillora::test
