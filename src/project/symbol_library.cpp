// Reading the symbol catalogue with SQLCipher and registering the symbol fonts.
#include "project/symbol_library.h"

// Defined before sqlite3.h so that the header declares sqlite3_key.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <cstring>

#include "common/files.h"
#include "project/label_project.h"

namespace lp {
namespace {

// A NULL column gives a null pointer, which is read as an empty string.
std::string columnText(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

// All rows of "标志库"; false when the database cannot be opened or read with the key.
bool readCatalogue(const std::string& path, std::vector<SymbolRecord>& out) {
  sqlite3* db = nullptr;
  // The key is applied only when the open succeeded; db is closed below even when the open failed.
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_key(db, kProjectPassword, static_cast<int>(std::strlen(kProjectPassword))) ==
                SQLITE_OK;
  sqlite3_stmt* st = nullptr;
  ok = ok && sqlite3_prepare_v2(db,
                                "SELECT \"标志类别\", \"标志代码\", \"所属字体\", \"内容值\", "
                                "\"含义\" FROM \"标志库\"",
                                -1, &st, nullptr) == SQLITE_OK;
  // Rows go to a local vector first, so `out` keeps its old contents unless every row was read.
  std::vector<SymbolRecord> records;
  if (ok) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      SymbolRecord r;
      r.category = sqlite3_column_int(st, 0);
      r.code = sqlite3_column_int(st, 1);
      r.font = columnText(st, 2);
      r.value = columnText(st, 3);
      r.meaning = columnText(st, 4);
      records.push_back(std::move(r));
    }
    // The loop ends on any result but a row; only SQLITE_DONE means the table was read to its end.
    ok = rc == SQLITE_DONE;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (ok) out = std::move(records);
  return ok;
}

}  // namespace

std::string SymbolLibrary::cataloguePath(const std::string& runDir) {
  return runDir + "/ICOFont/ICOdat.dat";
}

bool SymbolLibrary::load(const std::string& runDir, FontRegistry& fonts) {
  const std::string path = cataloguePath(runDir);
  // On failure the fonts already registered and the old records stay; the old fonts are unloaded
  // only after a successful read.
  if (!fileExists(path) || !readCatalogue(path, records_)) return false;
  unload(fonts);
  // These are fixed paths, registered without checking that the files exist.
  symbolFonts_ = {runDir + "/ICOFont/VemloICOFONT1.dat", runDir + "/ICOFont/VemloICOFONT2.dat"};
  for (const auto& font : symbolFonts_) fonts.addFont(font);
  return true;
}

void SymbolLibrary::unload(FontRegistry& fonts) {
  for (const auto& font : symbolFonts_) fonts.removeFont(font);
  symbolFonts_.clear();
}

}  // namespace lp
