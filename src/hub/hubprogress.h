#pragma once

#include <QtGlobal>

#include <functional>

namespace quillora {

// One fraction over the bytes of all of a model's files. It only ever rises (a file
// that starts over does not pull it back), stays below 1 while anything is left to
// do, and reaches 1 exactly once, in finish().
class HubProgress {
public:
    using Callback = std::function<void(double fractionCompleted)>;

    HubProgress(Callback callback, qint64 totalBytes);

    void setBytesDone(qint64 bytesDone);
    void finish();

private:
    void report(double fraction);

    Callback m_callback;
    qint64 m_totalBytes;
    double m_reported = -1.0;
};

} // namespace quillora
