/*
 * Reads the lag, skip and quote figures from the tab at each call and stores none of them, so the
 * tab's progress signal is passed on as changed() to have the text read again.
 */
#include "live/livetranscriptlag.h"

#include "base/countednoun.h"

namespace quillora {

void LiveTranscriptLag::setTab(LiveTab *tab)
{
    if (m_tab == tab)
        return;
    // The old tab is cut off first, or its progress would go on raising changed() here. Before the
    // first tab the connection is empty and this does nothing.
    disconnect(m_connection);
    m_tab = tab;
    if (tab)
        m_connection = connect(tab, &LiveTab::transcriptProgressChanged, this, &LiveTranscriptLag::changed);
    Q_EMIT tabChanged();
    Q_EMIT changed();
}

bool LiveTranscriptLag::shown() const
{
    return m_tab && (m_tab->unreachedQuoteSeconds() > 0 || m_tab->skippedWindowCount() > 0 ||
                     m_tab->transcriptLagSeconds() >= kShownFromSeconds);
}

QString LiveTranscriptLag::text() const
{
    if (!shown())
        return {};
    // An unreached quote takes the whole line, ahead of lag and skipped windows.
    if (const int quote = m_tab->unreachedQuoteSeconds(); quote > 0)
        return QStringLiteral("The transcript has not reached the last %1 s yet").arg(quote);
    QString text = QStringLiteral("Transcript %1 s behind").arg(m_tab->transcriptLagSeconds());
    if (const int skipped = m_tab->skippedWindowCount(); skipped > 0)
        text += QStringLiteral(" · %1 skipped in the last minute").arg(countedNoun(skipped, QStringLiteral("window")));
    return text;
}

} // namespace quillora
