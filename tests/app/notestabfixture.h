/*
 * Puts a NotesTab into a window 350 wide and gives tests helpers to find its items, type into it
 * and store captures for it to show. SetUp() builds the controller on the model and database that
 * PlayerTest made; the test then calls show() to create the window. The item and key helpers read
 * that window, so they come after show(), and addCapture() comes after openVideo(), whose video id
 * it stores.
 */
#pragma once

#include "app/appevents.h"
#include "app/mainwindowcontroller.h"
#include "player/playerfixture.h"
#include "support/qmltesting.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora::test {

// The Notes tab in a window as wide as the side panel, over a window controller
// with the key handler installed and a player model with fake players.
class NotesTabTest : public PlayerTest {
protected:
    void SetUp() override
    {
        // The base goes first: the controller below is built on its model and database.
        PlayerTest::SetUp();
        controller = std::make_unique<MainWindowController>(MainWindowCollaborators{
            .events = events, .viewModel = *model, .makePipeline = nullptr, .openPanel = nullptr, .database = db.get()});
        controller->handleMainWindowAppear();
    }
    void TearDown() override
    {
        // Torn down against the order of creation: the QML holds a plain pointer to the
        // controller, and the controller was given the base's database pointer.
        window.reset();
        controller.reset();
        PlayerTest::TearDown();
    }

    void show(int height = 560)
    {
        window = createFromText(*engine, R"(
import QtQuick
import Quillora.App
import Quillora.Player
import Quillora.Ui
Window {
    id: win
    required property MainWindowController controller
    required property int startHeight
    width: 350; height: startHeight
    color: ThemeManager.surfaceColor
    NotesTab {
        anchors.fill: parent
        controller: win.controller
    }
})",
                                      {{"controller", QVariant::fromValue(controller.get())}, {"startHeight", height}});
        // A failed ASSERT leaves show() but not the test that called it.
        ASSERT_TRUE(window);
        // This window is the main window for the keys: they act only there.
        controller->setWindow(&quickWindow());
        ASSERT_TRUE(showAndWait(quickWindow()));
    }
    void openVideo()
    {
        model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("talk.mp4"))));
        videoId = model->currentVideo()->id;
    }

    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    QQuickItem *named(const QString &name)
    {
        // A missing name fails the test yet still returns null, so a caller that uses the item
        // needs it to exist.
        auto *found = findInVisualTree(quickWindow().contentItem(), name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    // A slide picture in the temporary home.
    QString makeSlide(const QString &name, QColor colour)
    {
        const QString path = home.path() + u'/' + name;
        QImage slide(320, 180, QImage::Format_RGB32);
        slide.fill(colour);
        // The unnamed painter ends with this statement, so the drawing is finished before the
        // save.
        QPainter(&slide).fillRect(40, 40, 240, 30, Qt::white);
        EXPECT_TRUE(slide.save(path));
        return path;
    }
    void addCapture(const char *id, double seconds, const QString &imagePath, std::optional<QString> ocr,
                    std::optional<QString> annotation)
    {
        ASSERT_TRUE(db->insertCapturedFrame(CapturedFrame{id, videoId, seconds, imagePath, ocr, annotation, 1}).ok());
    }
    QQuickItem *editor() { return named(QStringLiteral("noteField")); }
    QString editorText() { return editor()->property("text").toString(); }
    QPoint centreOf(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void type(const QString &text)
    {
        // The keys go to the window and from there to the item with focus. Characters outside
        // Latin-1 become 0, so the text must stay within it.
        for (QChar c : text)
            QTest::keyClick(&quickWindow(), c.toLatin1());
    }

    AppEvents events;
    std::unique_ptr<MainWindowController> controller;
    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    std::unique_ptr<QObject> window;
    QString videoId;
};

} // namespace quillora::test
