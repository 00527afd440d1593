#pragma once

#include "base/result.h"

#include <QSet>
#include <QString>

#include <cstdint>

namespace quillora {

// Where Quillora keeps its files. The application folder is the XDG data home plus
// "Quillora"; nothing here is configurable.

// The application folder, created (with its parents) on every call; a creation
// failure is left for the caller's first file operation to meet.
QString applicationSupportDirectory();
// The language-model hub cache inside the application folder, created on every call.
QString modelCacheDirectory();
// The recordings and the copies kept of their raw sound, inside the application
// folder, created (with its parents) on every call. It is the user's alone (0700),
// also when an earlier version made it for everyone to read; a link put there is left
// as it is.
QString recordingsDirectory();
// The folders of recordings while they run and are saved (and those a killed run
// left), inside the application folder; not created here.
QString recordingsInProgressDirectory();
// The Whisper variants, one subfolder per variant; not created here.
QString whisperModelsDirectory();
// The transducer engine's models, inside the application folder. Nothing writes
// there in this build; the storage page measures and clears it. Not created here.
QString parakeetModelsDirectory();
// Quillora's own folder in the user's cache folder; not created here.
QString quilloraCacheDirectory();
// Where an older build's hub downloads went, inside Quillora's cache folder (never
// the cache folder's shared "huggingface", which other programs fill); not created.
QString cachesHuggingFaceDirectory();
// Whether `folder` lies below the application folder or Quillora's cache folder, by
// whole path components, judged where it sits: its parent's canonical path plus its
// own name, so a link is judged as the link and not as what it points to. Neither
// root itself counts. Anything the user asks to clear up is checked with it first.
bool liesWithinQuilloraFolders(const QString &folder);
// Points "HF_HUB_CACHE" and "HF_HOME" into the application folder, overwriting
// inherited values. Start-up calls it before any model code runs.
void configureModelCacheEnvironment();

// Bytes allocated on disk to the regular files below `folder` (symbolic links are
// not followed); 0 for a missing or unreadable folder.
std::int64_t measureDirectorySize(const QString &folder);
// Measures, then removes `folder` with everything in it; links below it are removed,
// not followed. A symbolic link given as `folder` is removed as a link and frees 0
// bytes. A regular file, a missing path or a folder that cannot be removed gives
// the removal error.
Result<std::int64_t, QString> removeDirectoryMeasuringSize(const QString &folder);

// Lower-case extensions without the dot.
const QSet<QString> &videoFileExtensions();
const QSet<QString> &audioFileExtensions();

} // namespace quillora
