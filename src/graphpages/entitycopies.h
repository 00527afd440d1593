#pragma once

#include "graphpages/entitymentions.h"
#include "store/entity.h"

#include <QString>

#include <vector>

namespace quillora {

// The two texts "Copy as Markdown" and "Copy as Obsidian" put on the clipboard for
// an entity and its mentions grouped by video (in the groups' order). A mention
// without a position gives "- " and a space before its text; a context that is set
// but empty stays empty, and only a mention without one reads "Mentioned".
QString entityMarkdown(const Entity &entity, const std::vector<VideoMentions> &groups);
// The note's front matter names the type and the aliases. Entity names come from AI
// replies, so a value that would change what the properties say (a comma, bracket,
// brace, colon, "#", quote or line break anywhere, a YAML indicator first, or white
// space at either end) is written as a double-quoted YAML string; any other value
// is written as it is.
QString entityObsidianNote(const Entity &entity, const std::vector<VideoMentions> &groups);

// One front-matter value as entityObsidianNote writes it.
QString yamlFrontMatterValue(const QString &value);

} // namespace quillora
