/*
 * Assembles the system texts for reading and annotating a frame by joining fixed passages with the
 * user's current state: subjects from the subject manager, recent corrections from the correction
 * service. The free function works from plain values alone. The method of the same name only
 * supplies it with the manager's active and enabled subjects, and both methods store nothing
 * between calls.
 */
#include "capture/visionprompts.h"

#include "capture/formulacorrectionservice.h"
#include "capture/subjectmanager.h"
#include "capture/visionprompttexts.h"

#include <QStringList>

namespace quillora {

namespace {

constexpr int fewShotExamples = 5;

} // namespace

QString buildAnnotationSystemPrompt(Subject primary, SubjectSet enabled)
{
    QStringList enabledNames;
    for (Subject subject : enabled.toList())
        enabledNames.append(subjectRawValue(subject));
    return annotationOpeningText() + subjectRawValue(primary) + QStringLiteral("\n  • Enabled categories: ") +
           enabledNames.join(QStringLiteral(", ")) + QStringLiteral("\n  • Hint for primary subject: ") +
           subjectPromptHint(primary) + annotationClosingText();
}

VisionPrompts VisionPrompts::shared()
{
    return VisionPrompts(SubjectManager::shared(), FormulaCorrectionService::shared());
}

QString VisionPrompts::buildVisionSystemPrompt() const
{
    return visionBaseText() + QStringLiteral("\n\nSubject context: ") + subjectPromptHint(m_subjects.activeSubject()) +
           u'\n' + m_corrections.buildFewShotPrompt(fewShotExamples);
}

QString VisionPrompts::buildAnnotationSystemPrompt() const
{
    // The namespace is spelled out because the unqualified name would find this member, which
    // takes no arguments, and not the free function.
    return quillora::buildAnnotationSystemPrompt(m_subjects.activeSubject(), m_subjects.enabledSubjects());
}

} // namespace quillora
