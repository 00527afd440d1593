#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the settings window ("quillora.settings"): refused
// keyring calls, failed model switches and downloads, clean-ups and their
// refusals. Silent unless switched on, e.g. with
// QT_LOGGING_RULES="quillora.settings.info=true"; warnings show by default.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace quillora
