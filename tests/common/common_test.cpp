// GBK conversion, RC4, integer parsing and double-byte aware splitting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/files.h"
#include "common/gbk.h"
#include "common/rc4.h"
#include "common/text_utils.h"

namespace lp {
namespace {

TEST(Gbk, RoundTripAndBadInput) {
  const std::string utf8 = "测试 abc";
  const std::string gbk = utf8ToGbk(utf8);
  EXPECT_EQ(gbk, "\xB2\xE2\xCA\xD4 abc");
  EXPECT_EQ(gbkToUtf8(gbk), utf8);
  // A truncated lead byte and 0xFF become U+FFFD instead of stopping the conversion.
  EXPECT_EQ(gbkToUtf8("a\xFF"
                      "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(gbkToUtf8("a\xB2"), "a\xEF\xBF\xBD");
  EXPECT_EQ(utf8ToGbk("\xE2\x98\x83x"), "?x");  // a snowman has no GBK code
}

TEST(Rc4, KnownVectorsAndEmptyKey) {
  std::string s = "Plaintext";
  rc4Apply(s, "Key");
  EXPECT_EQ(s, "\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3");
  rc4Apply(s, "Key");
  EXPECT_EQ(s, "Plaintext");
  // Empty key: identity permutation, keystream still applied. With S = identity the first
  // step gives i = 1, j = 1, no swap, output S[2] = 2; the second i = 2, j = 3, swap, S[5] = 5.
  std::string z(2, '\0');
  rc4Apply(z, "");
  EXPECT_EQ(z, std::string("\x02\x05", 2));
}

TEST(ParseInt, Table) {
  struct Case {
    const char* in;
    int32_t out;
  } cases[] = {{"", 0},
               {"42", 42},
               {"  -17x", -17},
               {"+8", 8},
               {"abc", 0},
               {"12 34", 12},
               {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1},
               {"\t\n5", 5}};
  for (const auto& c : cases) EXPECT_EQ(parseInt(c.in), c.out) << c.in;
}

TEST(Split, DoubleByteAwareRules) {
  using V = std::vector<std::string>;
  EXPECT_EQ(splitDoubleByteAware("", '|'), V{});
  EXPECT_EQ(splitDoubleByteAware("a||b", '|'), (V{"a", "", "b"}));
  EXPECT_EQ(splitDoubleByteAware("a|b|", '|'), (V{"a", "b"}));
  EXPECT_EQ(splitDoubleByteAware("a|b||", '|'), (V{"a", "b", ""}));
  EXPECT_EQ(splitDoubleByteAware("|", '|'), (V{""}));
  // 0x7C as the trail byte of a double-byte character is not a separator.
  EXPECT_EQ(splitDoubleByteAware("\x81|x|y", '|'), (V{"\x81|x", "y"}));
  EXPECT_EQ(splitDoubleByteAware("\xB2\x2C,z", ','), (V{"\xB2\x2C", "z"}));
}

TEST(Files, FoldersAndWholeFiles) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "lp-common-XXXXXX").string();
  const std::string root = mkdtemp(tmpl.data());
  EXPECT_TRUE(createFolders(root + "/a/b/./c/"));
  EXPECT_TRUE(fs::is_directory(root + "/a/b/c"));
  EXPECT_TRUE(writeFile(root + "/a/b/c/f.bin", std::string("x\0y", 3)));
  EXPECT_EQ(readFile(root + "/a/b/c/f.bin"), std::string("x\0y", 3));
  EXPECT_TRUE(fileExists(root + "/a/b/c/f.bin"));
  EXPECT_FALSE(fileExists(root + "/a/b/c"));           // a folder is no file
  EXPECT_EQ(readFile(root + "/a/b/c"), std::nullopt);  // nor can it be read as one
  EXPECT_EQ(readFile(root + "/missing"), std::nullopt);
  EXPECT_FALSE(writeFile(root + "/missing/f", "x"));
  // A file in the way stops the creation.
  EXPECT_FALSE(createFolders(root + "/a/b/c/f.bin/d"));

  // Removing a folder removes a link inside it, not what the link points to.
  writeFile(root + "/outside", "keep");
  fs::create_symlink(root + "/outside", root + "/a/link");
  EXPECT_TRUE(removeFolder(root + "/a"));
  EXPECT_FALSE(fs::exists(root + "/a"));
  EXPECT_EQ(readFile(root + "/outside"), "keep");
  EXPECT_TRUE(removeFolder(root + "/a"));  // already gone: not an error
  fs::remove_all(root);
}

// Reading never throws and never blocks: every failure is a reason naming the file.
TEST(Files, ReadRegularFileReasons) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "lp-common-XXXXXX").string();
  const std::string root = mkdtemp(tmpl.data());
  writeFile(root + "/ten", "0123456789");
  ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    int64_t max;
    std::string result;  // the bytes, or the start of the reason
    bool ok;
  } cases[] = {
      {root + "/ten", 10, "0123456789", true},
      {root + "/ten", 9, "文件过大：" + root + "/ten（超过 9 字节）", false},
      {root + "/missing", 10, "无法打开文件：" + root + "/missing（No such file", false},
      {root, 10, "不是普通文件：" + root, false},
      {root + "/fifo", 10, "不是普通文件：" + root + "/fifo", false},
      {"/proc/self/mem", 10, "读取文件出错：/proc/self/mem（Input/output error）", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = readRegularFile(c.path, c.max);
    ASSERT_EQ(r.ok(), c.ok);
    if (c.ok)
      EXPECT_EQ(*r, c.result);
    else
      EXPECT_EQ(r.reason().message.rfind(c.result, 0), 0u) << r.reason().message;
  }
  EXPECT_EQ(readFile("/proc/self/mem"), std::nullopt);

  // Same file and folder membership, through links.
  fs::create_symlink(root + "/ten", root + "/link");
  EXPECT_TRUE(sameFile(root + "/ten", root + "/link"));
  EXPECT_FALSE(sameFile(root + "/ten", root + "/missing"));
  EXPECT_TRUE(isInsideFolder(root + "/new/x.pdf", root));
  EXPECT_TRUE(isInsideFolder(root + "/../" + fs::path(root).filename().string() + "/x", root));
  EXPECT_FALSE(isInsideFolder("/tmp/x", root));
  EXPECT_FALSE(isInsideFolder(root + "x/y", root));

  // Replacing a file: all or nothing, no temporary file left behind.
  ASSERT_TRUE(replaceFile(root + "/ten", "new"));
  EXPECT_EQ(readFile(root + "/ten"), "new");
  EXPECT_EQ(readFile(root + "/link"), "new");
  auto failed = replaceFile(root + "/missing/f", "x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.reason().message.rfind("无法写入文件：" + root + "/missing/f（", 0), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 3);
  fs::remove_all(root);
}

TEST(Gbk, ReplacedCharactersAreReported) {
  bool replaced = true;
  EXPECT_EQ(utf8ToGbk("标签 A", replaced), "\xB1\xEA\xC7\xA9 A");
  EXPECT_FALSE(replaced);
  EXPECT_EQ(utf8ToGbk("a😀b", replaced), "a?b");
  EXPECT_TRUE(replaced);
}

}  // namespace
}  // namespace lp
