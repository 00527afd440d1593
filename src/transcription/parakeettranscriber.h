#pragma once

#include <QFuture>

#include <memory>
#include <mutex>
#include <optional>

namespace quillora {

// The place kept for the transducer engine ("parakeet"). No transducer toolkit is
// linked, so nothing ever loads a model into it or transcribes with it; the storage
// page clears its manager after deleting that toolkit's model folder. One shared
// instance; its operations run one at a time.
class ParakeetTranscriber {
public:
    // The toolkit's recognition manager; opaque, since nothing here uses one.
    struct Manager;

    static ParakeetTranscriber &shared();

    bool hasManager() const;
    bool hasLoadTask() const;
    void setManager(std::optional<std::shared_ptr<Manager>> manager);

    ParakeetTranscriber(const ParakeetTranscriber &) = delete;
    ParakeetTranscriber &operator=(const ParakeetTranscriber &) = delete;

private:
    ParakeetTranscriber() = default;

    mutable std::mutex m_mutex;
    std::optional<std::shared_ptr<Manager>> m_manager;
    std::optional<QFuture<std::shared_ptr<Manager>>> m_loadTask;
};

} // namespace quillora
