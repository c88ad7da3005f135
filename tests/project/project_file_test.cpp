// The project file container: byte images, round trips, reading damaged files.
#include "project/project_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "common/files.h"
#include "common/rc4.h"
#include "fixtures.h"
#include "memory_limit.h"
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
  ProjectFile f;
  ASSERT_TRUE(f.create(dir / "a.vlb").ok());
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
      ProjectFile f;
      ASSERT_TRUE(f.create(dir / "r.vlb").ok());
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
      std::string pw = password;
      ASSERT_TRUE(g.load(dir / "r.vlb", pw).ok());
      EXPECT_EQ(g.entryList(), entries);
    }
  }
}

TEST(ProjectFile, LookupsAndDuplicates) {
  ProjectFile f;
  ASSERT_TRUE(f.add("a", "1", "x"));
  EXPECT_FALSE(f.add("a", "2", "y"));
  ASSERT_TRUE(f.add("b", "", ""));
  EXPECT_EQ(f.getValue("zz"), "");
  EXPECT_EQ(f.getText("zz"), "");

  // Duplicate keys can only come from a file; they load in order and lookups see the first.
  TempDir dir;
  std::string payload = ProjectFile::serialise({{"k", "first", "t1"}, {"k", "second", "t2"}});
  writeFile(dir / "dup.vlb", containerBytes(payload, 0, 0, "pw"));
  std::string pw = "pw";
  ASSERT_TRUE(f.load(dir / "dup.vlb", pw).ok());
  ASSERT_EQ(f.count(), 2u);
  EXPECT_EQ(f.getValue("k"), "first");
  EXPECT_EQ(f.getText("k"), "t1");
  EXPECT_EQ(f.entryList()[1].value, "second");
}

TEST(ProjectFile, CreateStartsAnEmptyFile) {
  TempDir dir;
  writeFile(dir / "p.vlb", "old");
  ProjectFile f;
  f.add("a", "b", "c");
  ASSERT_TRUE(f.create(dir / "p.vlb").ok());
  EXPECT_EQ(readFile(dir / "p.vlb"), "");
  EXPECT_EQ(f.count(), 0u);
  const Status missing = f.create(dir / "missing/p.vlb");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.reason().message, "项目文件写入失败：" + (dir / "missing/p.vlb"));
}

TEST(ProjectFile, HeaderCheckFailures) {
  TempDir dir;
  writeFile(dir / "empty.vlb", "");
  writeFile(dir / "short.vlb", kHeader.substr(0, 9));
  writeFile(dir / "wrong.vlb", "OP268\x0F\x74\xD3\x84\x77" + std::string(4, '\0'));
  for (const char* name : {"empty.vlb", "short.vlb", "wrong.vlb"}) {
    SCOPED_TRACE(name);
    ProjectFile f;
    f.add("kept", "1", "");
    std::string pw = "x";
    const Status loaded = f.load(dir / name, pw);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(f.getValue("kept"), "1");  // entries left as they were
    EXPECT_EQ(loaded.reason().message, "项目文件读取错误，文件可能已损坏！");
  }
}

// A compressed block that does not inflate to its stored length is a damaged file (it must not
// open as an empty project and print blank labels); a block that stores length 0 is empty.
TEST(ProjectFile, DamagedCompressedBlocksAreRefused) {
  TempDir dir;
  const std::string raw = ProjectFile::serialise({{"a", "1", "t"}});
  uLongf zlen = compressBound(raw.size());
  std::string z(zlen, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
            raw.size(), Z_DEFAULT_COMPRESSION);
  z.resize(zlen);
  const char* damaged = "项目文件读取错误，文件可能已损坏！";
  struct Case {
    const char* name;
    std::string payload;
    int entries;  // -1: refused as damaged
    const char* message = nullptr;
  } cases[] = {
      {"header only", "", 0},
      {"good block", le32(0x033E0F0D) + le32(raw.size()) + z, 1},
      {"zero length", le32(0x033E0F0D) + le32(0) + z, 0},
      {"output up to twice the length", le32(0x033E0F0D) + le32(raw.size() / 2 + 1) + z, 1},
      {"short block", le32(0x033E0F0D) + "\x01", -1, damaged},
      {"bad magic", le32(0x033E0F0E) + le32(raw.size()) + z, -1, damaged},
      {"truncated stream", le32(0x033E0F0D) + le32(raw.size()) + z.substr(0, z.size() / 2), -1,
       damaged},
      {"garbage stream", le32(0x033E0F0D) + le32(raw.size()) + "garbage!", -1, damaged},
      {"output over twice the length", le32(0x033E0F0D) + le32(raw.size() / 3) + z, -1, damaged},
      {"length not reached", le32(0x033E0F0D) + le32(raw.size() + 1) + z, -1, damaged},
      // Beyond the raw-length bound: refused before anything is inflated.
      {"huge stored length", le32(0x033E0F0D) + le32(0xFFFFFFFF) + z, -1, "项目文件内容过大"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = std::string(c.name) == "header only"
                            ? kHeader
                            : containerBytes(c.payload, 1, 1, kProjectPassword);
    writeFile(dir / "d.vlb", bytes);
    ProjectFile f;
    f.add("kept", "1", "");
    std::string pw = kProjectPassword;
    const Status loaded = f.load(dir / "d.vlb", pw);
    if (c.entries >= 0) {
      EXPECT_TRUE(loaded.ok());
      EXPECT_EQ(f.count(), size_t(c.entries));
      continue;
    }
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(f.getValue("kept"), "1");
    EXPECT_EQ(loaded.reason().message.rfind(c.message, 0), 0u) << loaded.reason().message;
  }
}

// A block of 1 MB that inflates about 1000:1 past the raw-length bound is refused after the
// bound, not after gigabytes: checked in a child whose address space is limited.
TEST(ProjectFile, InflationStopsAtTheRawLengthBound) {
  if (test::underAddressSanitizer()) GTEST_SKIP() << "address-space limits do not mix with ASan";
  TempDir dir;
  // 1 GiB of zeros, deflated chunk by chunk (about 1 MB).
  z_stream zs{};
  ASSERT_EQ(deflateInit(&zs, Z_DEFAULT_COMPRESSION), Z_OK);
  const std::string zeros(1 << 20, '\0');
  std::string z;
  char out[65536];
  for (int i = 0; i < 1024; ++i) {
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    zs.avail_in = zeros.size();
    do {
      zs.next_out = reinterpret_cast<Bytef*>(out);
      zs.avail_out = sizeof out;
      deflate(&zs, i == 1023 ? Z_FINISH : Z_NO_FLUSH);
      z.append(out, sizeof out - zs.avail_out);
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  // A stored length of 4 GiB is refused at once; one at the bound stops inflating there.
  for (uint32_t stored : {uint32_t{0xFFFFFFFF}, uint32_t{256} << 20}) {
    writeFile(dir / "bomb.vlb",
              containerBytes(le32(0x033E0F0D) + le32(stored) + z, 1, 1, kProjectPassword));
    const int code = test::inChildWithAddressSpace(1LL << 30, [&] {
      ProjectFile f;
      std::string pw = kProjectPassword;
      return f.load(dir / "bomb.vlb", pw).ok() ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << stored;
  }
}

TEST(ProjectFile, PasswordPromptAndWrongPassword) {
  TempDir dir;
  ProjectFile f;
  ASSERT_TRUE(f.create(dir / "p.vlb").ok());
  f.add("key", "value", "");
  f.save(true, "secret");

  // Protected and no password given: the prompt is asked; the answer is used and handed back.
  int asked = 0;
  std::optional<std::string> answer = std::string("secret");
  const auto prompt = [&]() -> std::optional<std::string> {
    ++asked;
    return answer;
  };
  ProjectFile g;
  std::string pw;
  ASSERT_TRUE(g.load(dir / "p.vlb", pw, prompt).ok());
  EXPECT_EQ(pw, "secret");
  EXPECT_EQ(g.getValue("key"), "value");
  EXPECT_EQ(asked, 1);

  // Cancelled prompt: loading goes on with no password; the scrambled compressed block does not
  // inflate, so the file reads as damaged. Uncompressed, the content is scrambled.
  answer.reset();
  std::string none;
  const Status cancelled = g.load(dir / "p.vlb", none, prompt);
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(none, "");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(cancelled.reason().message, "项目文件读取错误，文件可能已损坏！");

  f.save(false, "secret");
  std::string wrong = "guess";
  ASSERT_TRUE(g.load(dir / "p.vlb", wrong, prompt).ok());
  EXPECT_EQ(g.getValue("key"), "");
  EXPECT_EQ(asked, 2);  // a password given is not asked again
}

}  // namespace
}  // namespace lp
