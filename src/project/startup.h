// Start-up helpers that need no window: where the project lives and the summary text.
#pragma once

#include <string>

#include "project/label_project.h"

namespace lp {

// <run dir>/VLB/VLB.vlb
std::string projectPath(const std::string& runDir);

// The summary of the main window, UTF-8 with CR LF line breaks.
std::string summaryText(const LabelProject& project, const std::string& runDir);

}  // namespace lp
