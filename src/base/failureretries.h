#pragma once

#include <QString>

namespace quillora {

// A player's tries of a failed item in a fresh pipeline before the failure is
// reported, and its cause: the first error since the tries were given back, since a
// failed pipeline goes on to report what follows from it ("Internal data stream
// error" after a missing decoder).
class FailureRetries {
public:
    // What the user asked for (another item, Play, a seek), or a stream that came back.
    void giveBack()
    {
        m_left = kTries;
        m_firstCause.clear();
    }
    // Notes a failure; true when a try is left, which this takes.
    bool take(const QString &cause)
    {
        if (m_firstCause.isEmpty())
            m_firstCause = cause;
        if (m_left == 0)
            return false;
        --m_left;
        return true;
    }
    // What to report once no try is left.
    const QString &firstCause() const { return m_firstCause; }

private:
    static constexpr int kTries = 2;
    int m_left = kTries;
    QString m_firstCause;
};

} // namespace quillora
