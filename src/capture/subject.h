#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace quillora {

// The eight academic subjects of the notation tools. Each names a symbol palette,
// an icon and the hint the frame-reading prompts send; the user picks a primary
// one and a set of enabled ones (SubjectManager).
namespace Subjects {
Q_NAMESPACE
QML_NAMED_ELEMENT(Subject)

// Declaration order is the order in which every list of subjects is shown or sent.
enum class Subject : std::uint8_t {
    math,
    chemistry,
    physics,
    economics,
    statistics,
    programming,
    music,
    linguistics,
};
Q_ENUM_NS(Subject)
} // namespace Subjects

using Subjects::Subject;

inline constexpr std::array<Subject, 8> allSubjects{
    Subject::math,       Subject::chemistry,   Subject::physics, Subject::economics,
    Subject::statistics, Subject::programming, Subject::music,   Subject::linguistics,
};

// The name shown to the user and the stored form: "Math", …, "Code" for programming.
QString subjectRawValue(Subject subject);
// The subject whose raw value is exactly `raw` (case-sensitive).
std::optional<Subject> subjectFromRawValue(const QString &raw);
// The name of the subject's icon in the symbol table ("function", "flask", …).
QString subjectIcon(Subject subject);
// The one sentence the frame-reading prompts send about the subject.
QString subjectPromptHint(Subject subject);

// A set of subjects. It has no order of its own; toList() walks the declaration order.
class SubjectSet {
public:
    constexpr SubjectSet() = default;
    SubjectSet(std::initializer_list<Subject> subjects);
    static SubjectSet all();

    bool contains(Subject subject) const { return m_bits & bit(subject); }
    void insert(Subject subject) { m_bits |= bit(subject); }
    void remove(Subject subject) { m_bits &= std::uint8_t(~bit(subject)); }
    bool isEmpty() const { return m_bits == 0; }
    int size() const;
    QList<Subject> toList() const;

    bool operator==(const SubjectSet &) const = default;

private:
    static constexpr std::uint8_t bit(Subject subject) { return std::uint8_t(1u << unsigned(subject)); }
    std::uint8_t m_bits = 0;
};

} // namespace quillora
