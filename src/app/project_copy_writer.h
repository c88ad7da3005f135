// Writes the project as it now is to a new project file: the entries of the file it was loaded
// from, with the data source, the batch flag and every component's binding taken from the
// project in memory. The file is written beside its final name, flushed to disk and renamed
// over it, so a crash or a full disk never leaves a half-written project under that name.
#pragma once

#include <string>

#include "common/reason.h"
#include "project/label_project.h"
#include "project/project_file.h"

namespace lp::app {

// `loaded` is the container the project was read from; `path` a local path (UTF-8).
Status writeProjectCopy(const ProjectFile& loaded, const LabelProject& project,
                        const std::string& path);

// True when the two paths name the same file (the same file system entry, or the same path
// after making both absolute when the first does not exist).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace lp::app
