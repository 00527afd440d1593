#pragma once

#include "capture/subject.h"

#include <QString>

namespace quillora {

class FormulaCorrectionService;
class SubjectManager;

// The annotation system text for a primary subject and the enabled ones: the
// primary subject's name, the enabled names in declaration order, the primary
// subject's hint (also when it is not enabled).
QString buildAnnotationSystemPrompt(Subject primary, SubjectSet enabled);

// The system texts of the frame-reading requests, built afresh on every call from
// the user's subjects and newest corrections, so the next capture sees a
// correction saved a moment ago.
class VisionPrompts {
public:
    VisionPrompts(const SubjectManager &subjects, const FormulaCorrectionService &corrections)
        : m_subjects(subjects), m_corrections(corrections)
    {
    }

    // Over the shared manager and correction service.
    static VisionPrompts shared();

    // The base text, the primary subject's hint and the five newest corrections.
    QString buildVisionSystemPrompt() const;
    QString buildAnnotationSystemPrompt() const;

private:
    const SubjectManager &m_subjects;
    const FormulaCorrectionService &m_corrections;
};

} // namespace quillora
