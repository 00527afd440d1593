#pragma once

#include "player/transcript/pastedtranscript.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <vector>

namespace quillora {

class PlayerViewModel;

// The transcript paste sheet: the pasted text, its entry count, and the import that
// stores the entries as the open video's transcript. The text is counted once
// typing pauses, on a worker thread: a paste of a long transcript takes seconds to
// read, which must not fall on every keystroke. Made by the sheet itself, so every
// presentation starts empty; lives on the GUI thread.
class PasteTranscriptController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::PlayerViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QString pastedText READ pastedText WRITE setPastedText NOTIFY pastedTextChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countTextChanged)
    // True from a change of the text until its count is shown.
    Q_PROPERTY(bool isCounting READ isCounting NOTIFY isCountingChanged)
    Q_PROPERTY(bool canImport READ canImport NOTIFY pastedTextChanged)
    // Empty unless the last import could not be stored.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    // How long typing must pause before the text is counted again.
    static constexpr std::chrono::milliseconds kCountDelay{300};

    explicit PasteTranscriptController(QObject *parent = nullptr);

    PlayerViewModel *viewModel() const { return m_viewModel.data(); }
    void setViewModel(PlayerViewModel *viewModel);
    QString pastedText() const { return m_pastedText; }
    void setPastedText(const QString &text);
    // "1 segment detected", "<n> segments detected" of the text last counted.
    QString countText() const { return m_countText; }
    bool isCounting() const { return m_countedRevision != m_revision; }
    // Whether the text holds more than whitespace and line ends.
    bool canImport() const;
    QString errorText() const { return m_errorText; }

    // Stores the parsed entries as new segments of the open video in one write and
    // shows them; asks to close the sheet only once they are stored. A text not yet
    // counted is counted first. With no video open, or nothing parsed, nothing happens.
    Q_INVOKABLE void importPastedTranscript();

Q_SIGNALS:
    void viewModelChanged();
    void pastedTextChanged();
    void countTextChanged();
    void isCountingChanged();
    void errorTextChanged();
    void dismissRequested();

private:
    QCoro::Task<> countPastedText();
    void storeEntries();
    void setCountText(const QString &text);
    void setErrorText(const QString &text);

    QPointer<PlayerViewModel> m_viewModel;
    QString m_pastedText;
    // Each change of the text is a new revision; the entries are those of one.
    quint64 m_revision = 0;
    quint64 m_countedRevision = 0;
    std::vector<PastedTranscriptEntry> m_entries;
    QString m_countText;
    QTimer m_countDelay;
    bool m_isParsing = false;
    // The video an import was asked for while its text was still being counted.
    QString m_importWaitingFor;
    QString m_errorText;
};

} // namespace quillora
