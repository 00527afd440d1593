#pragma once

#include <QString>
#include <QStringList>

namespace quillora {

// A modal alert as the exports and imports show it.
struct Alert {
    enum class Style { informational, warning };

    Style style = Style::informational;
    QString text;
    QString informativeText;
    // The first is the default (Return), the last answers Escape; none gives the
    // one "OK" button.
    QStringList buttons;
};

// How exports and imports answer the user once they are done: an alert, or the
// written file shown in the file manager. The application gives the desktop's,
// tests a recorder. GUI thread.
class ExportFeedback {
public:
    virtual ~ExportFeedback() = default;

    // Modal; the index of the pressed button.
    virtual int showAlert(const Alert &alert) = 0;
    // Shows the file selected in the file manager; returns at once.
    virtual void revealFile(const QString &path) = 0;
};

// The desktop's: a message box, and the file manager through its D-Bus interface
// (the folder opened when no file manager answers, and an alert naming the file's
// full path when nothing can open it).
class DesktopFeedback : public ExportFeedback {
public:
    int showAlert(const Alert &alert) override;
    void revealFile(const QString &path) override;
};

} // namespace quillora
