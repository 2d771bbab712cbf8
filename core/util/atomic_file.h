#pragma once
// Replacing a file's contents so that it is either the old file or the whole
// new one, never a mix, even when the disk fills up or the power fails.
#include <string>
#include <string_view>

namespace zaz {

// Writes `bytes` into a newly created file beside the target (never through
// a link planted there), flushes it to disk, renames it over the target and
// flushes the folder. A target that is a symbolic link is followed to the
// file it names; an existing target keeps its permissions (and its owner,
// where the system allows). On failure the target is untouched and `reason`
// says why (translated, naming the folder where the folder is at fault).
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace zaz
