#pragma once

#include "ai/providers/aiprovidertype.h"

#include <QMetaType>

namespace quillora {

// Which provider type each task asks first. Not kept between launches: every run
// starts from these defaults.
struct ProviderRouting {
    AIProviderType extraction = AIProviderType::Gemini; // per-chunk extraction of the brief
    AIProviderType synthesis = AIProviderType::Anthropic; // brief synthesis, analysis, compiled documents
    AIProviderType qa = AIProviderType::OpenAI; // read by no provider choice

    friend bool operator==(const ProviderRouting &, const ProviderRouting &) = default;
};

} // namespace quillora

Q_DECLARE_METATYPE(quillora::ProviderRouting)
