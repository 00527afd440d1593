/*
 * Builds the function that replaces the clipboard's contents with a secret and its hint.
 */
#include "recording/session/secretclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quillora {

SecretClipboard systemSecretClipboard()
{
    return [](const QString &secret) {
        auto data = std::make_unique<QMimeData>();
        data->setText(secret);
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
        // The clipboard takes ownership of the data, so the pointer is released, not kept.
        QGuiApplication::clipboard()->setMimeData(data.release());
    };
}

} // namespace quillora
