#pragma once

#include "live/livetab.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace quillora {

// What one view of a live stream shows, a tile or a thumbnail, worked out from its
// tab and the view's inputs: the status dot, the buttons' symbols, tints, tooltips
// and enabled states, the badge, the keyword, alert and latest-line rows, the
// overlay, and the two capture confirmations. Each view owns one, so the grid tile
// and the focused tile of one stream keep their own confirmations and panel.
// GUI thread only.
class LiveTabPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Its enums share value names (a green tint, a green dot): QML reaches them only by their scope.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(quillora::LiveTab *tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setIsPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(bool isFocused READ isFocused WRITE setIsFocused NOTIFY isFocusedChanged)
    Q_PROPERTY(bool isExpanded READ isExpanded NOTIFY isExpandedChanged)
    Q_PROPERTY(bool quoteCaptureFlash READ quoteCaptureFlash NOTIFY quoteCaptureFlashChanged)
    Q_PROPERTY(bool frameCaptureFlash READ frameCaptureFlash NOTIFY frameCaptureFlashChanged)
    // The number of recent segments; it changes only when the count does, so the
    // transcript panel does not scroll for a segment that replaced the oldest.
    Q_PROPERTY(int segmentCount READ segmentCount NOTIFY segmentCountChanged)

    Q_PROPERTY(QString title READ title NOTIFY shownChanged)
    Q_PROPERTY(quillora::LiveTabPresenter::Dot dot READ dot NOTIFY shownChanged)
    // The dot in words, for a screen reader: "Playing", "Lost", "Not playing".
    Q_PROPERTY(QString dotText READ dotText NOTIFY shownChanged)
    Q_PROPERTY(QString pinSymbol READ pinSymbol NOTIFY shownChanged)
    Q_PROPERTY(quillora::LiveTabPresenter::Tint pinTint READ pinTint NOTIFY shownChanged)
    Q_PROPERTY(QString pinTooltip READ pinTooltip NOTIFY shownChanged)
    Q_PROPERTY(QString focusSymbol READ focusSymbol NOTIFY shownChanged)
    Q_PROPERTY(quillora::LiveTabPresenter::Tint focusTint READ focusTint NOTIFY shownChanged)
    Q_PROPERTY(QString focusTooltip READ focusTooltip NOTIFY shownChanged)
    Q_PROPERTY(bool quoteEnabled READ quoteEnabled NOTIFY shownChanged)
    Q_PROPERTY(QString quoteSymbol READ quoteSymbol NOTIFY shownChanged)
    Q_PROPERTY(quillora::LiveTabPresenter::Tint quoteTint READ quoteTint NOTIFY shownChanged)
    Q_PROPERTY(bool frameEnabled READ frameEnabled NOTIFY shownChanged)
    Q_PROPERTY(QString frameSymbol READ frameSymbol NOTIFY shownChanged)
    Q_PROPERTY(quillora::LiveTabPresenter::Tint frameTint READ frameTint NOTIFY shownChanged)
    Q_PROPERTY(bool transcriptEnabled READ transcriptEnabled NOTIFY shownChanged)
    Q_PROPERTY(QString transcriptSymbol READ transcriptSymbol NOTIFY shownChanged)
    Q_PROPERTY(QString transcriptTooltip READ transcriptTooltip NOTIFY shownChanged)
    Q_PROPERTY(bool transcriptPanelShown READ transcriptPanelShown NOTIFY shownChanged)
    Q_PROPERTY(bool alertBadgeShown READ alertBadgeShown NOTIFY shownChanged)
    Q_PROPERTY(int alertCount READ alertCount NOTIFY shownChanged)
    Q_PROPERTY(bool keywordsShown READ keywordsShown NOTIFY shownChanged)
    Q_PROPERTY(QString keywordsText READ keywordsText NOTIFY shownChanged)
    Q_PROPERTY(bool latestAlertShown READ latestAlertShown NOTIFY shownChanged)
    Q_PROPERTY(QString latestAlertText READ latestAlertText NOTIFY shownChanged)
    Q_PROPERTY(quillora::LiveTabPresenter::LatestLine latestLine READ latestLine NOTIFY shownChanged)
    Q_PROPERTY(QString latestLineText READ latestLineText NOTIFY shownChanged)
    Q_PROPERTY(quillora::LiveTabPresenter::Overlay overlay READ overlay NOTIFY shownChanged)
    Q_PROPERTY(QString overlayMessage READ overlayMessage NOTIFY shownChanged)
    // A try to get a lost stream back is under way.
    Q_PROPERTY(bool isReconnecting READ isReconnecting NOTIFY shownChanged)
    Q_PROPERTY(bool thumbnailDimmed READ thumbnailDimmed NOTIFY shownChanged)

public:
    // The colour a button's symbol is drawn in; the view maps it to the theme's.
    enum class Tint { Secondary, Accent, Green };
    Q_ENUM(Tint)
    // The status dot: green while the stream plays, orange while it is lost, gray
    // before it plays, once it failed and once it is stopped.
    enum class Dot { Gray, Green, Orange };
    Q_ENUM(Dot)
    // What the latest-line row holds.
    enum class LatestLine {
        None,      // nothing: not playing, and no segment yet
        Listening, // "Listening...", in the tertiary style
        Model,     // the speech model being downloaded or loaded, in the tertiary style
        Segment,   // the newest segment's text
    };
    Q_ENUM(LatestLine)
    // What covers the tile's picture: the spinner while it comes, the last picture
    // dimmed with the wait while it is lost, the failure.
    enum class Overlay { None, Resolving, Lost, Failed };
    Q_ENUM(Overlay)

    using Scheduler = LiveTabCollaborators::Scheduler;

    static constexpr std::chrono::milliseconds kConfirmationTime{600};

    explicit LiveTabPresenter(QObject *parent = nullptr);

    // The confirmations' resets go through `schedule`; a single-shot timer unless a test says.
    void setScheduler(Scheduler schedule) { m_schedule = std::move(schedule); }

    LiveTab *tab() const { return m_tab; }
    void setTab(LiveTab *tab);
    bool isPinned() const { return m_isPinned; }
    void setIsPinned(bool pinned);
    bool isFocused() const { return m_isFocused; }
    void setIsFocused(bool focused);
    bool isExpanded() const { return m_isExpanded; }
    bool quoteCaptureFlash() const { return m_quoteCaptureFlash; }
    bool frameCaptureFlash() const { return m_frameCaptureFlash; }
    int segmentCount() const { return m_segmentCount; }

    QString title() const;
    Dot dot() const;
    QString dotText() const;
    QString pinSymbol() const;
    Tint pinTint() const { return m_isPinned ? Tint::Accent : Tint::Secondary; }
    QString pinTooltip() const;
    QString focusSymbol() const;
    Tint focusTint() const { return m_isFocused ? Tint::Accent : Tint::Secondary; }
    QString focusTooltip() const;
    bool quoteEnabled() const { return hasTranscript(); }
    QString quoteSymbol() const;
    Tint quoteTint() const { return m_quoteCaptureFlash ? Tint::Green : Tint::Secondary; }
    bool frameEnabled() const { return isPlaying(); }
    QString frameSymbol() const;
    Tint frameTint() const { return m_frameCaptureFlash ? Tint::Green : Tint::Secondary; }
    bool transcriptEnabled() const { return hasTranscript(); }
    QString transcriptSymbol() const;
    QString transcriptTooltip() const;
    bool transcriptPanelShown() const { return m_isExpanded && hasTranscript(); }
    bool alertBadgeShown() const { return alertCount() > 0; }
    int alertCount() const;
    bool keywordsShown() const;
    QString keywordsText() const;
    bool latestAlertShown() const { return alertCount() > 0; }
    QString latestAlertText() const;
    LatestLine latestLine() const;
    QString latestLineText() const;
    Overlay overlay() const;
    QString overlayMessage() const;
    bool isReconnecting() const { return loadKind() == LiveTabLoadState::Kind::Reconnecting; }
    bool thumbnailDimmed() const { return !isPlaying(); }

    // The quote and frame buttons: ask for the capture, then confirm the press for
    // 0.6 s. Each press schedules its own end and none is cancelled. A disabled
    // button's press does nothing.
    Q_INVOKABLE void pressQuote();
    Q_INVOKABLE void pressFrame();
    // Opens or closes the transcript panel; it opens only over some transcript.
    Q_INVOKABLE void toggleTranscript();
    // A stream time as the tile writes it: "m:ss", "h:mm:ss" from an hour on, "0:00"
    // for a time that is not finite.
    Q_INVOKABLE static QString timeLabel(double seconds);

Q_SIGNALS:
    void tabChanged();
    void isPinnedChanged();
    void isFocusedChanged();
    void isExpandedChanged();
    void quoteCaptureFlashChanged();
    void frameCaptureFlashChanged();
    void segmentCountChanged();
    void shownChanged();
    // A press of the quote or frame button; the view passes it to the page.
    void captureQuoteRequested();
    void captureFrameRequested();

private:
    bool hasTranscript() const;
    bool isPlaying() const;
    LiveTabLoadState::Kind loadKind() const;
    void refresh();
    void confirm(bool LiveTabPresenter::*flag, void (LiveTabPresenter::*changed)());

    QPointer<LiveTab> m_tab;
    QList<QMetaObject::Connection> m_tabConnections;
    Scheduler m_schedule;
    bool m_isPinned = false;
    bool m_isFocused = false;
    bool m_isExpanded = false;
    bool m_quoteCaptureFlash = false;
    bool m_frameCaptureFlash = false;
    int m_segmentCount = 0;
};

} // namespace quillora
