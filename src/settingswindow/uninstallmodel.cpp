#include "settingswindow/uninstallmodel.h"

#include "export/desktopsavedialog.h"
#include "export/exportfeedback.h"
#include "export/textfile.h"
#include "settingswindow/settingslogging.h"

#include <QRegularExpression>

#include <algorithm>

namespace quillora {
namespace {

// rwxr-xr-x
constexpr QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;

// C0 and C1 controls and DEL: none may reach a terminal as it is.
bool isControlCharacter(QChar character) { return character.category() == QChar::Other_Control; }

// bash's $'…': backslash and quote escaped, each byte of a control character's
// UTF-8 as \xHH, everything else as it is.
QString ansiCQuoted(const QString &path)
{
    QString quoted = QStringLiteral("$'");
    for (const QChar character : path) {
        if (character == u'\\' || character == u'\'') {
            quoted += u'\\';
            quoted += character;
        } else if (isControlCharacter(character)) {
            for (const char byte : QString(character).toUtf8())
                quoted += QStringLiteral("\\x%1").arg(quint8(byte), 2, 16, QLatin1Char('0'));
        } else {
            quoted += character;
        }
    }
    return quoted + u'\'';
}

} // namespace

UninstallModel::UninstallModel(QObject *parent)
    : QObject(parent),
      m_ownedDialog(std::make_unique<DesktopSaveDialog>()),
      m_ownedFeedback(std::make_unique<DesktopFeedback>()),
      m_dialog(*m_ownedDialog),
      m_feedback(*m_ownedFeedback)
{
}

UninstallModel::UninstallModel(SaveDialog &dialog, ExportFeedback &feedback, QObject *parent)
    : QObject(parent), m_dialog(dialog), m_feedback(feedback)
{
}

UninstallModel::~UninstallModel() = default;

QString UninstallModel::scriptText()
{
    // No path of this computer is written in: the folders are resolved when the
    // script runs, the way the application resolves them, each ending in
    // "/Quillora" with "--" before it and no pattern, so neither where the script
    // is saved nor a user name can change what it removes.
    return QStringList{
        QStringLiteral("#!/bin/bash"),
        QStringLiteral("echo \"Removing Quillora data...\""),
        QStringLiteral("rm -rf -- \"${XDG_DATA_HOME:-$HOME/.local/share}/Quillora\""),
        QStringLiteral("rm -rf -- \"${XDG_CACHE_HOME:-$HOME/.cache}/Quillora\""),
        QStringLiteral("rm -rf -- \"${XDG_CONFIG_HOME:-$HOME/.config}/Quillora\""),
        QStringLiteral("echo \"\""),
        QStringLiteral("echo \"Quillora data removed.\""),
        QStringLiteral("echo \"\""),
        QStringLiteral("echo \"Cleanup complete!\""),
    }
        .join(QLatin1Char('\n'));
}

QString UninstallModel::shellQuoted(const QString &path)
{
    if (std::any_of(path.cbegin(), path.cend(), isControlCharacter))
        return ansiCQuoted(path);
    // Inside double quotes these would expand, or end the quotes, when pasted.
    static const QRegularExpression expands(QStringLiteral(R"(["$`\\!])"));
    if (!path.contains(expands))
        return QLatin1Char('"') + path + QLatin1Char('"');
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString UninstallModel::savedLine() const { return QStringLiteral("Script saved to: ") + m_scriptPath; }

QString UninstallModel::runCommand() const
{
    return QStringLiteral("Run it in a terminal: bash ") + shellQuoted(m_scriptPath);
}

void UninstallModel::saveUninstallScript()
{
    SaveDialogRequest request;
    request.suggestedName = QStringLiteral("uninstall-quillora.sh");
    request.nameFilters = {QStringLiteral("Shell script (*.sh)")};
    request.defaultSuffix = QStringLiteral("sh");
    const std::optional<QString> path = m_dialog.askForSavePath(request);
    if (!path)
        return;
    const Result<void, ExportError> written = writeFileAtomically(*path, scriptText().toUtf8(), executable);
    if (!written) {
        qCWarning(lcSettings).noquote() << "The uninstall script was not saved:" << written.error().description();
        m_feedback.showAlert(Alert{Alert::Style::warning, written.error().description(), {}, {}});
        return;
    }
    m_scriptPath = *path;
    emit scriptSaved();
}

} // namespace quillora
