/*
 * Gives tests a throwaway library: a database in the application folder of a temporary home,
 * helpers that fill and query it with SQL, and a way to read a finished pack back. Library opens
 * the database when constructed, and its helpers go through that database's queue. The captures
 * and recordings paths are just names here, and a test that needs those folders has to make them.
 */
#pragma once

#include "export/pack/packmanifest.h"
#include "store/appdatabase.h"
#include "support/temphome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillora::test {

// Runs one statement on a connection of a library being made; fails the test on error.
inline void exec(Connection &db, std::string_view sql, const SqlArguments &values = {})
{
    auto done = db.execute(sql, values);
    ASSERT_TRUE(done.ok()) << qPrintable(done.error().message) << " in " << sql;
}

// A library in a fresh home: its real migrated database in the application folder,
// where the pack code finds its captures and recordings folders.
struct Library {
    Library()
        : home(std::make_unique<TempHome>())
    {
        // SQLite creates a missing database file but not its folder, so the folder comes first.
        QDir().mkpath(home->applicationFolder());
        auto opened = AppDatabase::open(home->applicationFolder() + "/quillora.sqlite");
        // A constructor can't use ASSERT, which returns from the function.
        EXPECT_TRUE(opened.ok()) << qPrintable(opened.error().message);
        db = std::move(*opened);
    }

    QString folder() const { return home->applicationFolder(); }
    QString captures() const { return folder() + "/captures"; }
    QString recordings() const { return folder() + "/recordings"; }

    // A failed statement ends this helper but not the test that called it, which carries on with
    // the row missing.
    void raw(std::string_view sql, const SqlArguments &values = {}) const
    {
        auto done = db->dbQueue().write([&](Connection &c) { return c.execute(sql, values); });
        ASSERT_TRUE(done.ok()) << qPrintable(done.error().message) << " in " << sql;
    }
    // Gives -1 when the query fails or finds no value, which a COUNT can't produce.
    std::int64_t count(std::string_view sql, const SqlArguments &values = {}) const
    {
        auto found = db->dbQueue().read([&](Connection &c) { return c.fetchInt(sql, values); });
        EXPECT_TRUE(found.ok());
        return found.ok() ? found->value_or(-1) : -1;
    }
    // An empty list can mean no rows or a failed query; the failed one also fails the test.
    std::vector<QString> strings(std::string_view sql, const SqlArguments &values = {}) const
    {
        auto found = db->dbQueue().read([&](Connection &c) { return c.fetchStrings(sql, values); });
        EXPECT_TRUE(found.ok());
        return found.ok() ? *found : std::vector<QString>();
    }

    // The title comes before the path in the parameters but after it in the bound values, which
    // follow the column list.
    void addVideo(const QString &id, const QString &title, const QString &filePath) const
    {
        raw("INSERT INTO videos (id, filePath, title, durationSeconds, lastPositionSeconds, createdAt, openedAt) "
            "VALUES (?, ?, ?, 61.5, 3.25, 100, 200)",
            {id, filePath, title});
    }
    void addNote(const QString &id, const QString &videoId, const QString &body) const
    {
        raw("INSERT INTO notes (id, videoId, timestampSeconds, body, createdAt, updatedAt) VALUES (?, ?, 1.5, ?, 1, 2)",
            {id, videoId, body});
    }
    // Adds the row alone; no image is written at imagePath.
    void addCapture(const QString &id, const QString &videoId, const QString &imagePath) const
    {
        raw("INSERT INTO captured_frames (id, videoId, timestampSeconds, imagePath, ocrText, annotation, createdAt) "
            "VALUES (?, ?, 4.0, ?, 'x = 1', NULL, 5)",
            {id, videoId, imagePath});
    }

    // Declared before db, so that it is destroyed after it and the home outlasts the open
    // database.
    std::unique_ptr<TempHome> home;
    std::unique_ptr<AppDatabase> db;
};

// Reads a pack back the way the importer does, into a staging folder of its own.
inline QuilloraPack::Manifest readBack(const QString &pack, const QString &staging)
{
    // Deletes the folder with its contents, so pass one that holds nothing else of use. It is made
    // again because removeRecursively takes the folder itself too.
    QDir(staging).removeRecursively();
    QDir().mkpath(staging);
    auto read = QuilloraPack::readManifest(pack, staging);
    EXPECT_TRUE(read.ok()) << (read.ok() ? "" : qPrintable(QuilloraPack::description(read.error())));
    return read.ok() ? std::move(*read) : QuilloraPack::Manifest{};
}

} // namespace quillora::test
