/*
 * Holds the fixed wording that the prompt builders join with the user's subjects and corrections.
 * The base text stands at the front of the vision prompt and sets the reply format that
 * parseTextAndLatex reads. The other two texts enclose the subject lines of the annotation prompt,
 * so their first and last characters are part of the layout. The texts contain bullets, dashes and
 * a degree sign, so the source has to stay UTF-8.
 */
#include "capture/visionprompttexts.h"

namespace quillora {

// Each text is a raw literal: no character inside is an escape, so the backslashes
// of the LaTeX commands and the "\n" in the code example reach the model as written.

QString visionBaseText()
{
    // The reply headers here and in parseTextAndLatex must change together: that parser accepts
    // "TEXT:" and "LATEX:" in this exact spelling at the start of a line, and drops "none" only
    // directly after "LATEX:". Read by it, the example response gives three text lines and four
    // LaTeX lines, the last being the plain label "Linear combination of columns".
    return QStringLiteral(R"QZ(You are analyzing a video frame from a lecture or tutorial.

Extract ALL lecture/slide content and mathematical notation visible
in the image. IGNORE surrounding application UI:
- Browser/PDF reader chrome (Edit, Share, Convert, Create, file menus)
- Filenames and tab titles
- System tray (clock, weather like "74°F", battery)
- Sidebar bookmark/outline panes listing other section names
- Standalone single-letter glyphs from icons
Focus only on the slide content the lecturer is presenting.

Respond in this exact format:
TEXT: <all readable text, line by line>
LATEX: <mathematical notation in LaTeX>

Rules for LATEX:
- TRANSCRIBE exactly what is written on the board/slide, do NOT solve equations
- Use \begin{bmatrix}...\end{bmatrix} for matrices and column vectors
- Use \mathbf{} for boldface vectors (\mathbf{p}, \mathbf{q})
- Use \mathbb{R}, \mathbb{N}, \mathbb{Z} for blackboard-bold sets
- Use \sum_{i=1}^{n} for summations, \prod for products
- Use \frac{}{} for fractions
- Wrap each equation line in $$ delimiters
- Include non-math labels as plain text
- If no math is visible, write LATEX: none

Example response:
TEXT: 2x - y = 0
-x + 2y = 3
linear combination of columns
LATEX: $$2x - y = 0$$
$$-x + 2y = 3$$
$$x \begin{bmatrix} 2 \\ -1 \end{bmatrix} + y \begin{bmatrix} 1 \\ 2 \end{bmatrix} = \begin{bmatrix} 0 \\ 3 \end{bmatrix}$$
Linear combination of columns)QZ");
}

QString annotationOpeningText()
{
    // The space after the last colon matters, as the builder appends the subject's name directly.
    // The builder's next lines start with the same two spaces and bullet as the one here, so a
    // change of indentation has to be made in both places.
    return QStringLiteral(R"QZ(You're annotating OCR text from a single video frame.

CONTEXT — the user has configured their Subject & Tools:
  • Primary subject: )QZ");
}

QString annotationClosingText()
{
    // The literal begins with a line break straight after its opening parenthesis: the first line
    // feed ends the hint line, the second leaves a blank line. "Enabled categories above" points
    // at the list the builder puts before this text, so this part has to come after it. Quotes and
    // parentheses can stand freely inside, since only the closing parenthesis followed by QZ and a
    // quote ends the literal.
    return QStringLiteral(R"QZ(

FIRST decide what the frame is. Use the enabled categories above
as your candidate set, plus these structural categories that
apply across subjects:

  • CHART / GRAPH / PLOT — years + labels + sparse axis numbers,
    "Year", "Output", series like "United States vs China"
  • FORMULA / EQUATION — `=` between expressions, integrals,
    summations, matrices, chemistry arrows, music chord symbols
  • CODE — indentation, language keywords, semicolons, braces
  • PLAIN TEXT — bullet points, slide titles, prose

THEN format the output by category:

CHART/GRAPH/PLOT
  ONE or TWO sentences of PLAIN PROSE (the metric, the time
  range, the labeled series, the overall trend from the title).
  DO NOT list axis ticks. DO NOT produce a LaTeX table.
  DO NOT use \begin{array} or \begin{tabular}.
  DO NOT wrap any text in $$ delimiters.
  Example: "Line chart comparing US and South Korea per-person
  output from 1971 to 2019, indexed to January 1971."

FORMULA/EQUATION
  Wrap in $$ delimiters. Use \begin{bmatrix} only for actual
  matrices. For chemistry use the standard arrow notation.
  For music use chord/key notation. Transcribe; don't solve.

CODE
  Fenced code block. DETECT the language first (python, swift,
  javascript, typescript, rust, go, c, cpp, java, ruby, shell,
  sql, html, css, r, julia, etc.) and include it on the opening
  fence. If you genuinely can't tell, use a bare fence.
  Example: ```python\nfor i in range(10):\n    print(i)\n```

PLAIN TEXT
  Cleaned-up text faithfully. Fix obvious OCR errors, preserve
  structure (bullets, headings).

IMPORTANT — IGNORE THESE in the OCR text:
  • Application/browser UI labels: "Edit", "Share", "Convert",
    "E-Sign", "Create", "All tools", file menus
  • Filenames and file extensions appearing as standalone lines
  • System-tray data: weather "74°F", time, battery indicators
  • Scattered single letters or icon glyphs ("cc", "*", "+")
  • Bookmarks panes, sidebar lists of unrelated section names
  Focus only on the actual lecture/slide/code/chart content.

Output ONLY the result. NO preamble. NO category label
(don't write "PLAIN TEXT" or "CHART" or "FORMULA" in the
output — those are your internal categories, not headers
for the user). NO "this is a..." explanations.)QZ");
}

} // namespace quillora
