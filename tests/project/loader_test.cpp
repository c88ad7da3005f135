// decodeValue, loadProject on hand-made project files, and the summary text.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/files.h"
#include "common/gbk.h"
#include "common/rc4.h"
#include "fixtures.h"
#include "project/project_loader.h"
#include "project/startup.h"

namespace lp {
namespace {

using test::ProjectBuilder;
using test::RecordingFonts;
using test::TempDir;

std::string rc4(std::string bytes) {
  rc4Apply(bytes, kProjectPassword);
  return bytes;
}

TEST(DecodeValue, Table) {
  struct Case {
    const char* name;
    std::string stored;
    std::string plainBeforeRc4;  // the bytes that reach RC4
  } cases[] = {
      {"empty", "", ""},
      {"upper", "0A1B", "\x0A\x1B"},
      {"lower", "0a1b", "\x0A\x1B"},
      {"odd count: last digit alone", "41A", "\x41\x0A"},
      {"spaces",
       " 4 1\xA1\xA1"
       "42 ",
       "\x41\x42"},
      // A non-digit counts as -2: "G1" = -2*16+1 = -31 -> 0xE1; "1G" = 16-2 = 14.
      {"non-hex bytes", "G11G", "\xE1\x0E"},
      {"lone non-hex", "Z", "\xFE"},
      // Taken as double-byte characters: B0 A1 stays (two non-digits), A1 A1 goes.
      {"double-byte scan",
       "\xB0\xA1\xA1\xA1"
       "41",
       std::string("\xDE\x41", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = c.stored.empty() ? "" : rc4(c.plainBeforeRc4);
    EXPECT_EQ(decodeValue(c.stored), expected);
  }
  EXPECT_EQ(decodeValue(encodeValue("\xC3\xFB\xB3\xC6 x")), "\xC3\xFB\xB3\xC6 x");
  EXPECT_EQ(encodeValue("A"), "BD");       // first keystream byte of the project password: 0xFC
  EXPECT_EQ(decodeValue("41", ""), "41");  // an empty password leaves the text as it is
}

std::string textRecord(const std::string& content) {
  return "1|10|20|300|40|黑体|12|1|0|NULL|0||0|0||" + content + "|5";
}

struct LoaderTest : ::testing::Test {
  TempDir dir;
  std::vector<std::string> reasons;  // why each failed load failed
  RecordingFonts fonts;
  std::vector<std::string> registered;
  ProjectFile file;
  LabelProject project;
  std::string path() { return dir / "VLB/VLB.vlb"; }
  std::string temp() { return dir / "temp"; }
  bool load(PrepareHook prepare = {}) {
    createFolders(temp());  // the controller makes the instance's folder before loading
    LoadContext context{dir.path, temp(), {}, fonts, registered, std::move(prepare)};
    const Status loaded = loadProject(path(), file, project, context);
    if (!loaded) reasons.push_back(loaded.reason().message);
    return loaded.ok();
  }
};

TEST_F(LoaderTest, EveryKey) {
  ProjectBuilder b;
  b.value("ID", "17")
      .value("projname", "测试标签")
      .value("createtime", "2024-01-02")
      .value("long", "500")
      .value("width", "300")
      .value("saveto", "D:\\labels")
      .value("pl", "1")
      .value("sourcefile", "C:\\数据.txt")
      .value("sourcetype", "7")
      .value("sourcepass", "pw")
      .value("sourcetablename", "tab")
      .value("printer", "P1")
      .value("sourcewizard", "3")
      .value("fversion", "1.0")
      .value("sversion", "2.0");
  const char* printKeys[] = {"printwizard", "printfs",       "printfw",       "printfwq",
                             "printfwz",    "printzbbkdyjl", "printdbbkdyjl", "printbqjg",
                             "printmhsl",   "printdyzlx",    "printdyfx",     "printdyfs"};
  for (int i = 0; i < 12; ++i) b.value(printKeys[i], std::to_string(100 + i));
  ASSERT_TRUE(b.write(path()));
  ASSERT_TRUE(load());

  EXPECT_EQ(project.projectId, 17);
  EXPECT_EQ(project.name, "测试标签");
  EXPECT_EQ(project.createdAt, "2024-01-02");
  EXPECT_EQ(project.labelLength, 500);
  EXPECT_EQ(project.labelWidth, 300);
  EXPECT_EQ(project.saveTo, "D:\\labels");
  EXPECT_EQ(project.batch, 1);
  EXPECT_EQ(project.dataSource.sourceFile, "C:\\数据.txt");
  EXPECT_EQ(project.dataSource.sourceType, 7);
  EXPECT_EQ(project.dataSource.sourcePassword, "pw");
  EXPECT_EQ(project.dataSource.sourceTable, "tab");
  EXPECT_EQ(project.printerName, "P1");
  EXPECT_EQ(project.sourceWizard, 3);
  const PrintSettings& s = project.printSettings;
  const int32_t got[] = {s.printWizard,  s.copies,     s.rangeMode,   s.rangeFrom,
                         s.rangeTo,      s.leftMargin, s.topMargin,   s.labelGap,
                         s.labelsPerRow, s.paperType,  s.orientation, s.printMode};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], 100 + i) << printKeys[i];
  EXPECT_TRUE(project.components.empty());  // no "comcount"
  EXPECT_TRUE(registered.empty());
  EXPECT_TRUE(std::filesystem::is_empty(temp()));
}

TEST_F(LoaderTest, FontsAreExtractedAndRegistered) {
  std::filesystem::create_directories(dir / "temp/old");
  writeFile(dir / "temp/old/x", "stale");
  ProjectBuilder b;
  b.value("fontn", "3").raw("font1", "FONT-ONE", "").raw("font3", "FONT-3", "");
  ASSERT_TRUE(b.write(path()));
  ASSERT_TRUE(load());
  const std::vector<std::string> expected = {dir / "temp/font1.ttf", dir / "temp/font2.ttf",
                                             dir / "temp/font3.ttf"};
  EXPECT_EQ(registered, expected);
  EXPECT_EQ(fonts.added, expected);
  EXPECT_EQ(readFile(expected[0]), "FONT-ONE");
  EXPECT_EQ(readFile(expected[1]), "");  // missing entry: an empty file
  EXPECT_EQ(readFile(expected[2]), "FONT-3");
  EXPECT_FALSE(std::filesystem::exists(dir / "temp/old"));

  // Loading again unregisters the old fonts first; fontn 0 leaves the temp folder empty.
  ProjectBuilder none;
  none.value("fontn", "0");
  ASSERT_TRUE(none.write(path()));
  ASSERT_TRUE(load());
  EXPECT_EQ(fonts.removed, expected);
  EXPECT_TRUE(fonts.active.empty());
  EXPECT_TRUE(registered.empty());
  EXPECT_TRUE(std::filesystem::is_empty(temp()));
}

TEST_F(LoaderTest, ComponentsArePreparedInOrderAndBadRecordsSkipped) {
  ProjectBuilder b;
  b.value("comcount", "5")
      .value("com1", textRecord("你好"))
      .value("com2", "4|0|0|200|200|NULL|0||0|0||QR内容|0")
      .value("com3", "1|broken")
      .value("com4", "2|0|0|100|100|NULL|0||0|0||$&$pic|0")
      .value("com5", "10|1|2|3|4|5|6|7|8|9|10|11");
  ASSERT_TRUE(b.write(path()));
  std::vector<int64_t> prepared;
  int calls = 0;
  ASSERT_TRUE(load([&](std::vector<LabelComponent>& components, const ProjectFile& f) {
    ++calls;
    EXPECT_EQ(&f, &file);
    for (auto& c : components) {
      prepared.push_back(c.number);
      c.note = "prepared";
    }
  }));
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(project.components.size(), 4u);
  EXPECT_EQ(project.components[0].content, "你好");
  EXPECT_EQ(project.components[0].font.name, "黑体");
  EXPECT_EQ(project.components[1].number, 2);
  EXPECT_EQ(project.components[1].note, "prepared");
  EXPECT_EQ(project.components[2].pictureSource, "$&$pic");
  EXPECT_EQ(project.components[3].kind, 10);
  EXPECT_EQ(prepared, (std::vector<int64_t>{1, 2, 4, 5}));
}

TEST_F(LoaderTest, MissingAndDamagedFiles) {
  EXPECT_FALSE(load());
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], "项目文件不存在：" + path());
  reasons.clear();

  createFolders(dir / "VLB");
  writeFile(path(), "not a project file");
  EXPECT_FALSE(load());
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], "项目文件读取错误，文件可能已损坏！");

  // A folder where the file should be is no project file either.
  std::filesystem::remove(path());
  createFolders(path());
  EXPECT_FALSE(load());
}

TEST_F(LoaderTest, AbsurdCountsStayBounded) {
  ProjectBuilder b;
  b.value("fontn", "2000000000")
      .value("comcount", "2147483647")
      .value("long", "-5")
      .value("com1", textRecord("a"));
  ASSERT_TRUE(b.write(path()));
  ASSERT_TRUE(load());
  // Only as many fonts as the file has entries can be written.
  EXPECT_LE(registered.size(), 4u);
  EXPECT_EQ(project.components.size(), 1u);
  EXPECT_EQ(project.labelLength, -5);
  for (const auto& entry : std::filesystem::directory_iterator(dir / "temp"))
    EXPECT_EQ(entry.path().parent_path(), std::filesystem::path(dir / "temp"));
}

TEST_F(LoaderTest, WrongPasswordAndGarbageBodies) {
  // Written with another password: uncompressed, the load succeeds but no key matches;
  // compressed, the block does not inflate and the file is damaged.
  createFolders(dir / "VLB");
  for (bool compressed : {false, true}) {
    ProjectFile other;
    ASSERT_TRUE(other.create(path()).ok());
    other.add("projname", encodeValue("x"), "");
    other.add("comcount", encodeValue("1"), "");
    other.save(compressed, "another password");
    EXPECT_EQ(load(), !compressed);
    EXPECT_EQ(project.name, "");
    EXPECT_TRUE(project.components.empty());
  }
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], "项目文件读取错误，文件可能已损坏！");
  reasons.clear();

  // Random bodies behind a good header, compressed flag on and off: never a crash, never a
  // file outside the temp folder; a compressed body that does not inflate is damaged.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = ProjectFile::header();
    bytes.push_back(static_cast<char>(round % 2));
    bytes.push_back(1);
    std::string body(random() % 3000, '\0');
    for (char& c : body) c = static_cast<char>(random());
    // Every other compressed body starts with the block magic, so inflate sees the garbage.
    if (round % 4 == 1) body.insert(0, "\x0D\x0F\x3E\x03");
    rc4Apply(body, kProjectPassword);
    writeFile(path(), bytes + body);
    EXPECT_EQ(load(), round % 2 == 0);
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    EXPECT_TRUE(entry.path().filename() == "VLB" || entry.path().filename() == "temp")
        << entry.path();
  EXPECT_EQ(reasons.size(), 100u);
  // Damaged, or a stored raw length beyond the bound.
  for (const auto& asked : reasons)
    EXPECT_TRUE(asked == "项目文件读取错误，文件可能已损坏！" ||
                asked.rfind("项目文件内容过大", 0) == 0)
        << asked;
}

// Sizes that would make the program allocate gigabytes are refused before anything is drawn,
// with a message that says which size; sizes at the bounds load.
TEST_F(LoaderTest, LabelAndComponentSizesAreBounded) {
  struct Case {
    const char* name;
    std::string length, width, component;
    const char* messagePart;  // nullptr: loads
    int count = 1;            // copies of the component
  } cases[] = {
      {"largest label", "20000", "6000", textRecord("a"), nullptr},
      {"negative within bounds", "-5", "100", textRecord("a"), nullptr},
      {"label too long", "20001", "100", textRecord("a"), "标签尺寸 20001 x 100"},
      {"label area", "20000", "20000", textRecord("a"), "标签尺寸 20000 x 20000"},
      {"huge picture", "400", "600", "2|0|0|32769|32768|NULL|0||0|0||$&$x|0",
       "组件 com1 的尺寸 32769 x 32768"},
      {"negative huge", "400", "600", "7|0|0|-30000|10|NULL|0||0|0||0|1|0|0|0|0|0|0",
       "组件 com1 的尺寸 -30000 x 10"},
      {"far away", "400", "600", "1|2147483647|0|10|10|黑体|9|0|0|NULL|0||0|0||x|0",
       "组件 com1 的位置 2147483647, 0"},
      {"two large pictures", "400", "600", "2|0|0|10000|10000|NULL|0||0|0||$&$x|0", nullptr, 2},
      {"pictures together", "400", "600", "2|0|0|10000|10000|NULL|0||0|0||$&$x|0",
       "图片框的面积合计 300000000 个点", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reasons.clear();
    ProjectBuilder b;
    b.value("long", c.length)
        .value("width", c.width)
        .value("fontn", "1")
        .raw("font1", "F", "")
        .value("comcount", std::to_string(c.count));
    for (int i = 1; i <= c.count; ++i) b.value("com" + std::to_string(i), c.component);
    ASSERT_TRUE(b.write(path()));
    int prepared = 0;
    const bool loaded = load([&](std::vector<LabelComponent>&, const ProjectFile&) { ++prepared; });
    if (!c.messagePart) {
      EXPECT_TRUE(loaded);
      EXPECT_TRUE(reasons.empty());
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(prepared, 0);
    EXPECT_TRUE(registered.empty());
    EXPECT_TRUE(fonts.active.empty());
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0].rfind("标签项目不受支持：", 0), 0u) << reasons[0];
    EXPECT_NE(reasons[0].find(c.messagePart), std::string::npos)
        << reasons[0];
  }
}

// A read error of the project file (here: /proc/self/mem, which fails with EIO at offset 0)
// is a message naming the file, not an exception.
TEST_F(LoaderTest, ReadErrorIsAMessageNamingTheFile) {
  createFolders(dir / "VLB");
  std::filesystem::create_symlink("/proc/self/mem", path());
  EXPECT_FALSE(load());
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], "读取文件出错：" + path() + "（Input/output error）");
}

TEST(Summary, ByteForByte) {
  LabelProject p;
  p.name = "示例";
  p.createdAt = "2024-05-06";
  p.labelLength = 500;
  p.labelWidth = 125;
  EXPECT_EQ(summaryText(p, "/opt/lp"),
            "名称：示例\r\n\r\n尺寸：50 x 12.5毫米\r\n\r\n创建日期：2024-05-06\r\n\r\n"
            "批量标签：否\r\n\r\n数据源：<未设置>\r\n\r\n路径：/opt/lp/VLB/VLB.vlb");

  p.dataSource.sourceType = 7;
  p.labelLength = 3;
  p.labelWidth = -1234567;
  EXPECT_EQ(summaryText(p, "/r"),
            "名称：示例\r\n\r\n尺寸：0.3 x -123456.7毫米\r\n\r\n创建日期：2024-05-06\r\n\r\n"
            "批量标签：是\r\n\r\n数据源：\r\n\r\n路径：/r/VLB/VLB.vlb");

  p.dataSource = {"/data/数据.txt", 0, "", ""};
  EXPECT_NE(summaryText(p, "/r").find("批量标签：是\r\n\r\n数据源：/data/数据.txt\r\n"),
            std::string::npos);

  // A password written into a database connection text never shows.
  p.dataSource = {"host=db user=lp password='s3 cret' dbname=shop", 10, "", "items"};
  EXPECT_NE(summaryText(p, "/r").find("数据源：host=db user=lp password=*** dbname=shop\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace lp
