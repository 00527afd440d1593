#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quillora {

class ExportFeedback;
class SaveDialog;

// The uninstall sheet: saves the clean-up script where the user chooses and shows
// the command that runs it. Quillora only writes the script; it never runs it.
// Made afresh with each sheet; GUI thread.
class UninstallModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool scriptGenerated READ scriptGenerated NOTIFY scriptSaved)
    Q_PROPERTY(QString scriptPath READ scriptPath NOTIFY scriptSaved)
    Q_PROPERTY(QString savedLine READ savedLine NOTIFY scriptSaved)
    Q_PROPERTY(QString runCommand READ runCommand NOTIFY scriptSaved)
public:
    // Over the desktop's save dialog and alerts.
    explicit UninstallModel(QObject *parent = nullptr);
    // Both must outlive the model.
    UninstallModel(SaveDialog &dialog, ExportFeedback &feedback, QObject *parent = nullptr);
    ~UninstallModel() override;

    // The script: it removes Quillora's data, cache and settings folders, where the
    // XDG base folders put them when it runs, and nothing else.
    static QString scriptText();
    // `path` as one word for bash, pasteable as it stands: in double quotes, else in
    // single quotes when it holds what double quotes expand, else, when it holds a
    // control character (a tab a terminal would complete at, a line break that would
    // run the line), in $'…' with each such character written as its escape.
    static QString shellQuoted(const QString &path);

    bool scriptGenerated() const { return !m_scriptPath.isEmpty(); }
    QString scriptPath() const { return m_scriptPath; }
    // "Script saved to: <path>".
    QString savedLine() const;
    // "Run it in a terminal: bash <quoted path>".
    QString runCommand() const;

    // "Save Cleanup Script...": asks where, then writes the script there, executable.
    // A cancel changes nothing; a failed write shows an alert and changes nothing.
    Q_INVOKABLE void saveUninstallScript();

signals:
    void scriptSaved();

private:
    std::unique_ptr<SaveDialog> m_ownedDialog;
    std::unique_ptr<ExportFeedback> m_ownedFeedback;
    SaveDialog &m_dialog;
    ExportFeedback &m_feedback;
    QString m_scriptPath;
};

} // namespace quillora
