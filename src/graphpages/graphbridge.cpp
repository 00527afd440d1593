/*
 * Passes a node click from the web page on to the application once the view's address and the type
 * of the body have been checked.
 */
#include "graphpages/graphbridge.h"

#include "graphpages/graphlogging.h"

#include <QMetaObject>

namespace quillora {

void GraphBridge::acceptFrom(QUrl page, std::function<QUrl()> shownPage)
{
    m_page = std::move(page);
    m_shownPage = std::move(shownPage);
}

void GraphBridge::nodeClick(const QVariant &body)
{
    // Without an accepted address or a callback every click is refused, which covers the time
    // before acceptFrom.
    if (m_page.isEmpty() || !m_shownPage || m_shownPage() != m_page) {
        qCInfo(lcGraph) << "graph click ignored, it came from a page other than the graph's own";
        return;
    }
    if (body.typeId() != QMetaType::QString)
        return;
    // The id is copied into the lambda because `body` is only a reference and may be gone when the
    // queued call runs.
    QMetaObject::invokeMethod(
        this, [this, id = body.toString()] { emit nodeClicked(id); }, Qt::QueuedConnection);
}

} // namespace quillora
