// Loading the label project from the project file: the project fields, the embedded fonts
// (written to the instance's temp folder and registered for the run) and the components.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font_registry.h"
#include "project/label_project.h"
#include "project/project_file.h"
#include "project/project_keys.h"

namespace lp {

// Called once per load with every accepted component, right after parsing: it reads the
// pictures of the Picture components and makes QR codes square (see prepareComponents).
using PrepareHook = std::function<void(std::vector<LabelComponent>&, const ProjectFile&)>;

// What the loader works with besides the project itself. registeredFonts lists the font files
// registered during loading (local paths, UTF-8); clean-up unregisters them.
struct LoadContext {
  std::string runDir;   // local path, UTF-8
  std::string tempDir;  // this instance's own folder for the fonts (see TempFolder)
  // Asked for the password of a protected project file; none: such a file is not opened.
  ProjectFile::PasswordPrompt askPassword;
  FontRegistry& fonts;
  std::vector<std::string>& registeredFonts;
  PrepareHook prepare;
};

// The label and component bounds of limits.h; "" when the project keeps them, else what is
// wrong (UTF-8).
std::string checkBounds(const LabelProject& project);

// Fills `project` from the project file at `path` (local path) through `file`; `project` is
// left as it was on failure. Fails, with the reason, when the file does not exist or the
// container rejects it, a font cannot be written to the temp folder, or a size lies beyond its
// bound.
Status loadProject(const std::string& path, ProjectFile& file, LabelProject& project,
                   LoadContext& context);

// Unregisters every registered font and empties the list.
void unregisterFonts(FontRegistry& fonts, std::vector<std::string>& registeredFonts);

}  // namespace lp
