#include "player/playerviewmodel.h"

namespace quillora {

void PlayerViewModel::updateCaptureText(const QString &frameId, const std::optional<QString> &annotation,
                                        const std::optional<QString> &ocrText)
{
    // A failed write is not reported: the reload shows what is stored either way.
    (void)m_database.updateCapturedFrameText(frameId, annotation, ocrText);
    loadCapturedFrames();
}

void PlayerViewModel::updateCaptureTextValues(const QString &frameId, const QVariant &annotation,
                                              const QVariant &ocrText)
{
    const auto text = [](const QVariant &value) {
        return value.isNull() || !value.isValid() ? std::nullopt : std::optional<QString>(value.toString());
    };
    updateCaptureText(frameId, text(annotation), text(ocrText));
}

} // namespace quillora
