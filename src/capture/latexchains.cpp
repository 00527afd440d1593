#include "capture/latexchains.h"

namespace quillora {

namespace {

struct Row {
    const char16_t *search;
    const char16_t *replacement;
    bool previewOnly = false;
};

// Greek letters, big operators and calculus signs. Σ is the Greek capital sigma for
// both "\sum" and "\Sigma", μ the Greek small mu, Δ the Greek capital delta.
constexpr Row symbolRun[] = {
    {u"\\sum", u"\u03A3"},
    {u"\\prod", u"\u220F"},
    {u"\\int", u"\u222B"},
    {u"\\iint", u"\u222C", true},
    {u"\\partial", u"\u2202"},
    {u"\\infty", u"\u221E"},
    {u"\\alpha", u"\u03B1"},
    {u"\\beta", u"\u03B2"},
    {u"\\gamma", u"\u03B3"},
    {u"\\delta", u"\u03B4"},
    {u"\\theta", u"\u03B8"},
    {u"\\lambda", u"\u03BB"},
    {u"\\mu", u"\u03BC"},
    {u"\\pi", u"\u03C0"},
    {u"\\sigma", u"\u03C3"},
    {u"\\phi", u"\u03C6"},
    {u"\\omega", u"\u03C9"},
    {u"\\Delta", u"\u0394"},
    {u"\\Sigma", u"\u03A3"},
    {u"\\Omega", u"\u03A9", true},
    {u"\\nabla", u"\u2207"},
};

constexpr Row relationRun[] = {
    {u"\\neq", u"\u2260"},
    {u"\\leq", u"\u2264"},
    {u"\\geq", u"\u2265"},
    {u"\\pm", u"\u00B1"},
    {u"\\times", u"\u00D7"},
    {u"\\cdot", u"\u00B7"},
    {u"\\to", u"\u2192"},
    {u"\\Rightarrow", u"\u21D2"},
    {u"\\approx", u"\u2248"},
    {u"\\equiv", u"\u2261"},
    {u"\\in", u"\u2208"},
};

// Function names keep their letters; then the thin space and every backslash and
// brace that is left go.
constexpr Row functionNameRun[] = {
    {u"\\det", u"det"},
    {u"\\sin", u"sin"},
    {u"\\cos", u"cos"},
    {u"\\tan", u"tan"},
    {u"\\log", u"log"},
    {u"\\ln", u"ln"},
    {u"\\lim", u"lim"},
    {u"\\,", u""},
    {u"\\", u""},
    {u"}", u""},
    {u"{", u""},
};

constexpr Row captureRowHead[] = {
    {u"\\\\", u" "},
    {u"\\frac{", u"("},
    {u"}{", u")/("},
    {u"\\mathbf{", u""},
    {u"\\vec{", u""},
    {u"\\text{", u""},
    {u"\\rightarrow", u"\u2192"},
    {u"\\left", u""},
    {u"\\right", u""},
    {u"\\sqrt{", u"\u221A("},
};

constexpr Row previewHead[] = {
    {u"\\begin{bmatrix}", u"["},
    {u"\\end{bmatrix}", u"]"},
    {u"\\begin{vmatrix}", u"|"},
    {u"\\end{vmatrix}", u"|"},
    {u"\\\\", u"; "},
    {u" & ", u", "},
    {u"\\frac{", u"("},
    {u"}{", u")/("},
    {u"\\rightarrow", u"\u2192"},
    {u"\\left", u""},
    {u"\\right", u""},
    {u"\\mathbf{", u""},
    {u"\\sqrt{", u"\u221A("},
};

template <std::size_t N>
void append(LatexChain &chain, const Row (&rows)[N], bool forPreview)
{
    for (const Row &row : rows) {
        if (row.previewOnly && !forPreview)
            continue;
        chain.append({QString::fromUtf16(row.search), QString::fromUtf16(row.replacement)});
    }
}

template <std::size_t N>
LatexChain makeChain(const Row (&head)[N], bool forPreview)
{
    LatexChain chain;
    append(chain, head, forPreview);
    append(chain, symbolRun, forPreview);
    append(chain, relationRun, forPreview);
    append(chain, functionNameRun, forPreview);
    return chain;
}

} // namespace

const LatexChain &captureRowChain()
{
    static const LatexChain chain = makeChain(captureRowHead, false);
    return chain;
}

const LatexChain &previewChain()
{
    static const LatexChain chain = makeChain(previewHead, true);
    return chain;
}

namespace {

// What QString::replace does: every occurrence, left to right, non-overlapping, the
// output never searched again. QString::replace builds a Boyer-Moore table on each
// call, which costs more than searching formulas this short.
void replaceAll(QString &text, const LatexSubstitution &substitution)
{
    qsizetype found = QStringView(text).indexOf(substitution.search);
    if (found < 0)
        return;
    const QStringView source(text);
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    while (found >= 0) {
        result += source.sliced(from, found - from);
        result += substitution.replacement;
        from = found + substitution.search.size();
        found = source.indexOf(substitution.search, from);
    }
    result += source.sliced(from);
    text = std::move(result);
}

} // namespace

void applyChain(QString &text, const LatexChain &chain)
{
    for (const LatexSubstitution &substitution : chain)
        replaceAll(text, substitution);
}

} // namespace quillora
