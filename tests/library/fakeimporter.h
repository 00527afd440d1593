#pragma once

#include "library/playlistimport.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

#include <optional>
#include <vector>

namespace quillora::test {

// An importer that suspends every import until the test releases it with the
// playlist the import gives back.
class FakeImporter : public QObject {
    Q_OBJECT
public:
    PlaylistImporter importer()
    {
        return [this](QString playlistId) { return run(std::move(playlistId)); };
    }
    void release(std::optional<Playlist> playlist)
    {
        m_result = std::move(playlist);
        emit released();
    }

    std::vector<QString> requested;
    // Imports that have given their playlist back.
    int finished = 0;

signals:
    void released();

private:
    QCoro::Task<std::optional<Playlist>> run(QString playlistId)
    {
        requested.push_back(std::move(playlistId));
        co_await qCoro(this, &FakeImporter::released);
        ++finished;
        co_return m_result;
    }

    std::optional<Playlist> m_result;
};

} // namespace quillora::test
