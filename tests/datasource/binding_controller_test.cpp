// Every handler of the binding window, driven through the scripted Dialogs double.
#include "datasource/binding_controller.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

#include "common/files.h"
#include "common/gbk.h"
#include "lock_holder.h"
#include "platform/scripted_dialogs.h"

namespace lp {
namespace {

LabelComponent component(int64_t number, ComponentKind kind) {
  // Only the number and kind are set. boundField keeps its default of 0, which the tests read as
  // unbound.
  LabelComponent c;
  c.number = number;
  c.kind = static_cast<int32_t>(kind);
  c.kindName = kindNameOf(c.kind);
  return c;
}

class BindingControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bound file has a non-ASCII name, GBK content, CRLF line ends, three fields and one
    // record. other_ has two fields and LF line ends.
    bound_ = dir_.path().toStdString() + "/数据.txt";
    other_ = dir_.path().toStdString() + "/other.txt";
    ASSERT_TRUE(writeFile(bound_, utf8ToGbk("名称,编号,日期\r\n螺丝,6901234567892,2024\r\n")));
    ASSERT_TRUE(writeFile(other_, "a,b\n1,2\n"));
    project_.components = {component(1, ComponentKind::Text), component(2, ComponentKind::Date),
                           component(3, ComponentKind::QrCode),
                           component(4, ComponentKind::Barcode),
                           component(5, ComponentKind::Picture)};
    // Component 1 is bound to field 2 of bound_ as a TXT source.
    project_.components[0].boundSource = bound_;
    project_.components[0].boundSourceType = 7;
    project_.components[0].boundField = 2;
    // Component 2 names field 3 but has "NULL" as its source, so the tests can show that a field
    // number alone does not make a binding.
    project_.components[1].boundSource = "NULL";
    project_.components[1].boundField = 3;
    project_.dataSource = {bound_, 7, "", ""};
  }

  // A controller with `path` loaded as TXT source.
  BindingController loaded(const std::string& path) {
    // Index 1 is the TXT entry, with code 7 in the type table.
    BindingController c(project_, dialogs_);
    c.setTypeIndex(1);
    c.setPath(path);
    c.onLoadSource();
    return c;
  }

  std::vector<std::string> statuses(const BindingController& c) {
    std::vector<std::string> s;
    // Statuses come in the order of project_.components.
    for (const auto& row : c.componentRows()) s.push_back(row.status);
    return s;
  }

  void expectAsked(size_t i, const std::string& text, const std::string& caption, MsgIcon icon,
                   MsgButtons buttons = MsgButtons::Ok) {
    // ASSERT_LT inside a helper only leaves the helper; the calling test goes on.
    ASSERT_LT(i, dialogs_.asked.size());
    EXPECT_EQ(dialogs_.asked[i].text, text);
    EXPECT_EQ(dialogs_.asked[i].caption, caption);
    EXPECT_EQ(dialogs_.asked[i].icon, icon);
    EXPECT_EQ(dialogs_.asked[i].buttons, buttons);
  }

  QTemporaryDir dir_;
  std::string bound_, other_;
  LabelProject project_;
  // Every question, message and file dialog is recorded in asked. Answers are taken in turn from
  // messageAnswers and fileAnswers, and the tests expect OK once messageAnswers is empty.
  ScriptedDialogs dialogs_;
};

TEST_F(BindingControllerTest, TypeEntriesAndTheirBrowseFilters) {
  // Every readable type, its code and its file filter, each filter entry shown once.
  struct Case {
    const char* entry;
    int32_t code;
    const char* filter;
  };
  const Case cases[] = {
      {"无", 0, ""},
      {"TXT文本数据源", 7, "TXT数据源 (*.txt);;所有文件 (*)"},
      {"CSV文本数据源", 8, "CSV数据源 (*.csv);;所有文件 (*)"},
      {"SQLite数据库", 9, "SQLite数据库 (*.db *.db3 *.sqlite *.sqlite3);;所有文件 (*)"},
      {"PostgreSQL数据库", 10, ""},
      {"MySQL数据库", 11, ""},
  };
  // Table index and file-format code map both ways. Only the file types have a browse filter.
  ASSERT_EQ(BindingController::typeEntries().size(), std::size(cases));
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    EXPECT_EQ(BindingController::typeEntries()[size_t(i)], cases[i].entry);
    EXPECT_EQ(BindingController::typeCode(i), cases[i].code);
    EXPECT_EQ(BindingController::typeIndexOf(cases[i].code), i);
    EXPECT_EQ(BindingController::browseFilter(i), cases[i].filter);
  }
  // Codes with no entry fall back to index 0, "无", and an index out of range gives code 0.
  EXPECT_EQ(BindingController::typeIndexOf(3), 0);  // a type the program does not read
  EXPECT_EQ(BindingController::typeCode(-1), 0);
}

TEST_F(BindingControllerTest, BrowseNeedsAFileType) {
  BindingController c(project_, dialogs_);
  c.onBrowse();
  // Index 0 means no type was picked, so no file dialog opens.
  expectAsked(0, "请先指定一个数据源类型以便向导能够准确分析其中的数据！", "错误", MsgIcon::Error);

  c.setTypeIndex(1);
  // The first file dialog returns a path; nullopt stands for the user cancelling the second one.
  dialogs_.fileAnswers = {std::string("/tmp/x.txt"), std::nullopt};
  c.onBrowse();
  // The file dialog is recorded too, with its filter as the text.
  ASSERT_EQ(dialogs_.asked.size(), 2u);
  EXPECT_EQ(dialogs_.asked[1].kind, "openFile");
  EXPECT_EQ(dialogs_.asked[1].text, "TXT数据源 (*.txt);;所有文件 (*)");
  EXPECT_EQ(c.path(), "/tmp/x.txt");
  c.onBrowse();  // cancelled: the path box keeps its text
  EXPECT_EQ(c.path(), "/tmp/x.txt");

  // A server's path is a connection text: no file dialog.
  c.setTypeIndex(BindingController::typeIndexOf(10));
  // asked[2] is the cancelled file dialog, so the connection-text hint is asked[3]; its text
  // includes an example with "host=".
  c.onBrowse();
  ASSERT_EQ(dialogs_.asked.size(), 4u);
  EXPECT_EQ(dialogs_.asked[3].kind, "message");
  EXPECT_NE(dialogs_.asked[3].text.find("host="), std::string::npos);
}

TEST_F(BindingControllerTest, LoadSourceRefusals) {
  BindingController c(project_, dialogs_);
  // The type index starts at 0 when no type is set, which is refused like -1.
  c.setPath(bound_);
  c.onLoadSource();
  expectAsked(0, "请选择一种数据源类型！", "错误", MsgIcon::Error);
  c.setTypeIndex(-1);
  c.onLoadSource();
  expectAsked(1, "请选择一种数据源类型！", "错误", MsgIcon::Error);

  c.setTypeIndex(1);
  // An empty path, a file that does not exist and a folder each get the same refusal. Together
  // with the two above, that makes 5 messages.
  for (const std::string& path :
       {std::string(), dir_.path().toStdString() + "/none.txt", dir_.path().toStdString()}) {
    c.setPath(path);
    c.onLoadSource();
    expectAsked(dialogs_.asked.size() - 1, "请选择一个有效的数据源文件！", "错误", MsgIcon::Error);
  }
  EXPECT_EQ(dialogs_.asked.size(), 5u);
  EXPECT_TRUE(c.componentRows().empty());
  EXPECT_TRUE(c.fieldRows().empty());

  // Database types need a connection text and a table.
  c.setTypeIndex(BindingController::typeIndexOf(10));
  // For a database the path box holds the connection text. It is checked first, then the table
  // name, which is never set here.
  c.setPath("");
  c.onLoadSource();
  EXPECT_NE(dialogs_.asked.back().text.find("连接文本"), std::string::npos);
  c.setPath("host=localhost dbname=labels");
  c.onLoadSource();
  EXPECT_EQ(dialogs_.asked.back().text, "请在“表名”中输入表名或SELECT语句！");
}

TEST_F(BindingControllerTest, LoadingTheProjectsOwnSourceShowsItsBindings) {
  BindingController c = loaded(bound_);
  EXPECT_TRUE(dialogs_.asked.empty());
  // Field rows come from the header line, each with its 1-based column and the first record's
  // value as a sample. A TXT field is typed as text even when it holds only digits.
  ASSERT_EQ(c.fieldRows().size(), 3u);
  EXPECT_EQ(c.fieldRows()[0].name, "名称");
  EXPECT_EQ(c.fieldRows()[1].typeName, "文本型");
  EXPECT_EQ(c.fieldRows()[1].sample, "6901234567892");
  EXPECT_EQ(c.fieldRows()[2].column, 3);

  ASSERT_EQ(c.componentRows().size(), 5u);
  // id is the component number as text, and data is its bound field number.
  EXPECT_EQ(c.componentRows()[0].id, "1");
  EXPECT_EQ(c.componentRows()[0].kindName, "文本框");
  EXPECT_EQ(c.componentRows()[0].data, 2);
  // "NULL" counts as unbound although the component names a field.
  EXPECT_EQ(statuses(c),
            (std::vector<std::string>{"已绑定", "未绑定", "未绑定", "未绑定", "未绑定"}));
  EXPECT_TRUE(c.anyBound());

  // Clicking the bound component selects its field; an unbound one clears the selection.
  c.onSelectComponent(0);
  // selectedComponent returns the component number, not the row. selectedFieldRow is a 0-based
  // row, so field 2 is row 1.
  EXPECT_EQ(c.selectedComponent(), 1);
  EXPECT_EQ(c.selectedFieldRow(), 1);
  c.onSelectComponent(2);
  EXPECT_EQ(c.selectedComponent(), 3);
  EXPECT_EQ(c.selectedFieldRow(), -1);
}

TEST_F(BindingControllerTest, LoadingAnotherSourceShowsNothingBoundButKeepsBindings) {
  BindingController c = loaded(other_);
  // The bindings name bound_, so against other_ every row is unbound with data -1. The working
  // copy still holds them.
  EXPECT_EQ(statuses(c), std::vector<std::string>(5, "未绑定"));
  for (const auto& row : c.componentRows()) EXPECT_EQ(row.data, -1);
  EXPECT_FALSE(c.anyBound());
  EXPECT_EQ(c.workingCopy().components[0].boundField, 2);
  EXPECT_EQ(c.workingCopy().components[0].boundSource, bound_);
  EXPECT_EQ(c.fieldRows().size(), 2u);

  // The path is compared exactly: another spelling of the same file is another source.
  BindingController spelled = loaded(dir_.path().toStdString() + "/./数据.txt");
  EXPECT_FALSE(spelled.anyBound());
}

TEST_F(BindingControllerTest, MenusNeedTheirSelections) {
  BindingController c = loaded(bound_);
  // The field menu needs both a field row and a component selected; the component menu needs a
  // bound component selected.
  EXPECT_FALSE(c.onFieldListMenu());
  EXPECT_FALSE(c.onComponentListMenu());
  c.selectFieldRow(0);
  EXPECT_FALSE(c.onFieldListMenu());
  c.onSelectComponent(2);  // unbound QR code; clears the field selection
  EXPECT_FALSE(c.onComponentListMenu());
  c.selectFieldRow(0);
  EXPECT_TRUE(c.onFieldListMenu());
  c.onSelectComponent(0);  // bound text
  EXPECT_TRUE(c.onComponentListMenu());
}

TEST_F(BindingControllerTest, CanBindByKind) {
  // The accepted types are joined with "、". Text, QR and encrypted QR take nine types, the barcode
  // six (no memo, date-time or date), the picture only byte sets. Every other kind, including a
  // number outside the enum such as 12, is self-controlled.
  const std::string textTypes =
      "文本型、备注型、整数型、长整数型、双精度型、单精度型、日期时间型、数字型、日期型";
  const std::string barcodeTypes = "文本型、整数型、长整数型、双精度型、单精度型、数字型";
  const std::string selfControlled = "部件为自控部件，不可绑定到数据源！";
  struct Case {
    ComponentKind kind;
    const char* type;
    bool ok;
    std::string accepted;
  };
  const Case cases[] = {
      {ComponentKind::Text, "文本型", true, textTypes},
      {ComponentKind::QrCode, "日期时间型", true, textTypes},
      {ComponentKind::EncryptedQrCode, "备注型", true, textTypes},
      {ComponentKind::Text, "字节集型", false, textTypes},
      {ComponentKind::Barcode, "单精度型", true, barcodeTypes},
      {ComponentKind::Barcode, "备注型", false, barcodeTypes},
      {ComponentKind::Barcode, "数字型", true, barcodeTypes},
      {ComponentKind::Barcode, "日期型", false, barcodeTypes},
      {ComponentKind::QrCode, "日期型", true, textTypes},
      {ComponentKind::Picture, "字节集型", true, "图片字节集数据"},
      {ComponentKind::Picture, "文本型", false, "图片字节集数据"},
      {ComponentKind::Date, "文本型", false, selfControlled},
      {ComponentKind::AutoNumber, "整数型", false, selfControlled},
      {ComponentKind::Shape, "文本型", false, selfControlled},
      {ComponentKind::Symbol, "文本型", false, selfControlled},
      {static_cast<ComponentKind>(12), "文本型", false, selfControlled},
  };
  for (const Case& k : cases) {
    auto check = BindingController::canBind(component(1, k.kind), k.type);
    EXPECT_EQ(check.ok, k.ok) << static_cast<int>(k.kind) << " " << k.type;
    EXPECT_EQ(check.accepted, k.accepted) << static_cast<int>(k.kind);
  }
}

TEST_F(BindingControllerTest, BindAsksThenBindsAndRefusesWrongKinds) {
  BindingController c = loaded(other_);
  // With no component or field selected, onBind returns without asking anything.
  c.onBind();  // nothing selected: nothing happens
  EXPECT_TRUE(dialogs_.asked.empty());

  // Date and Picture refuse a TXT field.
  c.onSelectComponent(1);
  c.selectFieldRow(0);
  c.onBind();
  expectAsked(0,
              "选定的部件不能与该数据类型的字段绑定！\r\n部件支持的数据类型：部件为自控部件，不可绑"
              "定到数据源！",
              "类型不匹配", MsgIcon::Warning);
  c.onSelectComponent(4);
  c.selectFieldRow(0);
  c.onBind();
  expectAsked(1, "选定的部件不能与该数据类型的字段绑定！\r\n部件支持的数据类型：图片字节集数据",
              "类型不匹配", MsgIcon::Warning);

  // The QR code: Cancel changes nothing, OK binds.
  c.onSelectComponent(2);
  c.selectFieldRow(1);
  dialogs_.messageAnswers = {MsgResult::Cancel};
  // The scripted Cancel leaves boundField at 0 and the row unbound.
  c.onBind();
  const std::string question = "绑定字段“b”的数据到以下部件：\r\n\r\n部件ID：3\r\n部件类型：二维码";
  expectAsked(2, question, "绑定字段", MsgIcon::Question, MsgButtons::OkCancel);
  EXPECT_EQ(c.workingCopy().components[2].boundField, 0);
  EXPECT_EQ(c.componentRows()[2].status, "未绑定");

  // No answer is left, so the question counts as OK. The binding takes the loaded source and type,
  // row 1 + 1 as the field number, and option 0.
  c.onBind();
  expectAsked(3, question, "绑定字段", MsgIcon::Question, MsgButtons::OkCancel);
  expectAsked(4, "绑定完成！", "完成", MsgIcon::Information);
  const LabelComponent& qr = c.workingCopy().components[2];
  EXPECT_EQ(qr.boundSource, other_);
  EXPECT_EQ(qr.boundSourceType, 7);
  EXPECT_EQ(qr.boundField, 2);
  EXPECT_EQ(qr.boundOption, 0);
  EXPECT_EQ(c.componentRows()[2].status, "已绑定");
  EXPECT_EQ(c.componentRows()[2].field, "b");
  EXPECT_EQ(c.componentRows()[2].data, 2);
  EXPECT_TRUE(c.anyBound());
}

TEST_F(BindingControllerTest, StartsWhereTheProjectIs) {
  // The long content lets the row's content column be checked for truncation: 12 characters, then
  // "…".
  project_.components[2].content = "https://example.com/一个很长的地址";
  BindingController c(project_, dialogs_);
  // start() takes the type index (code 7 to index 1) and the path from project_.dataSource, and
  // loads silently when the file reads.
  c.start();
  EXPECT_TRUE(dialogs_.asked.empty());
  EXPECT_EQ(c.typeIndex(), 1);
  EXPECT_EQ(c.path(), bound_);
  ASSERT_EQ(c.fieldRows().size(), 3u);
  ASSERT_EQ(c.componentRows().size(), 5u);
  EXPECT_EQ(statuses(c),
            (std::vector<std::string>{"已绑定", "未绑定", "未绑定", "未绑定", "未绑定"}));
  // The bound text is marked with its field's name; every row shows what the component holds.
  EXPECT_EQ(c.componentRows()[0].field, "编号");
  // The Date component's row shows its kind name as content.
  EXPECT_EQ(c.componentRows()[1].content, "日期");
  EXPECT_EQ(c.componentRows()[2].content, "https://exam…");
  EXPECT_TRUE(c.anyBound());

  // A project whose data file has gone: the bindings are still listed, by column, and the
  // user is told which file is missing.
  ASSERT_TRUE(std::filesystem::remove(bound_));
  ScriptedDialogs dialogs;
  // With the file gone there is one message naming it and no field rows. The binding is still
  // shown, with its field given by column number since no names could be read.
  BindingController missing(project_, dialogs);
  missing.start();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_NE(dialogs.asked[0].text.find(bound_), std::string::npos);
  EXPECT_TRUE(missing.fieldRows().empty());
  EXPECT_EQ(missing.componentRows()[0].status, "已绑定");
  EXPECT_EQ(missing.componentRows()[0].field, "第2列");

  // No source: nothing to load, the components are listed.
  project_.dataSource = {};
  BindingController none(project_, dialogs_);
  none.start();
  EXPECT_EQ(none.typeIndex(), 0);
  EXPECT_EQ(none.componentRows().size(), 5u);
  EXPECT_TRUE(dialogs_.asked.empty());
}

TEST_F(BindingControllerTest, DoubleClickOnAFieldBindsTheSelectedComponent) {
  BindingController c(project_, dialogs_);
  c.start();
  // Double-clicking a field with no component selected only shows a hint.
  c.onFieldActivated(0);  // no component selected: a hint, nothing bound
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].text, "请先在“标签部件”列表中选择要绑定此字段的部件！");

  c.onSelectComponent(2);
  // Activating row 0 asks the same question as onBind, then confirms, so three dialogs in all; row
  // 0 becomes field 1.
  c.onFieldActivated(0);
  ASSERT_EQ(dialogs_.asked.size(), 3u);
  EXPECT_EQ(dialogs_.asked[1].text,
            "绑定字段“名称”的数据到以下部件：\r\n\r\n部件ID：3\r\n部件类型：二维码");
  EXPECT_EQ(c.workingCopy().components[2].boundField, 1);
  EXPECT_EQ(c.componentRows()[2].field, "名称");
}

TEST_F(BindingControllerTest, BarcodeProblems) {
  struct Case {
    int32_t type;
    const char* value;
    const char* problem;
  };
  // Type 0 is EAN-13, 1 Code 39, 2 Code 128, and "" means no problem. For "690123456789", the
  // weights 1 and 3 give 128, so the check digit is 2 and a final 0 is reported. Code 39 drops
  // plain and ideographic spaces at the ends and names the first character it cannot show.
  const Case cases[] = {
      {0, "6901234567892", ""},
      {0, "690123456789", ""},  // the check digit is added when drawn
      {0, "6901234567890", "校验位错误，应为2"},
      {0, "69012345", "EAN-13需要12位或13位数字，这里是8位"},
      {0, "A001", "EAN-13只能由数字组成"},
      {0, "", "内容为空"},
      {1, " AB-12$ ", ""},
      {1, "　AB-12　", ""},  // ideographic spaces at the ends are dropped as the drawing does
      {1, " 　 ", "内容为空"},
      {1, "ab", "Code 39不能表示字符“a”（只能用0-9、A-Z、-、%、$）"},
      {1, "A*B", "Code 39不能表示字符“*”（只能用0-9、A-Z、-、%、$）"},
      {1, "螺丝", "Code 39不能表示字符“螺”（只能用0-9、A-Z、-、%、$）"},
      {2, "Ab 1~", ""},
      {2, "螺丝", "Code 128只能表示可打印的ASCII字符"},
      {2, "", "内容为空"},
      {7, "anything", ""},  // a type the program does not draw
  };
  for (const Case& k : cases)
    EXPECT_EQ(BindingController::barcodeProblem(k.type, k.value), k.problem)
        << k.type << " " << k.value;
}

TEST_F(BindingControllerTest, BindingABarcodeToAColumnOfBadDataWarnsWithAnExample) {
  // Record 2 has 5 digits, which cannot make an EAN-13 code.
  ASSERT_TRUE(writeFile(other_, "code,name\n6901234567892,a\n12345,b\n"));
  BindingController c = loaded(other_);
  c.onSelectComponent(3);  // the EAN-13 barcode
  dialogs_.messageAnswers = {MsgResult::Cancel};
  c.onFieldActivated(0);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].icon, MsgIcon::Warning);
  // The warning and the bind question share one dialog with a Warning icon. It names the field,
  // the first failing record (counted from 1 after the header), its value and the barcodeProblem
  // text.
  EXPECT_EQ(dialogs_.asked[0].text,
            "注意：字段“code”的数据不能全部生成EAN-13条码，例如第2条记录的“12345”：EAN-13需要12"
            "位或13位数字，这里是5位。\r\n这样的记录打印时条码区域为空白。\r\n\r\n"
            "绑定字段“code”的数据到以下部件：\r\n\r\n部件ID：4\r\n部件类型：条形码");
  EXPECT_EQ(c.workingCopy().components[3].boundField, 0);  // Cancel: not bound

  // A column whose records all make the code binds after the plain question.
  ASSERT_TRUE(writeFile(other_, "code,name\n6901234567892,a\n690123456789,b\n"));
  BindingController good = loaded(other_);
  good.onSelectComponent(3);
  good.onFieldActivated(0);
  // Every value encodes, so the plain question comes with the Question icon. No answer is queued,
  // so OK binds column 1.
  EXPECT_EQ(dialogs_.asked[1].icon, MsgIcon::Question);
  EXPECT_EQ(good.workingCopy().components[3].boundField, 1);
}

TEST_F(BindingControllerTest, UnbindAsksThenClearsTheBinding) {
  BindingController c = loaded(bound_);
  c.onUnbind();  // nothing selected
  EXPECT_TRUE(dialogs_.asked.empty());

  // Selecting the bound text also selects its field row.
  c.onSelectComponent(0);
  ASSERT_EQ(c.selectedFieldRow(), 1);
  dialogs_.messageAnswers = {MsgResult::Cancel};
  // Cancel keeps the binding at field 2.
  c.onUnbind();
  expectAsked(0, "确实要取消此部件绑定的数据源？", "绑定字段", MsgIcon::Question,
              MsgButtons::OkCancel);
  EXPECT_EQ(c.workingCopy().components[0].boundField, 2);

  c.onUnbind();
  // asked[1] is the repeated question and asked[2] the confirmation. OK clears the source, type
  // and field, shows data 0 rather than -1, and drops the field selection.
  expectAsked(2, "绑定已取消！", "完成", MsgIcon::Information);
  const LabelComponent& text = c.workingCopy().components[0];
  EXPECT_EQ(text.boundSource, "");
  EXPECT_EQ(text.boundSourceType, 0);
  EXPECT_EQ(text.boundField, 0);
  EXPECT_EQ(c.componentRows()[0].status, "未绑定");
  EXPECT_EQ(c.componentRows()[0].data, 0);
  EXPECT_EQ(c.selectedFieldRow(), -1);

  // Nothing bound any more: confirming warns.
  dialogs_.messageAnswers = {MsgResult::Cancel};
  // With the warning cancelled, onConfirm returns false and the window stays open with result
  // Cancel.
  EXPECT_FALSE(c.onConfirm());
  expectAsked(3, "您没有绑定任何一个标签部件到数据源，数据源的数据不会对本标签项目生效！",
              "无有效操作", MsgIcon::Warning, MsgButtons::OkCancel);
  EXPECT_FALSE(c.closed());
  EXPECT_EQ(c.result(), BindingController::Result::Cancel);
}

TEST_F(BindingControllerTest, ConfirmTakesTheLoadedSource) {
  BindingController c = loaded(other_);
  c.onSelectComponent(0);
  c.selectFieldRow(0);
  c.onBind();
  // Editing the boxes after loading does not change which source the binding names.
  c.setPath(bound_);
  c.setTypeIndex(0);
  EXPECT_TRUE(c.onConfirm());
  EXPECT_TRUE(c.closed());
  EXPECT_EQ(c.result(), BindingController::Result::Ok);
  const LabelProject& result = c.resultCopy();
  // Confirming sets batch to 1 and takes the loaded source as the project's data source.
  EXPECT_EQ(result.batch, 1);
  EXPECT_EQ(result.dataSource.sourceType, 7);
  EXPECT_EQ(result.dataSource.sourceFile, other_);
  EXPECT_EQ(result.components[0].boundField, 1);
  EXPECT_EQ(result.components[0].boundSource, other_);
}

TEST_F(BindingControllerTest, ConfirmWithoutBindingKeepsTheOldSourceOnOk) {
  project_.dataSource = {};
  BindingController c = loaded(other_);
  // With nothing bound, OK on the warning still confirms, but the data source stays as the project
  // had it, empty here.
  EXPECT_TRUE(c.onConfirm());
  expectAsked(0, "您没有绑定任何一个标签部件到数据源，数据源的数据不会对本标签项目生效！",
              "无有效操作", MsgIcon::Warning, MsgButtons::OkCancel);
  EXPECT_EQ(c.result(), BindingController::Result::Ok);
  EXPECT_EQ(c.resultCopy().batch, 1);
  EXPECT_EQ(c.resultCopy().dataSource.sourceType, 0);
  EXPECT_EQ(c.resultCopy().dataSource.sourceFile, "");
}

TEST_F(BindingControllerTest, CancelDiscards) {
  BindingController c = loaded(other_);
  c.onSelectComponent(0);
  c.selectFieldRow(0);
  c.onBind();
  // Cancel closes with result Cancel after a bind was made in the working copy.
  c.onCancel();
  EXPECT_TRUE(c.closed());
  EXPECT_EQ(c.result(), BindingController::Result::Cancel);
}

TEST_F(BindingControllerTest, LockedSourceListsComponentsButNoFields) {
  // While the lock is held, loading shows one connection error and no fields, but the component
  // rows are still listed.
  test::LockHolder lock(other_);
  BindingController c = loaded(other_);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].caption, "数据源连接错误");
  EXPECT_EQ(c.componentRows().size(), 5u);
  EXPECT_TRUE(c.fieldRows().empty());
}

}  // namespace
}  // namespace lp
