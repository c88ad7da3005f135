// Shared test fixtures for the project subsystem and the app controller: a scratch run
// directory, a font registry that records, and builders for project files and catalogues.
#pragma once

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/gbk.h"
#include "platform/font_registry.h"
#include "platform/scripted_dialogs.h"
#include "project/label_project.h"
#include "project/project_file.h"
#include "project/project_loader.h"

namespace lp::test {

// A fresh folder under the system temp folder, removed with everything in it at the end.
struct TempDir {
  std::string path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lp-test-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& rel) const { return path + "/" + rel; }
};

class RecordingFonts : public FontRegistry {
 public:
  std::vector<std::string> added, removed;
  std::multiset<std::string> active;
  bool addFont(const std::string& path) override {
    added.push_back(path);
    active.insert(path);
    return fileExists(path);
  }
  bool removeFont(const std::string& path) override {
    removed.push_back(path);
    auto it = active.find(path);
    if (it == active.end()) return false;
    active.erase(it);
    return true;
  }
};

// Entries of a hand-made project file.
struct ProjectBuilder {
  std::vector<ProjectEntry> entries;
  // A value encoded as the loader expects (the UTF-8 text is stored as GBK).
  ProjectBuilder& value(const std::string& key, const std::string& utf8) {
    entries.push_back({key, encodeValue(utf8ToGbk(utf8)), ""});
    return *this;
  }
  ProjectBuilder& raw(const std::string& key, const std::string& bytes, const std::string& text) {
    entries.push_back({key, bytes, text});
    return *this;
  }
  // Writes the entries, compressed and enciphered with the project password.
  bool write(const std::string& path) const {
    createFolders(std::filesystem::path(path).parent_path().string());
    ProjectFile f;
    if (!f.create(path).ok()) return false;
    for (const auto& e : entries) f.add(e.key, e.value, e.text);
    return f.save(true, kProjectPassword);
  }
};

// A catalogue database with `rows` rows in "标志库", keyed with `key`.
inline bool makeCatalogue(const std::string& path, const std::string& key, int rows) {
  createFolders(std::filesystem::path(path).parent_path().string());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_key(db, key.data(), static_cast<int>(key.size())) == SQLITE_OK;
  std::string sql =
      "CREATE TABLE \"标志库\" (\"标志类别\" INTEGER, \"标志代码\" INTEGER, \"所属字体\" TEXT, "
      "\"内容值\" TEXT, \"含义\" TEXT);";
  for (int i = 1; i <= rows; ++i)
    sql += "INSERT INTO \"标志库\" VALUES (1, " + std::to_string(i) +
           ", 'VemloICOFONT1', 'A', '符号" + std::to_string(i) + "');";
  ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// A run directory with a symbol library (fonts as copies of a small system font).
inline void makeSymbolLibrary(const std::string& runDir, int rows = 2) {
  makeCatalogue(runDir + "/ICOFont/ICOdat.dat", kProjectPassword, rows);
  const char* font = "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf";
  std::error_code ec;
  std::filesystem::copy_file(font, runDir + "/ICOFont/VemloICOFONT1.dat", ec);
  std::filesystem::copy_file(font, runDir + "/ICOFont/VemloICOFONT2.dat", ec);
}

}  // namespace lp::test
