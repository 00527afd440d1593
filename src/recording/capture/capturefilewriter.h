#pragma once

#include "base/result.h"
#include "recording/capture/captureerror.h"

#include <QString>

#include <functional>
#include <memory>
#include <span>

namespace quillora {

// What a capture records: 32-bit float samples, interleaved, at the source's own
// rate and channel count.
struct CaptureFormat {
    int sampleRateHz = 0;
    int channelCount = 0;
};

// Where a capture's buffers go. Called on the capture's thread under its write lock.
class CaptureFileWriter {
public:
    virtual ~CaptureFileWriter() = default;
    // Appends whole interleaved frames.
    virtual Result<void, CaptureFileError> write(std::span<const float> interleaved) = 0;
    // Completes and closes the file; nothing is written after it.
    virtual void finish() = 0;
};

using CaptureFileWriterFactory =
    std::function<Result<std::unique_ptr<CaptureFileWriter>, CaptureFileError>(const QString &path, CaptureFormat)>;

// A Core Audio Format file of little-endian 32-bit floats, readable by owner only (it
// holds a call's sound). The data chunk's size is left open until `finish`, so what
// was written before a crash still plays; every buffer goes to the system at once.
Result<std::unique_ptr<CaptureFileWriter>, CaptureFileError> openCafWriter(const QString &path, CaptureFormat format);

} // namespace quillora
