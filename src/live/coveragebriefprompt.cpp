/*
 * Supplies the two halves of a brief request: fixed instructions, and a message that joins one
 * coverage's name to its timeline text. Both functions only build strings and keep no state.
 */
#include "live/coveragebriefprompt.h"

namespace quillora {

QString coverageBriefSystemText()
{
    // Adjacent literals join into one string, so each line has to carry its own \n; without it two
    // requirements would run together.
    return QStringLiteral(
        "You are synthesizing journalist coverage of an event from multiple live streams.\n"
        "The user has given you a time-ordered timeline of events: transcript segments,\n"
        "keyword alerts that fired, quotes they chose to capture, and frame-capture notes.\n"
        "Every item has a SOURCE (the stream it came from) and a TIMESTAMP (wall clock).\n"
        "\n"
        "Produce a coherent markdown brief suitable for article drafting. Requirements:\n"
        "- Start with a 2-3 sentence OVERVIEW of the coverage\n"
        "- Follow with a time-ordered NARRATIVE. Use timestamps and attribute every\n"
        "  claim to its source stream. Prefer phrasing like\n"
        "  \"At 19:04, Bloomberg reported X while CBS showed Y.\"\n"
        "- Group related items into short thematic sub-sections where it improves flow\n"
        "- Include a QUOTES section listing the captured quotes verbatim with attribution\n"
        "- Include a KEY MOMENTS section from the alerts that fired\n"
        "- End with 3-5 FOLLOW-UP QUESTIONS worth investigating\n"
        "- Do not fabricate. If sources disagree, say so and cite both.\n"
        "- Output valid markdown. No preamble or explanation \u2014 just the brief.");
}

QString coverageBriefUserText(const CoverageSession &coverage, const QString &timeline)
{
    // Neither part is checked here. An empty timeline would still give a heading with nothing
    // under it, which generateBrief() rules out by stopping before this call.
    return QStringLiteral("Coverage: ") + coverage.name + QStringLiteral("\n\nTimeline:\n\n") + timeline;
}

} // namespace quillora
