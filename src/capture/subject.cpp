/*
 * Keeps the fixed facts of each subject in one table indexed by the enum's value, and packs a set
 * of subjects into the bits of one byte. Lookups by subject go straight to a table row, while the
 * lookup by name compares row after row. The set's bits follow the same numbering as the table,
 * and its listing walks `allSubjects` to get a stable order.
 */
#include "capture/subject.h"

#include <bit>

namespace quillora {

namespace {

struct SubjectFacts {
    const char16_t *rawValue;
    const char16_t *icon;
    const char16_t *promptHint;
};

// In declaration order.
constexpr SubjectFacts facts[] = {
    {u"Math", u"function",
     u"This is a math/linear algebra lecture. Look for matrices, vectors, equations, proofs."},
    {u"Chemistry", u"flask",
     u"This is a chemistry lecture. Look for molecular formulas, chemical equations, reaction arrows, element "
     u"symbols, structural formulas."},
    {u"Physics", u"atom",
     u"This is a physics lecture. Look for equations with units, force diagrams, circuit symbols, wave notation."},
    {u"Economics", u"chart.line.uptrend.xyaxis",
     u"This is an economics lecture. Look for supply/demand notation, elasticity formulas, GDP equations, currency "
     u"symbols, graph labels."},
    {u"Statistics", u"chart.bar",
     u"This is a statistics lecture. Look for probability notation, distributions, hypothesis tests, regression "
     u"formulas."},
    {u"Code", u"chevron.left.forwardslash.chevron.right",
     u"This is a programming tutorial. Look for code syntax, function definitions, variable names, algorithms, data "
     u"structures."},
    {u"Music", u"music.note",
     u"This is a music lesson. Look for musical notation, chord symbols, tempo markings, key signatures."},
    {u"Linguistics", u"character.textbox",
     u"This is a linguistics lecture. Look for IPA phonetic symbols, syntax trees, morphological notation."},
};
// Catches a missing or an extra row but not two swapped ones; their order has to be kept by hand.
static_assert(std::size(facts) == allSubjects.size());

// The subject must be a declared enum value, since the index is not checked.
const SubjectFacts &factsOf(Subject subject) { return facts[std::size_t(subject)]; }

} // namespace

QString subjectRawValue(Subject subject) { return QString::fromUtf16(factsOf(subject).rawValue); }

std::optional<Subject> subjectFromRawValue(const QString &raw)
{
    // The stored names are compared, not the enumerators: "Code" finds programming, while
    // "programming" and "math" find nothing.
    for (Subject subject : allSubjects) {
        if (raw == QStringView(factsOf(subject).rawValue))
            return subject;
    }
    return std::nullopt;
}

QString subjectIcon(Subject subject) { return QString::fromUtf16(factsOf(subject).icon); }

QString subjectPromptHint(Subject subject) { return QString::fromUtf16(factsOf(subject).promptHint); }

SubjectSet::SubjectSet(std::initializer_list<Subject> subjects)
{
    // A repeated subject sets the same bit again, so duplicates count once.
    for (Subject subject : subjects)
        insert(subject);
}

SubjectSet SubjectSet::all()
{
    SubjectSet set;
    for (Subject subject : allSubjects)
        set.insert(subject);
    return set;
}

// Math and physics are bits 0 and 2, so a set of both is 0b101 and has size 2. The byte is full
// with eight subjects; a ninth needs a wider type here and in `bit`.
int SubjectSet::size() const { return std::popcount(m_bits); }

QList<Subject> SubjectSet::toList() const
{
    QList<Subject> list;
    for (Subject subject : allSubjects) {
        if (contains(subject))
            list.append(subject);
    }
    return list;
}

} // namespace quillora
