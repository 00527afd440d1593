#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace quillora {

// Which family a run is set in: the desktop's general font or its fixed-width one
// (Qt has no switch for tabular figures, so "monospaced digits" is the fixed font).
enum class FontRole { System, Fixed };

// The look of a piece of text; the paragraph fields are unset for a run that
// carries no paragraph style of its own (the transcript's time stamps).
struct TextStyle {
    FontRole font = FontRole::System;
    double sizePt = 12;
    bool bold = false;
    bool gray = false;
    std::optional<double> spacingAfterPt;
    std::optional<double> lineSpacingPt;
};

struct StyledRun {
    QString text;
    FontRole font = FontRole::System;
    double sizePt = 12;
    bool bold = false;
    bool gray = false;
};

struct StyledParagraph {
    std::vector<StyledRun> runs;
    std::optional<double> spacingAfterPt;
    // Extra leading between the paragraph's lines.
    std::optional<double> lineSpacingPt;
    // The size of the largest run, or of the text that ended an empty paragraph.
    double largestSizePt = 0;
};

// Styled text as the Word and PDF writers read it: paragraphs split at each line
// feed, each taking its spacing from the first piece of text in it that has a
// paragraph style.
class StyledText {
public:
    void append(const QString &text, const TextStyle &style);

    const std::vector<StyledParagraph> &paragraphs() const { return m_paragraphs; }
    // The text without styles, paragraphs ended by line feeds.
    QString plainText() const;

private:
    StyledParagraph &openParagraph();

    std::vector<StyledParagraph> m_paragraphs;
    bool m_open = false;
};

// The family a role stands for on this desktop.
QString fontFamily(FontRole role);

} // namespace quillora
