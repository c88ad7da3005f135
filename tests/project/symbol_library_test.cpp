// The symbol library: reading the catalogue and registering the symbol fonts.
#include "project/symbol_library.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/gbk.h"
#include "fixtures.h"

namespace lp {
namespace {

using test::RecordingFonts;
using test::TempDir;

// makeSymbolLibrary writes rows with codes 1 to 3 and meanings "符号" plus the code, so records()[2]
// is the third row in table order.
TEST(SymbolLibrary, ReadsRowsAndRegistersBothFonts) {
  TempDir dir;
  test::makeSymbolLibrary(dir.path, 3);
  RecordingFonts fonts;
  SymbolLibrary lib;
  ASSERT_TRUE(lib.load(dir.path, fonts));
  ASSERT_EQ(lib.records().size(), 3u);
  EXPECT_EQ(lib.records()[2].code, 3);
  EXPECT_EQ(lib.records()[2].category, 1);
  EXPECT_EQ(lib.records()[2].font, "VemloICOFONT1");
  EXPECT_EQ(lib.records()[2].meaning, "符号3");
  const std::vector<std::string> expected = {dir / "ICOFont/VemloICOFONT1.dat",
                                             dir / "ICOFont/VemloICOFONT2.dat"};
  EXPECT_EQ(lib.symbolFonts(), expected);
  EXPECT_EQ(fonts.added, expected);
  // RecordingFonts logs every removeFont call, so two removals after two unloads mean the second
  // unload calls removeFont for nothing.
  lib.unload(fonts);
  lib.unload(fonts);
  EXPECT_TRUE(fonts.active.empty());
  EXPECT_EQ(fonts.removed.size(), 2u);
}

// addFont returns false here because neither font file exists, yet load still succeeds and both
// fonts are offered.
TEST(SymbolLibrary, EmptyTableIsAcceptedAndMissingFontsStillRegistered) {
  TempDir dir;
  ASSERT_TRUE(test::makeCatalogue(dir / "ICOFont/ICOdat.dat", kProjectPassword, 0));
  RecordingFonts fonts;
  SymbolLibrary lib;
  EXPECT_TRUE(lib.load(dir.path, fonts));
  EXPECT_TRUE(lib.records().empty());
  EXPECT_EQ(fonts.added.size(), 2u);
}

TEST(SymbolLibrary, MissingOrUnreadableCatalogue) {
  TempDir dir;
  RecordingFonts fonts;
  SymbolLibrary lib;
  EXPECT_FALSE(lib.load(dir.path, fonts));  // no ICOFont folder

  // A catalogue keyed with a different key cannot be read with the project password.
  ASSERT_TRUE(test::makeCatalogue(dir / "ICOFont/ICOdat.dat", "another key", 2));
  EXPECT_FALSE(lib.load(dir.path, fonts));

  // A file of plain bytes is not a database at all.
  writeFile(dir / "ICOFont/ICOdat.dat", std::string(4096, 'x'));
  EXPECT_FALSE(lib.load(dir.path, fonts));

  // A database opened with the right key but without the table.
  std::filesystem::remove(dir / "ICOFont/ICOdat.dat");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "ICOFont/ICOdat.dat").c_str(), &db), SQLITE_OK);
  sqlite3_key(db, kProjectPassword, 19);
  sqlite3_exec(db, "CREATE TABLE other (a INTEGER);", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_FALSE(lib.load(dir.path, fonts));
  // None of the failed loads offered a font, so the catalogue is read and checked before any font
  // is added.
  EXPECT_TRUE(fonts.added.empty());
}

}  // namespace
}  // namespace lp
