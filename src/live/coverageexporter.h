#pragma once

#include "base/result.h"
#include "export/exporterror.h"
#include "live/coveragebundletext.h"
#include "store/coveragesession.h"

#include <QLocale>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>

namespace quillora {
class AppDatabase;
}

// Writes a coverage as a bundle folder inside a folder the user chose: its newest
// brief, its quotes, its keyword alerts, one transcript per stream, copies of its
// frame captures and a JSON summary. Everything is read from the store at the moment of export.
namespace quillora::CoverageExporter {

// Where a bundle's contents come from. The defaults are the application's own.
struct BundleSources {
    AppDatabase *store = nullptr;
    // Only images inside this folder are copied.
    QString capturesDirectory;
    // Whole Unix seconds, for "exportedAt".
    std::function<std::int64_t()> clock;

    static BundleSources defaults();
};

// The bundle folder's path, or the first error that stopped the export; files
// written before it stay. Every file is written into the bundle folder by name and
// no link in it is followed: a link standing where a file or folder of the bundle
// goes is replaced. Runs on a worker, since copying images on the GUI thread
// would stall the streams playing beside it; the caller awaits it.
QCoro::Task<Result<QString, ExportError>> exportBundle(CoverageSession coverage, QString destination);
QCoro::Task<Result<QString, ExportError>> exportBundle(CoverageSession coverage, QString destination,
                                                       BundleSources sources);

// The same export, run on the calling thread (any thread).
Result<QString, ExportError> writeBundle(const CoverageSession &coverage, const QString &destination,
                                         const BundleSources &sources, const QLocale &locale);

} // namespace quillora::CoverageExporter
