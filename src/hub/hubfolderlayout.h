#pragma once

#include "hub/hublayout.h"
#include "hub/hubrepository.h"

#include <QMap>

namespace quillora {

// A revision's files side by side in one plain folder (a Whisper variant's folder), with
// the manifest ".hub-download.json" recording which files are in place and, once the
// last one is, that the revision is whole. Parts wait in ".download/" meanwhile.
class HubFolderLayout : public HubLayout {
public:
    static constexpr const char *manifestName = ".hub-download.json";

    HubFolderLayout(QString folder, HubRepository repository);

    bool hasFile(const HubFile &file) const override;
    QString partPath(const HubFile &file) const override;
    Result<void, HubError> install(const HubFile &file, const QString &partPath) override;
    Result<QString, HubError> finish(const QString &commit, const QList<HubFile> &files) override;
    std::optional<QString> completeFolder() const override;
    QString lockPath() const override;

private:
    struct Entry {
        QString etag;
        qint64 size = 0;
    };
    struct Manifest {
        QString repository;
        QString revision;
        QString commit;
        bool complete = false;
        QMap<QString, Entry> files;
    };

    std::optional<Manifest> readManifest() const;
    Result<void, HubError> writeManifest(const Manifest &manifest) const;
    bool isInPlace(const QString &name, const Entry &entry) const;

    QString m_folder;
    HubRepository m_repository;
};

} // namespace quillora
