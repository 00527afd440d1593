#pragma once

#include "live/livemonitorservice.h"
#include "livetabfixture.h"

#include <QSettings>

#include "store/record.h"

#include <chrono>
#include <memory>

namespace quillora::test {

// The live monitor over fake tabs' collaborators (see LiveTabTest) and a real
// database file in a fresh home.
class LiveMonitorTest : public LiveTabTest {
protected:
    std::unique_ptr<LiveMonitorService> makeService()
    {
        return std::make_unique<LiveMonitorService>(LiveMonitorCollaborators{
            [this] { return tabCollaborators(); },
            db.get(),
            [this] { return clockSeconds; },
            scheduler.scheduler(),
        });
    }

    // Adds a direct stream, which plays at once on its fake player.
    LiveTab *addStream(LiveMonitorService &service, QStringList keywords = {})
    {
        const int n = int(service.activeSessions().size()) + 1;
        LiveTab *tab = service.addStream(QStringLiteral("https://cdn.example/stream%1.m3u8").arg(n),
                                         QStringLiteral("Stream %1").arg(n), std::move(keywords));
        EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing());
        return tab;
    }

    // The session's row as stored now, when there is one.
    std::optional<LiveSession> sessionRow(const QString &id)
    {
        auto rows = db->dbQueue().read(
            [&](Connection &c) { return fetchAll<LiveSession>(c, "SELECT * FROM live_sessions WHERE id = ?", {id}); });
        if (!rows.ok() || rows->empty())
            return std::nullopt;
        return rows->front();
    }
};

} // namespace quillora::test
