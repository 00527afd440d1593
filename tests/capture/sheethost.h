#pragma once

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace quillora::test {

// Stands in for the window that opens a capture tool sheet: a shown window of its
// own, and the engine the sheets are built in.
class SheetHost {
public:
    SheetHost();
    ~SheetHost();

    QQuickWindow &window() { return *m_window; }
    QQmlEngine &engine() { return *m_engine; }

    // Builds the sheet `file` ("MathEditorView.qml") over the host window with
    // `properties`, shows it and waits for its first frame; nullptr (with a
    // failure) when it does not load.
    std::unique_ptr<QQuickWindow> open(const QString &file, const QVariantMap &properties = {},
                                       QWindow *over = nullptr);

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

// The item named `name` in `window`'s scene (popups included), or nullptr.
QQuickItem *findItem(QQuickWindow &window, const QString &name);
// The same, with a failure when there is none.
QQuickItem *namedItem(QQuickWindow &window, const QString &name);
// A left click in the middle of `item`.
void clickItem(QQuickItem *item);
// Moves the pointer over the middle of `item`.
void hoverItem(QQuickItem *item);

} // namespace quillora::test
