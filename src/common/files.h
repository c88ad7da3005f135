// Whole-file reading and writing, and folder creation and removal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/reason.h"

namespace lp {

// The whole of a regular file of at most maxBytes bytes. A FIFO, a device or a folder is
// refused without reading from it (so nothing blocks or reads without end), and a read error
// is a reason naming the file, never an exception.
Result<std::string> readRegularFile(const std::string& path, int64_t maxBytes);
// The whole regular file, or nothing when it cannot be opened or read.
std::optional<std::string> readFile(const std::string& path);
// Creates or overwrites the file; false when it cannot be written completely.
bool writeFile(const std::string& path, std::string_view bytes);
// Replaces the file as a whole: the bytes go to a new file in the same folder, are flushed to
// the disk and then renamed over the path, so a full disk or a crash leaves the old file as it
// was. The reason names the file.
Status replaceFile(const std::string& path, std::string_view bytes);
bool fileExists(const std::string& path);
// True when both paths exist and name the same file (after links).
bool sameFile(const std::string& a, const std::string& b);
// True when `path` (existing or not) lies inside the existing folder `folder`, after links.
bool isInsideFolder(const std::string& path, const std::string& folder);
// Creates every missing level of the folder path; false when a level cannot be created.
bool createFolders(const std::string& path);
// Removes the folder with everything in it; a missing folder is not an error.
bool removeFolder(const std::string& path);

}  // namespace lp
