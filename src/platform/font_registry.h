// Fonts registered for the run only: the fonts that travel inside the project and the symbol
// fonts. Paths are local file paths (UTF-8).
#pragma once

#include <map>
#include <string>

namespace lp {

class FontRegistry {
 public:
  virtual ~FontRegistry() = default;
  // False when the file is missing or not a font; the caller ignores failures.
  virtual bool addFont(const std::string& path) = 0;
  virtual bool removeFont(const std::string& path) = 0;
};

// Registers with QFontDatabase application fonts; needs a QGuiApplication.
class QtFontRegistry : public FontRegistry {
 public:
  bool addFont(const std::string& path) override;
  bool removeFont(const std::string& path) override;

 private:
  std::map<std::string, int> ids_;
};

}  // namespace lp
