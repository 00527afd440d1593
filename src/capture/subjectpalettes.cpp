// The eight symbol palettes. Characters with look-alikes (Greek letters against
// mathematical signs, IPA letters against Latin ones, sub- and superscripts) and the
// music signs beyond the Basic Multilingual Plane are written as escapes, so no
// editor or font can swap them.
#include "capture/subjectsymbol.h"

#include <array>

namespace quillora {

namespace {

// One button as plain pointers to UTF-16 literals, which lets the tables below be compile-time
// constants; palette() turns them into strings. The members stand in the same order as those of
// SubjectSymbol, and both the table rows and palette() fill them by position, so reordering them
// here would silently swap texts of the same type.
struct Entry {
    const char16_t *display;
    // May repeat within a table as long as the face differs, because SubjectSymbol::id() joins the
    // two: statistics has "variance" twice, giving the ids "varianceσ²" and "varianceVar".
    const char16_t *label;
    // Appended exactly as written, so the spacing is part of the data: " = " sets itself off from
    // its neighbours, while "∞" joins on directly. A doubled backslash is one backslash in the
    // text.
    const char16_t *output;
};

// Relations and binary operators carry a space on both sides; the other signs carry none. Root and
// matrix insert LaTeX with an empty body to be filled in. The sum is the Greek capital sigma
// U+03A3, not the summation sign U+2211.
constexpr Entry math[] = {
    {u"=", u"equals", u" = "},
    {u"≠", u"not equal", u" ≠ "},
    {u"±", u"plus minus", u" ± "},
    {u"\u00D7", u"times", u" \u00D7 "},
    {u"÷", u"divide", u" ÷ "},
    {u"√", u"sqrt", u"\\sqrt{}"},
    {u"∞", u"infinity", u"∞"},
    {u"\u03C0", u"pi", u"\u03C0"},
    {u"\u03A3", u"sum", u"\u03A3"},
    {u"∫", u"integral", u"∫"},
    {u"∂", u"partial", u"∂"},
    {u"[M]", u"matrix", u"\\begin{bmatrix}  \\end{bmatrix}"},
};

// The outputs are Unicode text rather than LaTeX, with sub- and superscripts as characters of
// their own. The reaction arrows are spaced because they stand between two sides, but the gas and
// precipitate arrows are not, so they attach to the formula before them. The equilibrium constant
// is the one whose face and output spell it differently: a subscript e and a plain q on the
// button, "K_eq" in the notation.
constexpr Entry chemistry[] = {
    {u"\u2192", u"yields", u" \u2192 "},
    {u"\u21CC", u"equilibrium", u" \u21CC "},
    {u"\u2191", u"gas", u"\u2191"},
    {u"\u2193", u"precipitate", u"\u2193"},
    {u"\u0394", u"heat", u"\u0394"},
    {u"°C", u"celsius", u"°C"},
    {u"\u2082", u"subscript 2", u"\u2082"},
    {u"\u2083", u"subscript 3", u"\u2083"},
    {u"\u00B2\u207A", u"2+ charge", u"\u00B2\u207A"},
    {u"\u00B3\u207B", u"3- charge", u"\u00B3\u207B"},
    {u"H\u2082O", u"water", u"H\u2082O"},
    {u"CO\u2082", u"carbon dioxide", u"CO\u2082"},
    {u"NaCl", u"salt", u"NaCl"},
    {u"OH\u207B", u"hydroxide", u"OH\u207B"},
    {u"H\u207A", u"proton", u"H\u207A"},
    {u"pH", u"pH", u"pH"},
    {u"mol", u"mole", u"mol"},
    {u"\u0394H", u"enthalpy", u"\u0394H"},
    {u"\u0394G", u"Gibbs", u"\u0394G"},
    {u"\u0394S", u"entropy", u"\u0394S"},
    {u"K\u2090", u"acid const", u"K\u2090"},
    {u"K\u2091q", u"equilibrium K", u"K_eq"},
    {u"[X]", u"concentration", u"[  ]"},
    {u"\u00B7", u"dot bond", u"\u00B7"},
};

// Three kinds of output: units are plain text, whole formulas come wrapped in $$ with a space
// outside each end, and vectors and operators are bare LaTeX without the $$. The trailing space
// after \times and \cdot ends the command name; without it a letter typed next would be read as
// part of the name, "\times" and "B" becoming "\timesB".
constexpr Entry physics[] = {
    {u"m/s", u"velocity", u"m/s"},
    {u"m/s\u00B2", u"acceleration", u"m/s\u00B2"},
    {u"kg", u"kilogram", u"kg"},
    {u"N", u"Newton", u"N"},
    {u"J", u"Joule", u"J"},
    {u"W", u"Watt", u"W"},
    {u"V", u"Volt", u"V"},
    {u"A", u"Ampere", u"A"},
    {u"\u03A9", u"Ohm", u"\u03A9"},
    {u"Hz", u"Hertz", u"Hz"},
    {u"F=ma", u"Newton 2nd", u" $$F = ma$$ "},
    {u"E=mc\u00B2", u"mass-energy", u" $$E = mc^2$$ "},
    {u"KE", u"kinetic", u" $$KE = \\frac{1}{2}mv^2$$ "},
    {u"PE", u"potential", u" $$PE = mgh$$ "},
    {u"V=IR", u"Ohm's law", u" $$V = IR$$ "},
    {u"\u2192F", u"force vector", u"\\vec{F}"},
    {u"\u2192v", u"velocity vec", u"\\vec{v}"},
    {u"\u2192a", u"accel vec", u"\\vec{a}"},
    {u"∮", u"loop integral", u"\\oint"},
    {u"ℏ", u"h-bar", u"\\hbar"},
    {u"ψ", u"psi", u"\\psi"},
    {u"∇\u00D7", u"curl", u"\\nabla \\times "},
    {u"∇\u00B7", u"divergence", u"\\nabla \\cdot "},
    {u"⊥", u"perpendicular", u"\\perp"},
};

// Here each output equals its face, with no spaces added. A letter can mean something else than in
// another palette: π is profit here and pi in math.
constexpr Entry economics[] = {
    {u"$", u"dollar", u"$"},
    {u"€", u"euro", u"€"},
    {u"£", u"pound", u"£"},
    {u"¥", u"yen", u"¥"},
    {u"%", u"percent", u"%"},
    {u"\u0394", u"change", u"\u0394"},
    {u"\u0394P", u"price change", u"\u0394P"},
    {u"\u0394Q", u"quantity change", u"\u0394Q"},
    {u"GDP", u"GDP", u"GDP"},
    {u"GNP", u"GNP", u"GNP"},
    {u"CPI", u"CPI", u"CPI"},
    {u"P", u"price", u"P"},
    {u"Q", u"quantity", u"Q"},
    {u"D", u"demand", u"D"},
    {u"S", u"supply", u"S"},
    {u"MC", u"marginal cost", u"MC"},
    {u"MR", u"marginal rev", u"MR"},
    {u"AC", u"avg cost", u"AC"},
    {u"\u03C0", u"profit", u"\u03C0"},
    {u"\u03B5", u"elasticity", u"\u03B5"},
    {u"r", u"interest rate", u"r"},
    {u"i", u"inflation", u"i"},
    {u"\u2191", u"increase", u"\u2191"},
    {u"\u2193", u"decrease", u"\u2193"},
};

// Greek letters and formulas go out as bare LaTeX, while entries such as n or P(A) stay plain
// text. The face of the sample mean is two characters, an x and the combining macron U+0304 that
// is drawn over it, so the order of the two matters.
constexpr Entry statistics[] = {
    {u"\u03BC", u"mean", u"\\mu"},
    {u"\u03C3", u"std dev", u"\\sigma"},
    {u"\u03C3\u00B2", u"variance", u"\\sigma^2"},
    {u"x\u0304", u"sample mean", u"\\bar{x}"},
    {u"s\u00B2", u"sample var", u"s^2"},
    {u"n", u"sample size", u"n"},
    {u"N", u"pop size", u"N"},
    {u"P(A)", u"probability", u"P(A)"},
    {u"P(A|B)", u"conditional", u"P(A|B)"},
    {u"E[X]", u"expected", u"E[X]"},
    {u"Var", u"variance", u"\\text{Var}(X)"},
    {u"χ\u00B2", u"chi-squared", u"\\chi^2"},
    {u"H\u2080", u"null hyp", u"H_0"},
    {u"H\u2081", u"alt hyp", u"H_1"},
    {u"α", u"significance", u"\\alpha"},
    {u"β", u"type II err", u"\\beta"},
    {u"p-val", u"p-value", u"p\\text{-value}"},
    {u"R\u00B2", u"R-squared", u"R^2"},
    {u"ρ", u"correlation", u"\\rho"},
    {u"\u223C", u"distributed", u" \\sim "},
    {u"N(\u03BC,\u03C3\u00B2)", u"normal dist", u"\\mathcal{N}(\\mu, \\sigma^2)"},
    {u"nCr", u"combination", u"\\binom{n}{r}"},
    {u"n!", u"factorial", u"n!"},
    {u"\u03A3x\u1D62", u"sum of x", u"\\sum_{i=1}^{n} x_i"},
};

// The block snippets span three lines: a head, a body line indented by two spaces and a closing
// brace. The double space in "if  {" leaves room for the condition between its two halves. Binary
// operators are spaced on both sides, but "?." is not, since it joins a value to its member.
constexpr Entry code[] = {
    {u"func", u"function", u"func () {\n  \n}"},
    {u"if", u"if block", u"if  {\n  \n}"},
    {u"for", u"for loop", u"for i in  {\n  \n}"},
    {u"while", u"while loop", u"while  {\n  \n}"},
    {u"class", u"class", u"class  {\n  \n}"},
    {u"struct", u"struct", u"struct  {\n  \n}"},
    {u"->", u"return type", u" -> "},
    {u"=>", u"arrow fn", u" => "},
    {u"!=", u"not equal", u" != "},
    {u"==", u"equals", u" == "},
    {u"&&", u"and", u" && "},
    {u"||", u"or", u" || "},
    {u"??", u"nil coalesce", u" ?? "},
    {u"?.", u"optional", u"?."},
    {u"[]", u"array", u"[]"},
    {u"{}", u"dict/object", u"{}"},
    {u"O(n)", u"linear", u"O(n)"},
    {u"O(n\u00B2)", u"quadratic", u"O(n\u00B2)"},
    {u"O(log n)", u"logarithmic", u"O(log n)"},
    {u"O(1)", u"constant", u"O(1)"},
    {u"null", u"null/nil", u"null"},
    {u"true", u"true", u"true"},
    {u"false", u"false", u"false"},
    {u"//", u"comment", u"// "},
};

// The clefs and the fermata lie beyond U+FFFF, so they need the eight-digit \U form and take two
// UTF-16 units each: U+1D11E is stored as D834 DD1E and gives a string of size 2. " BPM" starts
// with a space so that it can follow a number, as in "120 BPM".
constexpr Entry music[] = {
    {u"♩", u"quarter", u"♩"},
    {u"♪", u"eighth", u"♪"},
    {u"♫", u"beamed", u"♫"},
    {u"♬", u"sixteenth", u"♬"},
    {u"\U0001D11E", u"treble", u"\U0001D11E"},
    {u"\U0001D122", u"bass", u"\U0001D122"},
    {u"♯", u"sharp", u"♯"},
    {u"♭", u"flat", u"♭"},
    {u"♮", u"natural", u"♮"},
    {u"\U0001D110", u"fermata", u"\U0001D110"},
    {u"pp", u"pianissimo", u"pp"},
    {u"p", u"piano", u"p"},
    {u"mp", u"mezzo piano", u"mp"},
    {u"mf", u"mezzo forte", u"mf"},
    {u"f", u"forte", u"f"},
    {u"ff", u"fortissimo", u"ff"},
    {u"cresc.", u"crescendo", u"cresc."},
    {u"dim.", u"diminuendo", u"dim."},
    {u"rit.", u"ritardando", u"rit."},
    {u"accel.", u"accelerando", u"accel."},
    {u"BPM", u"tempo", u" BPM"},
    {u"4/4", u"common time", u"4/4"},
    {u"3/4", u"waltz time", u"3/4"},
    {u"D.C.", u"da capo", u"D.C."},
};

// Sounds and stress marks attach directly to their neighbours; only the "becomes" arrow is spaced.
// The faces of the two bracket pairs hold two spaces, their outputs one. The null sign is the
// letter U+00D8, not the empty set U+2205.
constexpr Entry linguistics[] = {
    {u"ə", u"schwa", u"ə"},
    {u"ɪ", u"near-close", u"ɪ"},
    {u"ʊ", u"near-close back", u"ʊ"},
    {u"æ", u"near-open", u"æ"},
    {u"\u0251", u"open back", u"\u0251"},
    {u"ɔ", u"open-mid back", u"ɔ"},
    {u"ɛ", u"open-mid front", u"ɛ"},
    {u"ʃ", u"sh", u"ʃ"},
    {u"ʒ", u"zh", u"ʒ"},
    {u"θ", u"th voiceless", u"θ"},
    {u"ð", u"th voiced", u"ð"},
    {u"ŋ", u"ng", u"ŋ"},
    {u"\u0279", u"r approx", u"\u0279"},
    {u"ʔ", u"glottal stop", u"ʔ"},
    {u"\u02C8", u"primary stress", u"\u02C8"},
    {u"\u02CC", u"secondary", u"\u02CC"},
    {u"\u02D0", u"long", u"\u02D0"},
    {u"/  /", u"phonemic", u"/ /"},
    {u"[  ]", u"phonetic", u"[ ]"},
    {u"\u2192", u"becomes", u" \u2192 "},
    {u"#", u"word boundary", u"#"},
    {u"\u00D8", u"null/zero", u"\u00D8"},
    {u"\u03C3", u"syllable", u"\u03C3"},
    {u"\u03BB", u"lambda", u"\u03BB"},
};

// Takes the table by reference to an array, so that N is deduced from it and no table has to state
// its length; passed as a pointer, the length would be lost.
template <std::size_t N>
QList<SubjectSymbol> palette(const Entry (&entries)[N])
{
    QList<SubjectSymbol> symbols;
    symbols.reserve(qsizetype(N));
    // Table order becomes screen order. Each literal is read up to its terminating null, so a text
    // cannot contain one.
    for (const Entry &entry : entries)
        symbols.append({QString::fromUtf16(entry.display), QString::fromUtf16(entry.label),
                        QString::fromUtf16(entry.output)});
    return symbols;
}

} // namespace

// The first call builds all eight lists, and later calls only look one up. The returned reference
// stays valid until the program's static objects are destroyed.
const QList<SubjectSymbol> &subjectSymbols(Subject subject)
{
    // In declaration order of Subject.
    static const std::array<QList<SubjectSymbol>, allSubjects.size()> palettes{
        palette(math),       palette(chemistry), palette(physics), palette(economics),
        palette(statistics), palette(code),      palette(music),   palette(linguistics),
    };
    // The enumerator's value is the index, unchecked, so the values must run from 0 without gaps
    // in the order of the list above. A subject added to allSubjects without a palette here would
    // still compile and get an empty list.
    return palettes[std::size_t(subject)];
}

} // namespace quillora
