// The verbs summary, pack and unpack, run as the built program on scratch run directories.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "../project/fixtures.h"
#include "app/project_json.h"
#include "memory_limit.h"
#include "platform/scripted_dialogs.h"
#include "project/project_loader.h"
#include "render/image_codecs.h"

namespace lp::app {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Holds one run of the built program: code is the exit status, or -1 when the process did not exit
// normally (for example, killed by a signal). out and err hold everything it wrote to stdout and
// stderr.
struct RunResult {
  int code;
  std::string out, err;
};

// `prefix` runs in the shell first (a ulimit, for example).
RunResult labelprint(const std::string& args, const TempDir& scratch,
                     const std::string& prefix = "") {
  // Both streams go to fixed files in scratch, so each run overwrites the previous run's output
  // and a RunResult reflects only its own run.
  const std::string out = scratch / "stdout", err = scratch / "stderr";
  // A private runtime folder keeps Qt's warning about a missing one off stderr.
  const std::string cmd = prefix + "XDG_RUNTIME_DIR=" + std::string(LP_BUILD_DIR) +
                          "/xdg-runtime " + std::string(LP_BUILD_DIR) + "/labelprint " + args +
                          " >" + out + " 2>" + err;
  // std::system runs the command through the shell, so args are split by the shell. A path with a
  // space must be quoted by the caller, as the --project case does.
  int status = std::system(cmd.c_str());
  // A capture file that cannot be read counts as empty output rather than failing the test here.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out).value_or(""),
          readFile(err).value_or("")};
}

// The packed sample project from the build tree. Tests copy it into a run directory or read it in
// place, and never change it.
std::string sampleVlb() { return std::string(LP_BUILD_DIR) + "/VLB/VLB.vlb"; }

// A real, decodable PNG, so that a picture packed from it survives the unpack and pack round trip
// in UnpackCases.
std::string encodePngOfOnePixel() {
  QImage one(1, 1, QImage::Format_RGB32);
  one.fill(Qt::red);
  return encodePng(one);
}

// A run directory with the built symbol library and the packed sample project.
void makeRunDir(const std::string& runDir) {
  fs::copy(std::string(LP_BUILD_DIR) + "/ICOFont", runDir + "/ICOFont");
  // copy_file does not create parent folders, so VLB/ must exist before the sample project is
  // copied into it.
  createFolders(runDir + "/VLB");
  fs::copy_file(sampleVlb(), runDir + "/VLB/VLB.vlb");
}

// A complete run directory gives exit 0, the exact summary text on stdout, and no temp folder
// afterwards.
TEST(CliSummary, PrintsTheSummaryAndCleansUp) {
  TempDir run, scratch;
  makeRunDir(run.path);
  RunResult r = labelprint("summary --dir " + run.path, scratch);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "名称：示例标签\n\n尺寸：40 x 60毫米\n\n创建日期：2026-12-01 09:30:00\n\n批量标签：是\n\n"
      "数据源：" +
          std::string(LP_BUILD_DIR) + "/VLB/sample/sample.txt\n\n路径：" + run.path +
          "/VLB/VLB.vlb\n");
  // The temp folder used during start-up must be gone once the verb ends normally.
  EXPECT_FALSE(fs::exists(run / "temp"));
}

TEST(CliSummary, StartUpFailuresNameTheirPaths) {
  TempDir run, scratch;
  // In an empty run directory the symbol library is checked first, so the failure names the
  // ICOFont path and nothing reaches stdout.
  RunResult r = labelprint("summary --dir " + run.path, scratch);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "labelprint: " + run.path +
                       "/ICOFont: Vemlo的内置标志库丢失，请重新安装软件或许可以解决此问题！\n"
                       "labelprint: 本软件现在需要退出！\n");
  EXPECT_EQ(r.out, "");

  // With the library in place, a five-byte project gets past the library check and fails at the
  // project read. It prints two lines, each naming the project path.
  fs::copy(std::string(LP_BUILD_DIR) + "/ICOFont", run / "ICOFont");
  createFolders(run / "VLB");
  writeFile(run / "VLB/VLB.vlb", "short");
  r = labelprint("summary --dir " + run.path, scratch);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "labelprint: " + run.path +
                       "/VLB/VLB.vlb: 项目文件读取错误，文件可能已损坏！\n"
                       "labelprint: 标签项目文件：" +
                       run.path + "/VLB/VLB.vlb无效或者已被其他软件锁定，打开失败！\n");

  // --project: a project file anywhere, the symbol library still from the run directory.
  fs::copy_file(sampleVlb(), scratch / "my label.vlb");
  // The project path contains a space, so it is single-quoted for the shell.
  r = labelprint("summary --dir " + run.path + " --project '" + scratch / "my label.vlb" + "'",
                 scratch);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("名称：示例标签"), std::string::npos);
  EXPECT_NE(r.out.find("路径：" + scratch / "my label.vlb"), std::string::npos);
  // A --project file that does not exist gives only the open-failure line, without the read-error
  // line before it.
  r = labelprint("summary --dir " + run.path + " --project " + scratch / "none.vlb", scratch);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "labelprint: 标签项目文件：" + scratch / "none.vlb" +
                       "无效或者已被其他软件锁定，打开失败！\n");
}

// Usage errors exit with code 2, which keeps them apart from the start-up and pack failures above
// and below, which exit with 1.
TEST(Cli, UsageErrorsAndHelp) {
  TempDir scratch;
  struct Case {
    std::string args;
    std::string errPart;  // in stderr's first line, after "labelprint: "
  };
  // Each case must exit 2, start stderr with "labelprint: ", and carry errPart within stderr's
  // first line.
  const Case usage[] = {
      {"summary extra", "unexpected argument extra"},
      {"summary --bogus", "unknown option --bogus"},
      {"summary --project", "--project needs a value"},
      {"pack only.json", "need DESC.json"},
      {"unpack", "need FILE.vlb"},
      {"barcode --type code39 --digits -o x.png AB", "--digits applies to --type ean13 only"},
      {"barcode --type code128 --digits -o x.png AB", "--digits applies to --type ean13 only"},
      {"barcode --type ean13 --height 50 -o x.png 6901234567892",
       "--height applies to --type code39 only"},
      {"barcode --type code128 --height 50 -o x.png AB", "--height applies to --type code39 only"},
      {"qr --size 10 -o x.png hello", "--size 10 is smaller than the symbol: at least 23 pixels"},
      {"qr --size 38 --version 5 -o x.png hello", "at least 39 pixels"},
  };
  for (const Case& c : usage) {
    SCOPED_TRACE(c.args);
    RunResult r = labelprint(c.args, scratch);
    EXPECT_EQ(r.code, 2);
    // rfind with position 0 can only match at the start, so comparing its result to 0 checks that
    // stderr starts with the prefix.
    EXPECT_EQ(r.err.rfind("labelprint: ", 0), 0u) << r.err;
    // Only the text before the first newline is searched, so errPart must appear in the first line
    // and not in any help that follows.
    EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(c.errPart), std::string::npos) << r.err;
    // Every case names x.png as its output. Checking it after each case shows that no refused
    // command wrote a picture.
    EXPECT_FALSE(fs::exists(scratch / "x.png"));
  }
  // The smallest accepted size makes a readable picture.
  EXPECT_EQ(labelprint("qr --size 23 -o " + scratch / "q.png" + " hello", scratch).code, 0);

  // Each verb's help lists its options, one line each.
  RunResult help = labelprint("barcode --help", scratch);
  // Help is not an error: it exits 0 and writes the usage line at the very start of stdout.
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: labelprint barcode", 0), 0u);
  // Each option must start its own line with a two-space indent, which is why the patterns begin
  // with a newline.
  for (const char* option : {"\n  --type T ", "\n  --digits ", "\n  --height H ", "\n  -o OUT "})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  help = labelprint("summary -h", scratch);
  EXPECT_NE(help.out.find("\n  --project FILE  "), std::string::npos) << help.out;
  help = labelprint("qr --help", scratch);
  EXPECT_NE(help.out.find("\n  --size PX "), std::string::npos) << help.out;
  // The help shown without a verb must mention summary's --project option too.
  EXPECT_NE(labelprint("--help", scratch).out.find("--project FILE"), std::string::npos);
}

// Two environments without a usable display: no display variables at all, and an X display number
// that nothing serves.
TEST(Cli, GuiWithoutADisplaySaysSoAndEnds) {
  TempDir scratch;
  for (const char* env : {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                          "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:99999"}) {
    SCOPED_TRACE(env);
    const std::string cmd = std::string(env) + " XDG_RUNTIME_DIR=" + LP_BUILD_DIR +
                            "/xdg-runtime " + LP_BUILD_DIR + "/labelprint 2>" + scratch / "err";
    const int status = std::system(cmd.c_str());
    // WEXITSTATUS is meaningful only after a normal exit, so the test stops here if the program
    // was killed.
    ASSERT_TRUE(WIFEXITED(status));  // no abort in the platform plugin
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = readFile(scratch / "err").value_or("");
    EXPECT_EQ(err.rfind("labelprint: ", 0), 0u) << err;
    EXPECT_NE(err.find("主窗口不能打开"), std::string::npos) << err;
  }
}

// Damaged and hostile projects end the start-up with a message naming what is wrong, exit 1 and
// temp/ removed: a read error (EIO from /proc/self/mem), a 305-byte project whose Picture
// component would need a 4 GB placeholder (checked within 1 GB of address space).
TEST(CliSummary, HostileProjectsEndWithAMessage) {
  // A symlink to /proc/self/mem makes the project read fail with an I/O error rather than a
  // missing file.
  TempDir run, scratch;
  makeRunDir(run.path);
  fs::remove(run / "VLB/VLB.vlb");
  fs::create_symlink("/proc/self/mem", run / "VLB/VLB.vlb");
  RunResult r = labelprint("summary --dir " + run.path, scratch);
  EXPECT_EQ(r.code, 1);
  // The message must start with the read-error text, the path, and the system's error string in
  // parentheses.
  EXPECT_EQ(
      r.err.rfind("labelprint: 读取文件出错：" + run.path + "/VLB/VLB.vlb（Input/output error）\n",
                  0),
      0u)
      << r.err;
  EXPECT_FALSE(fs::exists(run / "temp"));

  fs::remove(run / "VLB/VLB.vlb");
  // The builder writes a tiny project whose single component, com1, declares a size of 32769 x
  // 32768.
  test::ProjectBuilder b;
  b.value("long", "400")
      .value("width", "600")
      .value("comcount", "1")
      .value("com1", "2|0|0|32769|32768|NULL|0||0|0||$&$x|0");
  ASSERT_TRUE(b.write(run / "VLB/VLB.vlb"));
  // The file stays under 400 bytes, so only the declared size, not the file's length, can make the
  // loader need large memory.
  EXPECT_LT(fs::file_size(run / "VLB/VLB.vlb"), 400u);
  // ulimit -v counts kilobytes, so 1048576 caps address space at 1 GiB. AddressSanitizer reserves
  // far more address space than that, so the cap is left out under it.
  const std::string limit = test::underAddressSanitizer() ? "" : "ulimit -v 1048576; ";
  // The prefix ends with "; ", so the limit applies to the shell that then starts labelprint.
  r = labelprint("summary --dir " + run.path, scratch, limit);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("标签项目不受支持：组件 com1 的尺寸 32769 x 32768 超出上限"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(run / "temp"));
}

TEST(PackUnpack, SampleRoundTripIsByteIdentical) {
  TempDir scratch;
  ScriptedDialogs dialogs;
  // The pack and unpack functions report success with an empty string and failure with the message
  // text.
  ASSERT_EQ(unpackProject(sampleVlb(), scratch / "desc.json"), "");
  EXPECT_TRUE(fs::exists(scratch / "desc.files/font1.otf"));
  EXPECT_TRUE(fs::exists(scratch / "desc.files/picture1.png"));
  ASSERT_EQ(packProject(scratch / "desc.json", scratch / "again.vlb"), "");
  // Unpack followed by pack must reproduce the sample byte for byte, with fonts and pictures taken
  // from the written desc.files folder.
  EXPECT_EQ(readFile(scratch / "again.vlb"), readFile(sampleVlb()));
}

TEST(PackUnpack, SampleHasEveryKindAndLoads) {
  TempDir run;
  makeRunDir(run.path);
  test::RecordingFonts fonts;
  std::vector<std::string> registered;
  createFolders(run / "temp");
  // The loader registers fonts through the recording fonts object and lists their files in
  // registered, which the checks below read.
  LoadContext context{run.path, run / "temp", {}, fonts, registered, {}};
  ProjectFile file;
  LabelProject project;
  // The sample must hold a component of each kind from 1 to 9, one embedded font and the $&$logo
  // entry.
  ASSERT_TRUE(loadProject(run / "VLB/VLB.vlb", file, project, context));
  std::set<int32_t> kinds;
  for (const auto& c : project.components) kinds.insert(c.kind);
  EXPECT_EQ(kinds, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(project.labelWidth, 600);
  EXPECT_EQ(project.labelLength, 400);
  EXPECT_EQ(registered.size(), 1u);
  EXPECT_EQ(file.getText("$&$logo"), "1");
  // "OTTO" is the signature at the start of an OpenType font with CFF outlines, so the registered
  // file is the font itself.
  EXPECT_EQ(readFile(registered[0]).value().substr(0, 4), "OTTO");
  // The bound QR code and its data file.
  bool boundQr = false;
  // The QR code counts as bound only when field 3 comes from the same file the project names as
  // its data source.
  for (const auto& c : project.components)
    boundQr |= c.kind == 4 && c.boundField == 3 && c.boundSource == project.dataSource.sourceFile;
  EXPECT_TRUE(boundQr);
  EXPECT_TRUE(fileExists(project.dataSource.sourceFile));
}

// Hand-written descriptions: what pack accepts, and each refusal naming what is wrong.
TEST(PackUnpack, PackCases) {
  TempDir dir;
  writeFile(dir / "a.txt", "x");
  writeFile(dir / "font.ttf", "FONT");
  ASSERT_EQ(::mkfifo((dir / "fifo.ttf").c_str(), 0600), 0);
  // The smallest valid size, shared by most cases so that each one fails, if at all, only on the
  // part it names.
  const std::string size = R"("labelLength": 400, "labelWidth": 600)";
  const std::string project = R"("project": {)" + size + "}";
  struct Case {
    const char* name;
    std::string json;
    // An empty errorPart marks a case that must pack without error. out is where that case writes
    // its result.
    std::string errorPart;  // "" = success
    bool lossy = false;
    std::string out = "d.vlb";
  } cases[] = {
      {"minimal",
       "{" + project +
           R"(, "components": [{"kind": "Text", "content": "你好"}, {"record": "10|a|b|c|d|e|f|g|h|i"}]})",
       ""},
      {"file path",
       R"({"project": {"dataSource": {"sourceFile": {"file": "a.txt"}}, )" + size + "}}", ""},
      {"not json", "{", "offset"},
      {"not an object", "[1]", "must be a JSON object"},
      {"unknown kind", "{" + project + R"(, "components": [{"kind": "Circle"}]})", "unknown kind"},
      {"unknown field", "{" + project + R"(, "components": [{"kind": "Text", "colour": 1}]})",
       "no field \"colour\""},
      {"bar in text", "{" + project + R"(, "components": [{"kind": "QrCode", "content": "a|b"}]})",
       "cannot be stored"},
      {"not an integer", R"({"project": {"labelLength": 400, "labelWidth": 1.5}})",
       "32-bit integer"},
      {"missing font", "{" + project + R"(, "fonts": ["none.ttf"]})", "fonts[0]: 无法打开文件"},
      {"font is a FIFO", "{" + project + R"(, "fonts": ["fifo.ttf"]})", "不是普通文件"},
      {"picture key", "{" + project + R"(, "pictures": [{"key": "logo", "file": "a.txt"}]})",
       "$&$"},
      {"misspelt project key", R"({"project": {"labelLength": 400, "lableWidth": 600}})",
       "project: unknown key \"lableWidth\""},
      {"unknown top-level key", "{" + project + R"(, "component": []})",
       "description: unknown key \"component\""},
      {"unknown print setting", R"({"project": {)" + size + R"(, "printSettings": {"copy": 2}}})",
       "project.printSettings: unknown key \"copy\""},
      {"no size", R"({"project": {"name": "x"}})", "label size must be positive"},
      {"zero width", R"({"project": {"labelLength": 400, "labelWidth": 0}})",
       "label size must be positive"},
      {"label beyond the bound", R"({"project": {"labelLength": 400, "labelWidth": 20001}})",
       "标签尺寸 400 x 20001"},
      {"component beyond the bound",
       "{" + project + R"(, "components": [{"kind": "Picture", "width": 32769, "height": 32768}]})",
       "组件 com1 的尺寸 32769 x 32768"},
      {"outside GBK", "{" + project + R"(, "components": [{"kind": "Text", "content": "ok 😀"}]})",
       "component 1.content: \"ok 😀\" holds characters GBK cannot store"},
      {"outside GBK in a name", R"({"project": {"name": "€🙂", )" + size + "}}",
       "project.name"},
      {"outside GBK, lossy",
       "{" + project + R"(, "components": [{"kind": "Text", "content": "ok 😀"}]})", "", true},
      {"onto its description", "{" + project + "}", "it is the description being packed", false,
       "d.json"},
      {"onto its font", "{" + project + R"(, "fonts": ["font.ttf"]})",
       "the description reads it as", false, "font.ttf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // d.vlb is reset to "old" before every case, so a refused pack can be told apart from one that
    // wrote.
    writeFile(dir / "d.json", c.json);
    writeFile(dir / "d.vlb", "old");
    PackOptions options;
    options.lossy = c.lossy;
    const std::string error = packProject(dir / "d.json", dir / c.out, options);
    if (c.errorPart.empty()) {
      EXPECT_EQ(error, "");
      continue;
    }
    // A refusal is only checked for the text it must contain, not for its full wording.
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    // Nothing was written: the old file and the inputs are as they were.
    EXPECT_EQ(readFile(dir / "d.vlb"), "old");
    EXPECT_EQ(readFile(dir / "d.json"), c.json);
    EXPECT_EQ(readFile(dir / "font.ttf"), "FONT");
  }

  // The lossy text is stored with "?".
  writeFile(dir / "d.json", cases[20].json);
  PackOptions lossy;
  lossy.lossy = true;
  ASSERT_EQ(packProject(dir / "d.json", dir / "d.vlb", lossy), "");
  ProjectFile file;
  ScriptedDialogs dialogs;
  // The fixture is opened with the project password to read back the raw stored value of com1.
  std::string pw = kProjectPassword;
  ASSERT_TRUE(file.load(dir / "d.vlb", pw).ok());
  // The emoji has become "?" in the stored component text, while the rest of the record is kept.
  EXPECT_EQ(decodeValue(file.getValue("com1")), "1|0|0|0|0|\xCB\xCE\xCC\xE5|9|0|0||0||0|0||ok ?|0");

  // Through the command line: --lossy, and a FIFO as the description fails at once.
  TempDir scratch;
  // d.json still holds the lossy case, so without --lossy the command-line pack fails with exit 1.
  EXPECT_EQ(labelprint("pack " + (dir / "d.json") + " -o " + (dir / "e.vlb"), scratch).code, 1);
  // With --lossy, the command line must write the same bytes as the library call with lossy set.
  EXPECT_EQ(labelprint("pack --lossy " + (dir / "d.json") + " -o " + (dir / "e.vlb"), scratch).code,
            0);
  EXPECT_EQ(readFile(dir / "e.vlb"), readFile(dir / "d.vlb"));
  // A FIFO given as the description is refused as not a regular file rather than opened, since
  // opening it for reading would wait for a writer.
  RunResult r = labelprint("pack " + (dir / "fifo.ttf") + " -o " + (dir / "e.vlb"), scratch);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("不是普通文件"), std::string::npos) << r.err;
}

// pack writes a new file beside the old one and renames it: a write that fails (here: a file
// size limit, as a full disk would) leaves the old project whole.
TEST(PackUnpack, FailedPackKeepsTheOldProject) {
  TempDir dir;
  // The first pack embeds a 200000-byte picture, which fixes the size of old.vlb.
  writeFile(dir / "big.png", std::string(200000, 'p'));
  writeFile(dir / "d.json",
            R"({"project": {"labelLength": 400, "labelWidth": 600},
                "pictures": [{"key": "$&$big", "file": "big.png"}]})");
  ASSERT_EQ(packProject(dir / "d.json", dir / "old.vlb"), "");
  const std::string old = readFile(dir / "old.vlb").value();
  // The larger picture makes the new project exceed the limit of old.size() + 100 bytes set below.
  writeFile(dir / "big.png", std::string(400000, 'q'));
  const int code = test::inChild([&] {
    // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of ending the
    // process, so packProject can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit fsize{static_cast<rlim_t>(old.size() + 100), static_cast<rlim_t>(old.size() + 100)};
    setrlimit(RLIMIT_FSIZE, &fsize);
    const std::string error = packProject(dir / "d.json", dir / "old.vlb");
    // The lambda returns 0 only if the error starts with the write-failure message naming old.vlb,
    // and inChild's result is compared to 0 below.
    return error.find("无法写入文件：" + (dir / "old.vlb")) == 0 ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(dir / "old.vlb"), old);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 3);
}

TEST(PackUnpack, UnpackCases) {
  TempDir dir;
  // out/data/a.txt lies below out/, the folder u.json is written to, so unpack must write it as
  // data/a.txt.
  createFolders(dir / "out/data");
  writeFile(dir / "out/data/a.txt", "x");
  writeFile(dir / "logo.png", encodePngOfOnePixel());
  writeFile(dir / "d.json", R"({"project": {"labelLength": 400, "labelWidth": 600,
      "dataSource": {"sourceFile": {"file": "out/data/a.txt"}, "sourceType": 7}},
      "pictures": [{"key": "$&$logo", "file": "logo.png"}],
      "components": [{"kind": "Text", "content": "你好", "bold": true,
                      "boundSource": {"file": "out/data/a.txt"}, "boundField": 2},
                     {"kind": "Picture", "pictureSource": "/elsewhere/p.png"},
                     {"record": "10|a|b|c|d|e|f|g|h|i"}, {"record": "1|broken"}]})");
  ASSERT_EQ(packProject(dir / "d.json", dir / "d.vlb"), "");
  ScriptedDialogs dialogs;

  // Paths below the JSON file's folder are written relative to it, others as they are; keys
  // come in the order of the documentation.
  ASSERT_EQ(unpackProject(dir / "d.vlb", dir / "out/u.json"), "");
  const std::string json = readFile(dir / "out/u.json").value();
  EXPECT_NE(json.find(R"("sourceFile": {
        "file": "data/a.txt"
      })"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("boundSource": {
        "file": "data/a.txt"
      })"),
            std::string::npos);
  EXPECT_NE(json.find(R"("pictureSource": "/elsewhere/p.png")"), std::string::npos);
  EXPECT_NE(json.find(R"("record": "1|broken")"), std::string::npos);
  EXPECT_NE(json.find(R"("record": "10|a|b|c|d|e|f|g|h|i")"), std::string::npos);
  const char* order[] = {"\"project\"",
                         "\"projectId\"",
                         "\"name\"",
                         "\"createdAt\"",
                         "\"labelLength\"",
                         "\"labelWidth\"",
                         "\"saveTo\"",
                         "\"batch\"",
                         "\"printerName\"",
                         "\"sourceWizard\"",
                         "\"fileVersion\"",
                         "\"softwareVersion\"",
                         "\"dataSource\"",
                         "\"sourceFile\"",
                         "\"sourceType\"",
                         "\"printSettings\"",
                         "\"printWizard\"",
                         "\"copies\"",
                         "\"printMode\"",
                         "\"fonts\"",
                         "\"pictures\"",
                         "\"key\"",
                         "\"file\": \"u.files/picture1.png\"",
                         "\"components\"",
                         "\"kind\": \"Text\"",
                         "\"left\"",
                         "\"top\"",
                         "\"width\"",
                         "\"height\"",
                         "\"fontName\""};
  // Each key is searched from where the previous one was found, so the keys must appear in this
  // order. A missing key is reported but does not move the search position.
  size_t at = 0;
  for (const char* key : order) {
    const size_t found = json.find(key, at);
    EXPECT_NE(found, std::string::npos) << key << " out of order";
    if (found != std::string::npos) at = found;
  }
  // Packing the unpacked description gives the same project.
  ASSERT_EQ(packProject(dir / "out/u.json", dir / "u.vlb"), "");
  // Packing the unpacked description must give exactly the bytes packed from the hand-written one.
  EXPECT_EQ(readFile(dir / "u.vlb"), readFile(dir / "d.vlb"));

  // Unpacking again replaces the files it wrote and keeps anything else in the folder.
  writeFile(dir / "out/u.files/mine.txt", "keep");
  ASSERT_EQ(unpackProject(dir / "d.vlb", dir / "out/u.json"), "");
  EXPECT_EQ(readFile(dir / "out/u.files/mine.txt"), "keep");
  EXPECT_TRUE(fs::exists(dir / "out/u.files/picture1.png"));

  // Refusals, each before anything is written.
  createFolders(dir / "out/user.files");
  writeFile(dir / "out/user.files/notes.txt", "mine");
  writeFile(dir / "out/file.files", "a file");
  struct Refusal {
    const char* name;
    std::string project, json, errorPart;
  } refusals[] = {
      {"a folder unpack did not make", dir / "d.vlb", dir / "out/user.json",
       "was not written by unpack"},
      {"a file in the folder's place", dir / "d.vlb", dir / "out/file.json",
       "was not written by unpack"},
      {"onto its input", dir / "d.vlb", dir / "d.vlb", "it is the project being unpacked"},
      {"input inside the folder", dir / "out/u.files/picture1.png", dir / "out/u.json",
       "holds the project being unpacked"},
      {"missing input", dir / "none.vlb", dir / "x.json", "cannot read"},
  };
  // The project's bytes are saved first to show afterwards that no refusal, including the one
  // targeting d.vlb itself, changed it.
  const std::string project = readFile(dir / "d.vlb").value();
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    const std::string error = unpackProject(c.project, c.json);
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }
  EXPECT_EQ(readFile(dir / "d.vlb"), project);
  EXPECT_EQ(readFile(dir / "out/user.files/notes.txt"), "mine");
  EXPECT_EQ(readFile(dir / "out/file.files"), "a file");
  // The refusal for user.json happened before any output, so no description file was created.
  EXPECT_FALSE(fs::exists(dir / "out/user.json"));
}

}  // namespace
}  // namespace lp::app
