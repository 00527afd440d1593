#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

class PlayerViewModel;

// The transcript paste sheet: the pasted text, its live entry count, and the import
// that stores the entries as the open video's transcript. Made by the sheet itself,
// so every presentation starts empty; lives on the GUI thread.
class PasteTranscriptController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::PlayerViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QString pastedText READ pastedText WRITE setPastedText NOTIFY pastedTextChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY pastedTextChanged)
    Q_PROPERTY(bool canImport READ canImport NOTIFY pastedTextChanged)
    // Empty unless the last import could not be stored.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using QObject::QObject;

    PlayerViewModel *viewModel() const { return m_viewModel.data(); }
    void setViewModel(PlayerViewModel *viewModel);
    QString pastedText() const { return m_pastedText; }
    void setPastedText(const QString &text);
    // "<n> segments detected", with no singular form.
    QString countText() const;
    // Whether the text holds more than whitespace and line ends.
    bool canImport() const { return !m_pastedText.trimmed().isEmpty(); }
    QString errorText() const { return m_errorText; }

    // Stores the parsed entries as new segments of the open video in one write and
    // shows them; asks to close the sheet only once they are stored. With no video
    // open, or nothing parsed, nothing happens.
    Q_INVOKABLE void importPastedTranscript();

Q_SIGNALS:
    void viewModelChanged();
    void pastedTextChanged();
    void errorTextChanged();
    void dismissRequested();

private:
    void setErrorText(const QString &text);

    QPointer<PlayerViewModel> m_viewModel;
    QString m_pastedText;
    QString m_errorText;
};

} // namespace quillora
