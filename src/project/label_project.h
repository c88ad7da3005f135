// The one label project of the run: label size, components, data source, stored print
// settings. Texts are UTF-8 (the project file holds them as GBK; the loader decodes them once).
// Copies are deep (value semantics).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/label_component.h"

namespace lp {

struct DataSource {
  std::string sourceFile;  // "sourcefile"
  int32_t sourceType = 0;  // "sourcetype": 0 none, 7 TXT, 8 CSV, 9 SQLite, 10 PostgreSQL, 11 MySQL
  std::string sourcePassword;  // "sourcepass"
  std::string sourceTable;     // "sourcetablename"
};

struct PrintSettings {
  int32_t printWizard = 0;   // "printwizard"
  int32_t copies = 0;        // "printfs"
  int32_t rangeMode = 0;     // "printfw"
  int32_t rangeFrom = 0;     // "printfwq"
  int32_t rangeTo = 0;       // "printfwz"
  int32_t leftMargin = 0;    // "printzbbkdyjl"
  int32_t topMargin = 0;     // "printdbbkdyjl"
  int32_t labelGap = 0;      // "printbqjg"
  int32_t labelsPerRow = 0;  // "printmhsl"
  int32_t paperType = 0;     // "printdyzlx"
  int32_t orientation = 0;   // "printdyfx"
  int32_t printMode = 0;     // "printdyfs"
};

struct LabelProject {
  int32_t projectId = 0;    // "ID"
  std::string name;         // "projname"
  std::string createdAt;    // "createtime"
  int32_t labelLength = 0;  // "long": vertical extent (drawing height), 0.1 mm
  int32_t labelWidth = 0;   // "width": horizontal extent (drawing width), 0.1 mm
  std::vector<LabelComponent> components;
  std::string saveTo;  // "saveto"
  int32_t batch = 0;   // "pl"
  DataSource dataSource;
  PrintSettings printSettings;
  std::string printerName;   // "printer"
  int32_t sourceWizard = 0;  // "sourcewizard"
  std::string fileVersion;      // "fversion"
  std::string softwareVersion;  // "sversion"
};

// The fixed project password (also the symbol catalogue's key).
inline constexpr const char* kProjectPassword = "h84r2ub6ycm55#$)!%#";

}  // namespace lp
