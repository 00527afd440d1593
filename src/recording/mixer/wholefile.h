#pragma once

#include "base/result.h"

#include <QString>

namespace quillora {

// A file written under a hidden name beside its destination (".<name>.partial") and
// renamed over the destination once whole, so a crash or a failure part way never
// leaves half a file under the destination's name: only the earlier file, or none,
// or the whole new one. What is not committed is removed when this ends.
class WholeFile {
public:
    explicit WholeFile(QString destination);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // Where to write until `commit`.
    QString writingPath() const { return m_writing; }
    // Puts the written file in the destination's place; the system's reason when it
    // could not.
    Result<void, QString> commit();

    // Whether `name` is one a WholeFile writes under, for the clean-up of what a
    // killed run left.
    static bool isPartialName(const QString &name);

private:
    QString m_destination;
    QString m_writing;
    bool m_committed = false;
};

} // namespace quillora
