// The symbol library: the catalogue <run dir>/ICOFont/ICOdat.dat (an SQLCipher database keyed
// with the project password, table "标志库") and the two symbol fonts registered for the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font_registry.h"

namespace lp {

struct SymbolRecord {
  int32_t category = 0;  // "标志类别"
  int32_t code = 0;      // "标志代码"
  std::string font;      // "所属字体", UTF-8
  std::string value;     // "内容值", UTF-8
  std::string meaning;   // "含义", UTF-8
};

class SymbolLibrary {
 public:
  // Reads the catalogue and registers both symbol fonts (whether or not they exist). False when
  // the catalogue is missing or cannot be opened and read with the project password; nothing is
  // registered then.
  bool load(const std::string& runDir, FontRegistry& fonts);
  // Unregisters the symbol fonts; harmless when nothing is registered.
  void unload(FontRegistry& fonts);

  const std::vector<SymbolRecord>& records() const { return records_; }
  const std::vector<std::string>& symbolFonts() const { return symbolFonts_; }

  static std::string cataloguePath(const std::string& runDir);

 private:
  std::vector<SymbolRecord> records_;
  std::vector<std::string> symbolFonts_;
};

}  // namespace lp
