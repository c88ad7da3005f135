// The JSON description of a label project, for people who write labels by hand, and its
// conversion to and from the project file (the verbs "pack" and "unpack").
//
// {
//   "project": { "projectId": 1, "name": "...", "createdAt": "...", "labelLength": 400,
//                "labelWidth": 600, "saveTo": "", "batch": 1, "printerName": "",
//                "sourceWizard": 0, "fileVersion": "", "softwareVersion": "",
//                "dataSource": { "sourceFile": ..., "sourceType": 7, "sourcePassword": "",
//                                "sourceTable": "" },
//                "printSettings": { "printWizard": 0, "copies": 1, ... } },
//   "fonts": [ "fonts/a.ttf" ],
//   "pictures": [ { "key": "$&$logo", "file": "logo.png" } ],
//   "components": [ { "kind": "Text", "left": 10, ..., "content": "..." },
//                   { "record": "10|..." } ]
// }
//
// Texts are UTF-8 here and GBK in the project file. Font and picture files are paths relative
// to the JSON file. A text field may also be written { "file": "rel/path" }: it then holds the
// absolute path of that file (data-source files, picture files). Missing fields take their
// default; unknown keys are errors. A component given as "record" is stored as that raw record
// text.
#pragma once

#include <string>

#include "platform/dialogs.h"

namespace lp::app {

struct PackOptions {
  // Characters GBK cannot store become "?" instead of failing the pack.
  bool lossy = false;
};

// Both return "" on success, else the reason (UTF-8), and never write over one of their inputs.
// pack replaces projectPath without asking (a new file renamed over it, so a failure leaves the
// old one whole); it refuses unknown keys, texts GBK cannot store (unless options.lossy), a label
// size of 0 and sizes beyond the loader's bounds. unpack writes the JSON file (keys in the order
// above; paths below the JSON file's folder as { "file": ... }) and a folder "<name>.files" next
// to it with the fonts and pictures and a list of them; it refuses to write into a folder of
// that name that it did not make.
std::string packProject(const std::string& jsonPath, const std::string& projectPath,
                        const PackOptions& options = {});
std::string unpackProject(const std::string& projectPath, const std::string& jsonPath);

}  // namespace lp::app
