#pragma once

#include "base/result.h"
#include "recording/mirror/windowpicker.h"
#include "recording/x11/x11windowlist.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace quillora {

// Quillora's own window picker, where the desktop has none to offer: the windows of
// other programs as a list (WindowPickerDialog.qml shows it while `shown`), picked
// with a click or the keyboard. Exists as a list only while shown, so nothing picked
// later reaches an observer. GUI thread.
class WindowPickerModel : public QAbstractListModel, public WindowPicker {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window mirror makes its picker.")
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString emptyNote READ emptyNote CONSTANT)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // the window's title, or its application's name when it has none
        ApplicationRole,              // the application's name under the title; empty when already above
    };

    // The windows to list, or the sentence saying why none can be mirrored here.
    using WindowLister = std::function<Result<QList<X11Window>, QString>()>;

    // By default the windows of this desktop's X server (pickablewindows.h).
    explicit WindowPickerModel(WindowLister lister = {}, QObject *parent = nullptr);

    void present(std::shared_ptr<const PickerObserver> observer) override;
    void dismiss() override;

    // The person's answers, from the dialog.
    Q_INVOKABLE void pick(int row);
    Q_INVOKABLE void cancel();

    bool isShown() const { return m_observer != nullptr; }
    QString windowTitle() const;
    QString heading() const;
    QString emptyNote() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void shownChanged();

private:
    // Hides the list and gives the observer that was waiting for an answer.
    std::shared_ptr<const PickerObserver> hide();

    WindowLister m_lister;
    QList<X11Window> m_windows;
    std::shared_ptr<const PickerObserver> m_observer; // while shown
};

} // namespace quillora
