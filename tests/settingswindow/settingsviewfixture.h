#pragma once

#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

// GoogleTest shows a QString as its text, so a failed comparison is readable.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace quillora::test {

// A fresh home and settings file per test, and waits that serve the event loop.
class SettingsWindowTest : public TempHomeTest {
protected:
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = test::waitCeiling())
    {
        return QTest::qWaitFor(condition, timeoutMs);
    }
    // The settings file as the next start reads it.
    static QString settingsFileText()
    {
        QSettings settings;
        settings.sync();
        return QString::fromUtf8(readFile(settings.fileName()));
    }
};

// A window on the test X server holding what a test builds in QML, and the ways a
// user reaches its items: by name, scrolled into sight, clicked.
class SettingsViewTest : public SettingsWindowTest {
protected:
    void TearDown() override { window.reset(); }

    // `qml` is a Window; `properties` its required properties.
    void show(const QByteArray &qml, const QVariantMap &properties = {})
    {
        window = createFromText(*engine, qml, properties);
        ASSERT_TRUE(window);
        ASSERT_TRUE(showAndWait(quickWindow()));
    }
    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }

    // Searches the visual tree: items of repeaters and loaders are no QObject children.
    static QQuickItem *findItem(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *item(const QString &name, QQuickItem *below = nullptr)
    {
        QQuickItem *found = findItem(below ? below : quickWindow().contentItem(), name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    bool isShown(const QString &name, QQuickItem *below = nullptr)
    {
        QQuickItem *found = findItem(below ? below : quickWindow().contentItem(), name);
        return found && found->isVisible();
    }
    QString textOf(const QString &name, QQuickItem *below = nullptr)
    {
        QQuickItem *found = item(name, below);
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    // Scrolls the page's column so that `target` is on screen, then clicks its middle.
    void click(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        scrollIntoView(target);
        QTest::mouseClick(&quickWindow(), Qt::LeftButton, {},
                          target->mapToScene(target->boundingRect().center()).toPoint());
        QCoreApplication::processEvents();
    }
    void scrollIntoView(QQuickItem *target)
    {
        for (QQuickItem *parent = target->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable"))
                continue;
            const QRectF inFlickable = target->mapRectToItem(parent->property("contentItem").value<QQuickItem *>(),
                                                             target->boundingRect());
            const double viewport = parent->height();
            const double top = parent->property("contentY").toDouble();
            if (inFlickable.top() < top || inFlickable.bottom() > top + viewport) {
                const double maxY = std::max(0.0, parent->property("contentHeight").toDouble() - viewport);
                parent->setProperty("contentY", std::clamp(inFlickable.center().y() - viewport / 2, 0.0, maxY));
            }
            QCoreApplication::processEvents();
            return;
        }
    }
    // Types `text` into the focused item, one key at a time.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&quickWindow(), c.toLatin1());
    }
    void screenshot(const QString &name)
    {
        EXPECT_TRUE(waitForNextFrame(quickWindow()));
        saveScreenshot(quickWindow(), name);
    }

    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    std::unique_ptr<QObject> window;
};

} // namespace quillora::test
