// The project file container: byte images, round trips, reading damaged files.
#include "project/project_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "common/files.h"
#include "common/rc4.h"
#include "fixtures.h"
#include "platform/scripted_dialogs.h"

namespace lp {
namespace {

using test::TempDir;

const std::string kHeader("OP268\x0F\x74\xD3\x84\x76", 10);

// Container bytes for `payload` (before RC4) with the given flag bytes.
std::string containerBytes(std::string payload, char compressed, char protect,
                           std::string_view password) {
  rc4Apply(payload, password);
  return kHeader + compressed + protect + payload;
}

std::string le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

TEST(ProjectFile, EmptyListByteImages) {
  TempDir dir;
  ScriptedDialogs d;
  ProjectFile f;
  ASSERT_TRUE(f.create(dir / "a.vlb", d));
  EXPECT_EQ(readFile(dir / "a.vlb"), "");
  std::string out;
  ASSERT_TRUE(f.save(false, "", &out));
  EXPECT_EQ(out, kHeader + std::string(2, '\0'));
  EXPECT_EQ(readFile(dir / "a.vlb"), out);

  ASSERT_TRUE(f.save(true, "pw", &out));
  std::string block = le32(0x033E0F0D) + le32(0);
  EXPECT_EQ(out, containerBytes(block, 1, 1, "pw"));
  ASSERT_TRUE(f.save(true, "", &out));
  EXPECT_EQ(out, containerBytes(block, 1, 0, ""));
}

TEST(ProjectFile, RoundTripsWithAndWithoutCompressionAndPassword) {
  TempDir dir;
  const std::vector<ProjectEntry> entries = {
      {"projname", "41424344", "t"},
      {"emptytext", "value", ""},
      {"emptyboth", "", ""},
      {"$&$pic", std::string("\x00\x01\xFF\x89PNG", 7), "1"},
      {"\xB1\xEA\xC7\xA9", std::string(100000, 'x'), "\xD6\xD0"},
  };
  for (bool compress : {false, true}) {
    for (std::string password : {"", kProjectPassword}) {
      SCOPED_TRACE(testing::Message() << compress << " '" << password << "'");
      ScriptedDialogs d;
      ProjectFile f;
      ASSERT_TRUE(f.create(dir / "r.vlb", d));
      for (const auto& e : entries) ASSERT_TRUE(f.add(e.key, e.value, e.text));
      std::string bytes;
      ASSERT_TRUE(f.save(compress, password, &bytes));
      EXPECT_EQ(bytes[10], compress ? 1 : 0);
      EXPECT_EQ(bytes[11], password.empty() ? 0 : 1);
      if (!compress) {
        EXPECT_EQ(bytes,
                  containerBytes(ProjectFile::serialise(entries), 0, !password.empty(), password));
      }

      ProjectFile g;
      ScriptedDialogs quiet;
      std::string pw = password;
      ASSERT_TRUE(g.load(dir / "r.vlb", pw, quiet));
      std::vector<ProjectEntry> back;
      g.entries(back);
      EXPECT_EQ(back, entries);
      EXPECT_TRUE(quiet.asked.empty());
    }
  }
}

TEST(ProjectFile, LookupsDuplicatesAndEditing) {
  ScriptedDialogs d;
  ProjectFile f;
  ASSERT_TRUE(f.add("a", "1", "x"));
  EXPECT_FALSE(f.add("a", "2", "y"));
  ASSERT_TRUE(f.add("b", "", ""));
  EXPECT_EQ(f.getValue("zz"), "");
  EXPECT_EQ(f.getText("zz"), "");
  EXPECT_EQ(f.keyAt(2), "b");
  EXPECT_EQ(f.valueAt(1), "1");
  EXPECT_EQ(f.keyAt(0), "");
  EXPECT_EQ(f.valueAt(3), "");

  // Duplicate keys can only come from a file; they load in order and lookups see the first.
  TempDir dir;
  std::string payload = ProjectFile::serialise({{"k", "first", "t1"}, {"k", "second", "t2"}});
  writeFile(dir / "dup.vlb", containerBytes(payload, 0, 0, "pw"));
  std::string pw = "pw";
  ASSERT_TRUE(f.load(dir / "dup.vlb", pw, d));
  ASSERT_EQ(f.count(), 2u);
  EXPECT_EQ(f.getValue("k"), "first");
  EXPECT_EQ(f.getText("k"), "t1");
  EXPECT_EQ(f.valueAt(2), "second");

  EXPECT_TRUE(f.update(std::string("k"), "new", false, true, true));
  EXPECT_EQ(f.getValue("k"), "new");
  EXPECT_FALSE(f.update(size_t{2}, "k", true, false, false));  // entry 1 already has key "k"
  EXPECT_TRUE(f.update(size_t{2}, "j", true, false, false));
  EXPECT_EQ(f.getValue("j"), "second");
  EXPECT_FALSE(f.update(size_t{3}, "x", true, false, false));
  EXPECT_FALSE(f.update(std::string("j"), "x", false, false, false));

  EXPECT_TRUE(f.remove("k"));
  EXPECT_FALSE(f.remove("k"));
  EXPECT_FALSE(f.removeAt(0));
  EXPECT_FALSE(f.removeAt(2));
  EXPECT_TRUE(f.removeAt(1));
  EXPECT_EQ(f.count(), 0u);
}

TEST(ProjectFile, CreateAsksBeforeOverwriting) {
  TempDir dir;
  writeFile(dir / "p.vlb", "keep");
  ScriptedDialogs d;
  d.messageAnswers = {MsgResult::Cancel, MsgResult::Ok};
  ProjectFile f;
  f.add("a", "b", "c");
  EXPECT_FALSE(f.create(dir / "p.vlb", d));
  EXPECT_EQ(readFile(dir / "p.vlb"), "keep");
  EXPECT_EQ(f.count(), 1u);
  EXPECT_TRUE(f.create(dir / "p.vlb", d));
  EXPECT_EQ(readFile(dir / "p.vlb"), "");
  EXPECT_EQ(f.count(), 0u);
  ASSERT_EQ(d.asked.size(), 2u);
  EXPECT_EQ(d.asked[0].text, "项目文件已存在，点击确认文件将被覆盖，否则请取消！");
  EXPECT_EQ(d.asked[0].caption, "文件已存在");
  EXPECT_EQ(d.asked[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(d.asked[0].icon, MsgIcon::Question);
  EXPECT_FALSE(f.create(dir / "missing/p.vlb", d));
}

TEST(ProjectFile, HeaderCheckFailures) {
  TempDir dir;
  writeFile(dir / "empty.vlb", "");
  writeFile(dir / "short.vlb", kHeader.substr(0, 9));
  writeFile(dir / "wrong.vlb", "OP268\x0F\x74\xD3\x84\x77" + std::string(4, '\0'));
  for (const char* name : {"empty.vlb", "short.vlb", "wrong.vlb", "missing.vlb"}) {
    SCOPED_TRACE(name);
    ScriptedDialogs d;
    ProjectFile f;
    f.add("kept", "1", "");
    std::string pw = "x";
    EXPECT_FALSE(f.load(dir / name, pw, d));
    EXPECT_EQ(f.getValue("kept"), "1");  // entries left as they were
    ASSERT_EQ(d.asked.size(), 1u);
    EXPECT_EQ(d.asked[0].text, "项目文件读取错误，文件可能已损坏！");
    EXPECT_EQ(d.asked[0].caption, "载入错误");
    EXPECT_EQ(d.asked[0].icon, MsgIcon::Error);
  }
}

TEST(ProjectFile, DamagedBodiesLoadAsEmpty) {
  TempDir dir;
  const std::string raw = ProjectFile::serialise({{"a", "1", "t"}});
  uLongf zlen = compressBound(raw.size());
  std::string z(zlen, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
            raw.size(), Z_DEFAULT_COMPRESSION);
  z.resize(zlen);
  struct Case {
    const char* name;
    std::string payload;
    size_t entries;
  } cases[] = {
      {"header only", "", 0},
      {"good block", le32(0x033E0F0D) + le32(raw.size()) + z, 1},
      {"short block", le32(0x033E0F0D) + "\x01", 0},
      {"bad magic", le32(0x033E0F0E) + le32(raw.size()) + z, 0},
      {"zero length", le32(0x033E0F0D) + le32(0) + z, 0},
      {"truncated stream", le32(0x033E0F0D) + le32(raw.size()) + z.substr(0, z.size() / 2), 0},
      {"garbage stream", le32(0x033E0F0D) + le32(raw.size()) + "garbage!", 0},
      {"output over twice the length", le32(0x033E0F0D) + le32(raw.size() / 3) + z, 0},
      // A forged length of 4 GiB must not be allocated up front.
      {"huge stored length", le32(0x033E0F0D) + le32(0xFFFFFFFF) + z, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = std::string(c.name) == "header only"
                            ? kHeader
                            : containerBytes(c.payload, 1, 1, kProjectPassword);
    writeFile(dir / "d.vlb", bytes);
    ScriptedDialogs d;
    ProjectFile f;
    std::string pw = kProjectPassword;
    EXPECT_TRUE(f.load(dir / "d.vlb", pw, d));
    EXPECT_EQ(f.count(), c.entries);
    EXPECT_TRUE(d.asked.empty());
  }
}

TEST(ProjectFile, PasswordPromptAndWrongPassword) {
  TempDir dir;
  ScriptedDialogs d;
  ProjectFile f;
  f.create(dir / "p.vlb", d);
  f.add("key", "value", "");
  f.save(true, "secret");

  // Protected and no password given: asked; the answer is used and handed back.
  d.passwordAnswers = {std::string("secret")};
  ProjectFile g;
  std::string pw;
  ASSERT_TRUE(g.load(dir / "p.vlb", pw, d));
  EXPECT_EQ(pw, "secret");
  EXPECT_EQ(g.getValue("key"), "value");
  ASSERT_EQ(d.asked.size(), 1u);
  EXPECT_EQ(d.asked[0].kind, "password");
  EXPECT_EQ(d.asked[0].text, "请输入项目文件密码");
  EXPECT_EQ(d.asked[0].caption, "需要密码");

  // Cancelled box: loading goes on with no password, the content is scrambled.
  std::string none;
  ASSERT_TRUE(g.load(dir / "p.vlb", none, d));
  EXPECT_EQ(none, "");
  EXPECT_EQ(g.getValue("key"), "");

  std::string wrong = "guess";
  ASSERT_TRUE(g.load(dir / "p.vlb", wrong, d));
  EXPECT_EQ(g.getValue("key"), "");
  EXPECT_EQ(d.asked.size(), 2u);
}

}  // namespace
}  // namespace lp
