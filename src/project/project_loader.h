// Loading the label project from the project file: value decoding, the project fields, the
// embedded fonts (written to <run dir>/temp/ and registered for the run) and the components.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"
#include "platform/font_registry.h"
#include "project/label_project.h"
#include "project/project_file.h"

namespace lp {

// Value encoding of the project file: RC4 (project password) of the GBK text, written as
// upper-case hexadecimal. decodeValue is lenient: spaces (" " and the double-byte A1 A1) are
// skipped, lower case is accepted, a last single digit forms a byte of its own and a byte that
// is not a hexadecimal digit counts as -2.
std::string decodeValue(std::string_view stored, std::string_view password = kProjectPassword);
std::string encodeValue(std::string_view text, std::string_view password = kProjectPassword);

// Called once per load with every accepted component, right after parsing: it builds the
// pictures of the Picture, QrCode and EncryptedQrCode components (and leaves the others alone).
using PrepareHook = std::function<void(std::vector<LabelComponent>&, const ProjectFile&)>;

// What the loader works with besides the project itself. registeredFonts lists the font files
// registered during loading (local paths, UTF-8); clean-up unregisters them.
struct LoadContext {
  std::string runDir;   // local path, UTF-8
  std::string tempDir;  // this instance's own folder for fonts and pictures (see TempFolder)
  Dialogs& dialogs;
  FontRegistry& fonts;
  std::vector<std::string>& registeredFonts;
  PrepareHook prepare;
};

// The file in the instance's temp folder that holds the picture of a project-file key: the key
// (GBK) with every byte that could leave the folder or is not printable replaced, plus ".dat".
std::string tempPicturePath(const std::string& tempDir, std::string_view key);

// The label and component bounds of limits.h; "" when the project keeps them, else what is
// wrong (UTF-8).
std::string checkBounds(const LabelProject& project);

// Fills `project` from the project file at `path` (local path) through `file`. False when the
// file does not exist, the container rejects it (the container shows its own message), a font
// cannot be written to the temp folder, or a size lies beyond its bound (both with a message).
bool loadProject(const std::string& path, ProjectFile& file, LabelProject& project,
                 LoadContext& context);

// Unregisters every registered font and empties the list.
void unregisterFonts(FontRegistry& fonts, std::vector<std::string>& registeredFonts);

}  // namespace lp
