#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quillora {

// The "graphBridge" object of a graph page's channel. The page calls `nodeClick`
// with the id of the node the user clicked; a string comes out as `nodeClicked`
// one event-loop turn later, so the handler never runs inside the web engine's
// message delivery, and anything else is ignored. A message counts only while the
// view shows the page the bridge was made for: a channel message carries no
// origin of its own, so the view's address stands for it. Every public member of a
// registered object that the meta-object knows is callable from the page, so
// `nodeClick` is the only one; `acceptFrom` is plain C++. GUI thread; one per view.
class GraphBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // Takes messages only while `shownPage()` is `page`; until this is called, none.
    void acceptFrom(QUrl page, std::function<QUrl()> shownPage);

    Q_INVOKABLE void nodeClick(const QVariant &body);

signals:
    void nodeClicked(const QString &id);

private:
    QUrl m_page;
    std::function<QUrl()> m_shownPage;
};

} // namespace quillora
