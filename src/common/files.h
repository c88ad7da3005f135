// Whole-file reading and writing, and folder creation and removal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lp {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> readFile(const std::string& path);
// Creates or overwrites the file; false when it cannot be written completely.
bool writeFile(const std::string& path, std::string_view bytes);
bool fileExists(const std::string& path);
// Creates every missing level of the folder path; false when a level cannot be created.
bool createFolders(const std::string& path);
// Removes the folder with everything in it; a missing folder is not an error.
bool removeFolder(const std::string& path);

}  // namespace lp
