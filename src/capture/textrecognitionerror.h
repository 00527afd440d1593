#pragma once

#include <QString>

namespace quillora {

// Why a frame's text could not be read. The caller stores the capture without
// text either way; the sentence is for logs and for a view that wants to say why.
struct TextRecognitionError {
    enum class Kind {
        EmptyImage,        // a null image or one with no pixels
        ImageTooLarge,     // wider or taller than the engine can address
        EngineUnavailable, // the recognition engine could not start (its language data is missing)
        RecognitionFailed, // the engine started but could not read this frame
    };

    Kind kind = Kind::RecognitionFailed;
    QString detail; // the image size, or what the engine said

    static TextRecognitionError emptyImage();
    static TextRecognitionError imageTooLarge(int width, int height);
    static TextRecognitionError engineUnavailable(QString detail);
    static TextRecognitionError recognitionFailed(QString detail);

    // The sentence shown to the user.
    QString description() const;
};

} // namespace quillora
