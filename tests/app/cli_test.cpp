// The verbs summary, pack and unpack, run as the built program on scratch run directories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "../project/fixtures.h"
#include "app/project_json.h"
#include "platform/scripted_dialogs.h"
#include "project/project_loader.h"

namespace lp::app {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct RunResult {
  int code;
  std::string out, err;
};

RunResult labelprint(const std::string& args, const TempDir& scratch) {
  const std::string out = scratch / "stdout", err = scratch / "stderr";
  // A private runtime folder keeps Qt's warning about a missing one off stderr.
  const std::string cmd = "XDG_RUNTIME_DIR=" + std::string(LP_BUILD_DIR) + "/xdg-runtime " +
                          std::string(LP_BUILD_DIR) + "/labelprint " + args + " >" + out + " 2>" +
                          err;
  int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out).value_or(""),
          readFile(err).value_or("")};
}

std::string sampleVlb() { return std::string(LP_BUILD_DIR) + "/VLB/VLB.vlb"; }

// A run directory with the built symbol library and the packed sample project.
void makeRunDir(const std::string& runDir) {
  fs::copy(std::string(LP_BUILD_DIR) + "/ICOFont", runDir + "/ICOFont");
  createFolders(runDir + "/VLB");
  fs::copy_file(sampleVlb(), runDir + "/VLB/VLB.vlb");
}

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
  EXPECT_FALSE(fs::exists(run / "temp"));
}

TEST(CliSummary, StartUpFailuresNameTheirPaths) {
  TempDir run, scratch;
  RunResult r = labelprint("summary --dir " + run.path, scratch);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "labelprint: " + run.path +
                       "/ICOFont: Vemlo的内置标志库丢失，请重新安装软件或许可以解决此问题！\n"
                       "labelprint: 本软件现在需要退出！\n");
  EXPECT_EQ(r.out, "");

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
  r = labelprint("summary --dir " + run.path + " --project '" + scratch / "my label.vlb" + "'",
                 scratch);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("名称：示例标签"), std::string::npos);
  EXPECT_NE(r.out.find("路径：" + scratch / "my label.vlb"), std::string::npos);
  r = labelprint("summary --dir " + run.path + " --project " + scratch / "none.vlb", scratch);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "labelprint: 标签项目文件：" + scratch / "none.vlb" +
                       "无效或者已被其他软件锁定，打开失败！\n");
}

TEST(Cli, UsageErrorsAndHelp) {
  TempDir scratch;
  struct Case {
    std::string args;
    std::string errPart;  // in stderr's first line, after "labelprint: "
  };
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
    EXPECT_EQ(r.err.rfind("labelprint: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(c.errPart), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(scratch / "x.png"));
  }
  // The smallest accepted size makes a readable picture.
  EXPECT_EQ(labelprint("qr --size 23 -o " + scratch / "q.png" + " hello", scratch).code, 0);

  // Each verb's help lists its options, one line each.
  RunResult help = labelprint("barcode --help", scratch);
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: labelprint barcode", 0), 0u);
  for (const char* option : {"\n  --type T ", "\n  --digits ", "\n  --height H ", "\n  -o OUT "})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  help = labelprint("summary -h", scratch);
  EXPECT_NE(help.out.find("\n  --project FILE  "), std::string::npos) << help.out;
  help = labelprint("qr --help", scratch);
  EXPECT_NE(help.out.find("\n  --size PX "), std::string::npos) << help.out;
  EXPECT_NE(labelprint("--help", scratch).out.find("--project FILE"), std::string::npos);
}

TEST(Cli, GuiWithoutADisplaySaysSoAndEnds) {
  TempDir scratch;
  for (const char* env : {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                          "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:99999"}) {
    SCOPED_TRACE(env);
    const std::string cmd = std::string(env) + " XDG_RUNTIME_DIR=" + LP_BUILD_DIR +
                            "/xdg-runtime " + LP_BUILD_DIR + "/labelprint 2>" +
                            scratch / "err";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));  // no abort in the platform plugin
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = readFile(scratch / "err").value_or("");
    EXPECT_EQ(err.rfind("labelprint: ", 0), 0u) << err;
    EXPECT_NE(err.find("主窗口不能打开"), std::string::npos) << err;
  }
}

TEST(PackUnpack, SampleRoundTripIsByteIdentical) {
  TempDir scratch;
  ScriptedDialogs dialogs;
  ASSERT_EQ(unpackProject(sampleVlb(), scratch / "desc.json", dialogs), "");
  EXPECT_TRUE(fs::exists(scratch / "desc.files/font1.otf"));
  EXPECT_TRUE(fs::exists(scratch / "desc.files/picture1.png"));
  ASSERT_EQ(packProject(scratch / "desc.json", scratch / "again.vlb"), "");
  EXPECT_EQ(readFile(scratch / "again.vlb"), readFile(sampleVlb()));
}

TEST(PackUnpack, SampleHasEveryKindAndLoads) {
  TempDir run;
  makeRunDir(run.path);
  ScriptedDialogs dialogs;
  test::RecordingFonts fonts;
  std::vector<std::string> registered;
  LoadContext context{run.path, dialogs, fonts, registered, {}};
  ProjectFile file;
  LabelProject project;
  ASSERT_TRUE(loadProject(run / "VLB/VLB.vlb", file, project, context));
  std::set<int32_t> kinds;
  for (const auto& c : project.components) kinds.insert(c.kind);
  EXPECT_EQ(kinds, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(project.labelWidth, 600);
  EXPECT_EQ(project.labelLength, 400);
  EXPECT_EQ(registered.size(), 1u);
  EXPECT_EQ(file.getText("$&$logo"), "1");
  EXPECT_EQ(readFile(registered[0]).value().substr(0, 4), "OTTO");
  // The bound QR code and its data file.
  bool boundQr = false;
  for (const auto& c : project.components)
    boundQr |= c.kind == 4 && c.boundField == 3 && c.boundSource == project.dataSource.sourceFile;
  EXPECT_TRUE(boundQr);
  EXPECT_TRUE(fileExists(gbkToUtf8(project.dataSource.sourceFile)));
}

TEST(PackUnpack, HandWrittenDescriptions) {
  TempDir dir;
  writeFile(dir / "a.txt", "x");
  struct Case {
    const char* name;
    std::string json;
    std::string errorPart;  // "" = success
  } cases[] = {
      {"minimal",
       R"({"components": [{"kind": "Text", "content": "你好"}, {"record": "10|a|b|c|d|e|f|g|h|i"}]})",
       ""},
      {"file path", R"({"project": {"dataSource": {"sourceFile": {"file": "a.txt"}}}})", ""},
      {"not json", "{", "offset"},
      {"unknown kind", R"({"components": [{"kind": "Circle"}]})", "unknown kind"},
      {"unknown field", R"({"components": [{"kind": "Text", "colour": 1}]})",
       "no field \"colour\""},
      {"bar in text", R"({"components": [{"kind": "QrCode", "content": "a|b"}]})",
       "cannot be stored"},
      {"not an integer", R"({"project": {"labelWidth": 1.5}})", "32-bit integer"},
      {"missing font", R"({"fonts": ["none.ttf"]})", "cannot read"},
      {"picture key", R"({"pictures": [{"key": "logo", "file": "a.txt"}]})", "$&$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "d.json", c.json);
    const std::string error = packProject(dir / "d.json", dir / "d.vlb");
    if (c.errorPart.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
  }

  writeFile(dir / "d.json", R"({"project": {"name": "名", "labelWidth": 300,
      "dataSource": {"sourceFile": {"file": "a.txt"}, "sourceType": 7}},
      "components": [{"kind": "Text", "content": "你好", "bold": true},
                     {"record": "10|a|b|c|d|e|f|g|h|i"}, {"record": "1|broken"}]})");
  ASSERT_EQ(packProject(dir / "d.json", dir / "d.vlb"), "");
  ProjectFile file;
  ScriptedDialogs dialogs;
  std::string pw = kProjectPassword;
  ASSERT_TRUE(file.load(dir / "d.vlb", pw, dialogs));
  EXPECT_EQ(decodeValue(file.getValue("projname")), utf8ToGbk("名"));
  EXPECT_EQ(decodeValue(file.getValue("width")), "300");
  EXPECT_EQ(decodeValue(file.getValue("long")), "0");
  EXPECT_EQ(decodeValue(file.getValue("sourcefile")), dir / "a.txt");
  EXPECT_EQ(decodeValue(file.getValue("comcount")), "3");
  EXPECT_EQ(decodeValue(file.getValue("com1")), utf8ToGbk("1|0|0|0|0|宋体|9|1|0||0||0|0||你好|0"));
  EXPECT_EQ(decodeValue(file.getValue("com3")), "1|broken");

  // Unpacking keeps the rejected and unknown records in place.
  ASSERT_EQ(unpackProject(dir / "d.vlb", dir / "u.json", dialogs), "");
  const std::string json = readFile(dir / "u.json").value();
  EXPECT_NE(json.find("\"record\": \"1|broken\""), std::string::npos);
  EXPECT_NE(json.find("\"record\": \"10|a|b|c|d|e|f|g|h|i\""), std::string::npos);
  ASSERT_EQ(packProject(dir / "u.json", dir / "u.vlb"), "");
  EXPECT_EQ(readFile(dir / "u.vlb"), readFile(dir / "d.vlb"));

  EXPECT_NE(unpackProject(dir / "none.vlb", dir / "x.json", dialogs), "");
}

}  // namespace
}  // namespace lp::app
