#pragma once

#include "export/exportfeedback.h"
#include "export/pack/quillorapack.h"

#include <QString>

#include <cstdint>

// Every text the pack commands show: the alerts, the two file dialogs and the
// export sheet. Pure, so each text is tested alone.
namespace quillora::PackMessages {

// "Added 3 videos" and what came along, or "Already in your library" naming the
// pack file (`packFileName`, such as "Talk.quillora") without its last extension.
Alert importSummary(const QuilloraPack::ImportSummary &summary, const QString &packFileName);
// The warning "Quillora Pack" with the failure's own sentence.
Alert packError(const QuilloraPack::PackFailure &failure);

QString openPanelMessage();
QString openPanelAcceptLabel();
QString savePanelMessage();
QString savePanelAcceptLabel();
// The save dialog's first name: the suggestion with every "/", then every ":", made "-".
QString packFileName(const QString &suggestedName);
// "Include recordings (1.5 GB) — so they play on the other computer".
QString includeRecordingsTitle(std::int64_t bytes);
// Decimal units, as file sizes are shown: 1 kB = 1000 bytes.
QString formattedByteCount(std::int64_t bytes);

QString sheetTitle();
QString sheetNote();
// "Export 1 Video…", "Export 2 Videos…".
QString exportButtonTitle(int selectedCount);

} // namespace quillora::PackMessages
