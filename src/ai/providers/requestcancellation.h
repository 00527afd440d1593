#pragma once

#include <QObject>

namespace quillora {

// A user's Cancel for the provider requests made with it: the request on the
// network is aborted and no retry follows. Whoever offers the Cancel owns it and
// keeps it until the requests have answered. GUI thread.
class RequestCancellation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        emit cancelled();
    }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

} // namespace quillora
