#pragma once

#include "settingsviewfixture.h"

#include "base/storagefolders.h"
#include "settingswindow/storagemodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace quillora::test {

// Small model trees in the test's home, laid out the way the hub and the
// recognisers lay them out.
inline constexpr const char *llama1BFolder = "models--mlx-community--Llama-3.2-1B-Instruct-4bit";
inline constexpr const char *llama3BFolder = "models--mlx-community--Llama-3.2-3B-Instruct-4bit";
inline constexpr const char *qwen7BFolder = "models--mlx-community--Qwen2.5-7B-Instruct-4bit";

// `bytes` of data in a new file, with its parent folders.
inline void plant(const QString &path, qsizetype bytes) { writeFile(path, QByteArray(bytes, 'w')); }

// What the file system allocated to one file: an oracle apart from the code measured.
inline std::int64_t allocated(const QString &path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? std::int64_t(info.st_blocks) * 512 : -1;
}

inline void makeLink(const QString &target, const QString &linkPath)
{
    QDir().mkpath(QFileInfo(linkPath).path());
    EXPECT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()), 0)
        << linkPath.toStdString();
}

// A hub download in the model cache: the weights in blobs/, named again by a link
// in snapshots/. Returns the model's folder.
inline QString plantHubModel(const char *folderName, qsizetype bytes)
{
    const QString folder = modelCacheDirectory() + QLatin1Char('/') + QLatin1String(folderName);
    plant(folder + QStringLiteral("/blobs/5f2a"), bytes);
    makeLink(QStringLiteral("../../blobs/5f2a"), folder + QStringLiteral("/snapshots/main/model.safetensors"));
    return folder;
}

// The storage model over this test's folders and saved choices.
class StorageTest : public SettingsWindowTest {
protected:
    void open(StoragePlaces places = StoragePlaces::current())
    {
        model = std::make_unique<StorageModel>(std::move(places), &ActiveModels::saved);
        model->refresh();
        settle();
    }
    void settle() { ASSERT_TRUE(waitUntil([this] { return !model->isBusy(); })); }
    static QStringList namesOf(const std::vector<StorageEntry> &entries)
    {
        QStringList names;
        for (const StorageEntry &entry : entries)
            names.append(entry.name);
        return names;
    }

    std::unique_ptr<StorageModel> model;
};

} // namespace quillora::test
