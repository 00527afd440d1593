#pragma once

#include <QString>

#include <functional>

namespace quillora {

// Puts a secret (a meeting's passcode) on the clipboard as plain text, marked so that
// clipboard managers keep no copy of it.
using SecretClipboard = std::function<void(const QString &secret)>;

// The system clipboard's: its contents replaced, with "x-kde-passwordManagerHint"
// set to "secret" beside the text.
SecretClipboard systemSecretClipboard();

} // namespace quillora
