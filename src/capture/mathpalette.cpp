// The math editor's 96 palette entries. Every character beyond ASCII is written
// as an escape: several have look-alikes (U+2211 against U+03A3, U+223C against
// "~", U+2016 against two bars) that an editor or a font could silently swap.
#include "capture/mathsymbol.h"

#include <array>

namespace quillora {

namespace {

// Plain pointers and an int keep the tables compile-time constants; `toSymbols` makes the QString
// versions the editor uses.
struct Entry {
    const char16_t *display;
    const char16_t *label;
    // Inserted exactly as written, spaces and "$$" included. A doubled backslash in these literals
    // is a single one in the LaTeX text.
    const char16_t *latex;
    // Counted back from the end of `latex`: "\frac{}{}" has 9 characters, so 3 means position 6,
    // inside the first pair of braces. It is 0 where the entry has no empty slot.
    int cursorOffset;
};

// The relations and binary operators carry a space on each side, so that a letter typed next does
// not run into the command name: "\neq" followed directly by "x" would read as the command
// "\neqx".
constexpr Entry common[] = {
    {u"=", u"equals", u" = ", 0},
    {u"\u2260", u"not equal", u" \\neq ", 0},
    {u"\u2264", u"leq", u" \\leq ", 0},
    {u"\u2265", u"geq", u" \\geq ", 0},
    {u"\u00B1", u"plus minus", u" \\pm ", 0},
    {u"\u00D7", u"times", u" \\times ", 0},
    {u"\u00F7", u"divide", u" \\div ", 0},
    {u"\u00B7", u"dot", u" \\cdot ", 0},
    {u"\u221A", u"sqrt", u"\\sqrt{}", 1},
    {u"\u207F", u"power", u"^{}", 1},
    {u"\u208D\u2099\u208E", u"subscript", u"_{}", 1},
    {u"a/b", u"fraction", u"\\frac{}{}", 3},
    {u"\u221E", u"infinity", u"\\infty", 0},
    {u"()", u"parens", u"\\left( \\right)", 8},
    {u"[]", u"brackets", u"\\left[ \\right]", 8},
    {u"||", u"abs", u"\\left| \\right|", 8},
    {u"\u2192", u"arrow", u" \\rightarrow ", 0},
    {u"\u21D2", u"implies", u" \\Rightarrow ", 0},
};

// A command needs a row in the preview chain to show as its symbol there. "\alpha" has one and
// becomes α, while "\epsilon" has none, so `previewChain()` only drops its backslash and leaves
// "epsilon".
constexpr Entry greek[] = {
    {u"\u03B1", u"alpha", u"\\alpha", 0},
    {u"\u03B2", u"beta", u"\\beta", 0},
    {u"\u03B3", u"gamma", u"\\gamma", 0},
    {u"\u03B4", u"delta", u"\\delta", 0},
    {u"\u03B5", u"epsilon", u"\\epsilon", 0},
    {u"\u03B8", u"theta", u"\\theta", 0},
    {u"\u03BB", u"lambda", u"\\lambda", 0},
    {u"\u03BC", u"mu", u"\\mu", 0},
    {u"\u03C0", u"pi", u"\\pi", 0},
    {u"\u03C3", u"sigma", u"\\sigma", 0},
    {u"\u03C6", u"phi", u"\\phi", 0},
    {u"\u03C9", u"omega", u"\\omega", 0},
    {u"\u0394", u"Delta", u"\\Delta", 0},
    {u"\u03A3", u"Sigma", u"\\Sigma", 0},
    {u"\u03A9", u"Omega", u"\\Omega", 0},
    {u"\u2207", u"nabla", u"\\nabla", 0},
    {u"\u03A6", u"Phi", u"\\Phi", 0},
    {u"\u0393", u"Gamma", u"\\Gamma", 0},
};

// The sum shows the same U+03A3 face as Sigma in the Greek table but inserts different LaTeX, so
// `display` cannot identify an entry. Its offset of 4 lies before "}^{}", just after "i=".
constexpr Entry operators[] = {
    {u"\u03A3", u"sum", u"\\sum_{i=}^{}", 4},
    {u"\u220F", u"product", u"\\prod_{i=}^{}", 4},
    {u"\u222A", u"union", u" \\cup ", 0},
    {u"\u2229", u"intersect", u" \\cap ", 0},
    {u"\u2208", u"in", u" \\in ", 0},
    {u"\u2209", u"not in", u" \\notin ", 0},
    {u"\u2282", u"subset", u" \\subset ", 0},
    {u"\u2286", u"subseteq", u" \\subseteq ", 0},
    {u"\u2200", u"forall", u"\\forall ", 0},
    {u"\u2203", u"exists", u"\\exists ", 0},
    {u"\u00AC", u"not", u"\\neg ", 0},
    {u"\u2227", u"and", u" \\land ", 0},
    {u"\u2228", u"or", u" \\lor ", 0},
    {u"\u2295", u"xor", u" \\oplus ", 0},
    {u"\u2248", u"approx", u" \\approx ", 0},
    {u"\u221D", u"propto", u" \\propto ", 0},
    {u"\u2261", u"equiv", u" \\equiv ", 0},
    {u"\u223C", u"sim", u" \\sim ", 0},
};

// The spaces around "&" matter, because the preview chain searches for " & " with both of them. It
// turns the 2×2 entry into "[ a, b ;  c, d ]", with "; " standing for the row break. The
// determinant and norm entries have two spaces inside, and their offsets fall between them.
constexpr Entry matrices[] = {
    {u"[2\u00D72]", u"2\u00D72 matrix", u"\\begin{bmatrix} a & b \\\\ c & d \\end{bmatrix}", 0},
    {u"[3\u00D73]", u"3\u00D73 matrix", u"\\begin{bmatrix} a & b & c \\\\ d & e & f \\\\ g & h & i \\end{bmatrix}", 0},
    {u"[col]", u"col vector", u"\\begin{bmatrix} x \\\\ y \\end{bmatrix}", 0},
    {u"[3col]", u"3-col vector", u"\\begin{bmatrix} x \\\\ y \\\\ z \\end{bmatrix}", 0},
    {u"[row]", u"row vector", u"\\begin{bmatrix} x & y & z \\end{bmatrix}", 0},
    {u"[I]", u"identity", u"\\begin{bmatrix} 1 & 0 \\\\ 0 & 1 \\end{bmatrix}", 0},
    {u"det", u"determinant", u"\\det\\begin{vmatrix}  \\end{vmatrix}", 14},
    {u"A\u1D40", u"transpose", u"^{T}", 0},
    {u"A\u207B\u00B9", u"inverse", u"^{-1}", 0},
    {u"\u2016 \u2016", u"norm", u"\\left\\|  \\right\\|", 9},
    {u"\u27E8,\u27E9", u"inner prod", u"\\langle , \\rangle", 9},
    {u"\u2297", u"tensor", u" \\otimes ", 0},
};

constexpr Entry calculus[] = {
    {u"\u222B", u"integral", u"\\int_{a}^{b} \\, dx", 5},
    {u"\u222C", u"double int", u"\\iint ", 0},
    {u"\u2202", u"partial", u"\\partial ", 0},
    {u"d/dx", u"derivative", u"\\frac{d}{dx}", 0},
    {u"\u2202/\u2202x", u"partial deriv", u"\\frac{\\partial}{\\partial x}", 0},
    {u"lim", u"limit", u"\\lim_{x \\to }", 1},
    {u"\u21920", u"to zero", u"\\to 0", 0},
    {u"\u2192\u221E", u"to inf", u"\\to \\infty", 0},
    {u"\u03A3\u2099", u"sum n", u"\\sum_{n=1}^{N}", 0},
    {u"dx", u"dx", u"\\, dx", 0},
    {u"dy", u"dy", u"\\, dy", 0},
    {u"dt", u"dt", u"\\, dt", 0},
    {u"sin", u"sin", u"\\sin()", 1},
    {u"cos", u"cos", u"\\cos()", 1},
    {u"tan", u"tan", u"\\tan()", 1},
    {u"log", u"log", u"\\log()", 1},
    {u"ln", u"ln", u"\\ln()", 1},
    {u"exp", u"exp", u"e^{}", 1},
};

// Complete formulas that bring their own "$$" delimiters, unlike the fragments in the other
// tables. They have no empty slot, so each offset is 0. Some labels, such as "transpose" and
// "determinant", also occur among the matrices, so a label is unique only within its category.
constexpr Entry templates[] = {
    {u"Ax=b", u"linear system", u"$$A\\mathbf{x} = \\mathbf{b}$$", 0},
    {u"quad", u"quadratic", u"$$x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}$$", 0},
    {u"\u03A3a\u2099", u"series", u"$$\\sum_{n=0}^{\\infty} a_n x^n$$", 0},
    {u"\u222Bf dx", u"definite int", u"$$\\int_{a}^{b} f(x) \\, dx$$", 0},
    {u"lim f", u"limit def", u"$$\\lim_{x \\to a} f(x) = L$$", 0},
    {u"f'(x)", u"derivative", u"$$f'(x) = \\lim_{h \\to 0} \\frac{f(x+h) - f(x)}{h}$$", 0},
    {u"\u2016v\u2016", u"vector norm", u"$$\\left\\| \\mathbf{v} \\right\\| = \\sqrt{v_1^2 + v_2^2}$$", 0},
    {u"det A", u"determinant", u"$$\\det(A) = ad - bc$$", 0},
    {u"A\u1D40", u"transpose", u"$$A^{T} = \\begin{bmatrix} a & c \\\\ b & d \\end{bmatrix}$$", 0},
    {u"eigen", u"eigenvalue", u"$$A\\mathbf{v} = \\lambda \\mathbf{v}$$", 0},
    {u"P(A|B)", u"Bayes", u"$$P(A|B) = \\frac{P(B|A) P(A)}{P(B)}$$", 0},
    {u"E[X]", u"expected val", u"$$E[X] = \\sum_{i} x_i P(x_i)$$", 0},
};

// The array is taken by reference so that N is deduced from the table; entries can be added
// without keeping a count anywhere.
template <std::size_t N>
QList<MathSymbol> toSymbols(const Entry (&entries)[N])
{
    QList<MathSymbol> symbols;
    symbols.reserve(qsizetype(N));
    for (const Entry &entry : entries)
        symbols.append({QString::fromUtf16(entry.display), QString::fromUtf16(entry.label),
                        QString::fromUtf16(entry.latex), entry.cursorOffset});
    return symbols;
}

} // namespace

// The position in this list is the index `mathSymbolsForCategory` expects, so both must keep the
// same order. A new category needs a name here, and a table and a larger array size there.
QStringList mathCategories()
{
    return {QStringLiteral("Common"),   QStringLiteral("Greek"),    QStringLiteral("Operators"),
            QStringLiteral("Matrices"), QStringLiteral("Calculus"), QStringLiteral("Templates")};
}

const QList<MathSymbol> &mathSymbolsForCategory(int index)
{
    // Built on the first call and kept until the program ends, so the returned references stay
    // valid and later calls convert nothing.
    static const std::array<QList<MathSymbol>, 6> palette{toSymbols(common),   toSymbols(greek),
                                                          toSymbols(operators), toSymbols(matrices),
                                                          toSymbols(calculus), toSymbols(templates)};
    // Static because the function returns a reference, which a local list would leave dangling.
    static const QList<MathSymbol> none;
    // The range is tested on the signed index before the cast, since -1 would become a huge
    // unsigned number. Index 5 gives the templates; -1 and 6 give the empty list.
    return index >= 0 && index < int(palette.size()) ? palette[std::size_t(index)] : none;
}

} // namespace quillora
