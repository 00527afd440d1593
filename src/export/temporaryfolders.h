#pragma once

#include <QString>

#include <optional>

// The private folders that pack imports and library imports work in, inside the
// system's temporary folder, and the removal of those that a killed run left.
namespace quillora::TemporaryFolders {

inline constexpr const char *packStagingPrefix = "open-pack-";   // a pack's extracted archive
inline constexpr const char *libraryCopyPrefix = "quillora-import-"; // the copy of another library's database

// A new folder named `prefix` followed by a new UUID, readable by its owner alone
// (0700): what it holds is the user's data. Nothing when it cannot be made.
std::optional<QString> create(const char *prefix);

// Removes the folders of both prefixes that belong to this user: real folders
// (never links) named exactly as `create` names them. Run once at start, when no
// import of this process can be using one.
void removeLeftovers();

} // namespace quillora::TemporaryFolders
