#pragma once
// Durable whole-file writes: readers see the old file or the whole new one,
// never a part, and a failed write leaves no temp file behind.
#include <filesystem>
#include <string_view>

namespace platform {

// Writes `content` to `file` with mode 0600: a temp file in `tempFolder`
// (default: the folder of `file`; it must be on the same file system) is
// written, flushed and renamed over `file`, then the folder is flushed.
// Throws std::system_error (the errno of the failing step) when any step
// fails; the temp file is then removed and `file` left as it was.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                         const std::filesystem::path& tempFolder = {});

// Flushes the folder's entries (a rename or delete in it); errors are ignored.
void FlushFolder(const std::filesystem::path& folder);

// Removes the temp files an interrupted WriteFileAtomically of `file` left
// in its folder ("<name>.tmp-*"; regular files only). Errors are ignored.
void RemoveLeftoverTempFiles(const std::filesystem::path& file);

}  // namespace platform
