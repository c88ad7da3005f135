// Every handler of the binding window, driven through the scripted Dialogs double.
#include "datasource/binding_controller.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/files.h"
#include "common/gbk.h"
#include "lock_holder.h"
#include "platform/scripted_dialogs.h"

namespace lp {
namespace {

LabelComponent component(int64_t number, ComponentKind kind) {
  LabelComponent c;
  c.number = number;
  c.kind = static_cast<int32_t>(kind);
  c.kindName = kindNameOf(c.kind);
  return c;
}

class BindingControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bound_ = dir_.path().toStdString() + "/数据.txt";
    other_ = dir_.path().toStdString() + "/other.txt";
    ASSERT_TRUE(writeFile(bound_, utf8ToGbk("名称,编号,日期\r\n螺丝,6901234567892,2024\r\n")));
    ASSERT_TRUE(writeFile(other_, "a,b\n1,2\n"));
    project_.components = {component(1, ComponentKind::Text), component(2, ComponentKind::Date),
                           component(3, ComponentKind::QrCode),
                           component(4, ComponentKind::Barcode),
                           component(5, ComponentKind::Picture)};
    project_.components[0].boundSource = utf8ToGbk(bound_);
    project_.components[0].boundSourceType = 7;
    project_.components[0].boundField = 2;
    project_.components[1].boundSource = "NULL";
    project_.components[1].boundField = 3;
    project_.dataSource = {utf8ToGbk(bound_), 7, "", ""};
  }

  // A controller with `path` loaded as TXT source.
  BindingController loaded(const std::string& path) {
    BindingController c(project_, dialogs_);
    c.setTypeIndex(1);
    c.setPath(path);
    c.onLoadSource();
    return c;
  }

  std::vector<std::string> statuses(const BindingController& c) {
    std::vector<std::string> s;
    for (const auto& row : c.componentRows()) s.push_back(row.status);
    return s;
  }

  void expectAsked(size_t i, const std::string& text, const std::string& caption, MsgIcon icon,
                   MsgButtons buttons = MsgButtons::Ok) {
    ASSERT_LT(i, dialogs_.asked.size());
    EXPECT_EQ(dialogs_.asked[i].text, text);
    EXPECT_EQ(dialogs_.asked[i].caption, caption);
    EXPECT_EQ(dialogs_.asked[i].icon, icon);
    EXPECT_EQ(dialogs_.asked[i].buttons, buttons);
  }

  QTemporaryDir dir_;
  std::string bound_, other_;
  LabelProject project_;
  ScriptedDialogs dialogs_;
};

TEST_F(BindingControllerTest, BrowseNeedsASourceTypeAndUsesTheTxtFilter) {
  BindingController c(project_, dialogs_);
  c.onBrowse();
  expectAsked(0, "请先指定一个数据源类型以便向导能够准确分析其中的数据！", "错误", MsgIcon::Error);

  c.setTypeIndex(1);
  dialogs_.fileAnswers = {std::string("/tmp/x.txt"), std::nullopt};
  c.onBrowse();
  ASSERT_EQ(dialogs_.asked.size(), 2u);
  EXPECT_EQ(dialogs_.asked[1].kind, "openFile");
  EXPECT_EQ(dialogs_.asked[1].text, "TXT数据源（*.txt） (*.txt);;所有文件（*.*） (*)");
  EXPECT_EQ(c.path(), "/tmp/x.txt");
  c.onBrowse();  // cancelled: the path box keeps its text
  EXPECT_EQ(c.path(), "/tmp/x.txt");
}

TEST_F(BindingControllerTest, LoadSourceRefusals) {
  BindingController c(project_, dialogs_);
  c.setPath(bound_);
  c.onLoadSource();
  expectAsked(0, "请选择一种数据源类型！", "错误", MsgIcon::Error);
  c.setTypeIndex(-1);
  c.onLoadSource();
  expectAsked(1, "请选择一种数据源类型！", "错误", MsgIcon::Error);

  c.setTypeIndex(1);
  for (const std::string& path :
       {std::string(), dir_.path().toStdString() + "/none.txt", dir_.path().toStdString()}) {
    c.setPath(path);
    c.onLoadSource();
    expectAsked(dialogs_.asked.size() - 1, "请选择一个有效的数据源文件！", "错误", MsgIcon::Error);
  }
  EXPECT_EQ(dialogs_.asked.size(), 5u);
  EXPECT_TRUE(c.componentRows().empty());
  EXPECT_TRUE(c.fieldRows().empty());
}

TEST_F(BindingControllerTest, LoadingTheProjectsOwnSourceShowsItsBindings) {
  BindingController c = loaded(bound_);
  EXPECT_TRUE(dialogs_.asked.empty());
  ASSERT_EQ(c.fieldRows().size(), 3u);
  EXPECT_EQ(c.fieldRows()[0].name, "名称");
  EXPECT_EQ(c.fieldRows()[1].typeName, "文本型");
  EXPECT_EQ(c.fieldRows()[1].sample, "6901234567892");
  EXPECT_EQ(c.fieldRows()[2].column, 3);

  ASSERT_EQ(c.componentRows().size(), 5u);
  EXPECT_EQ(c.componentRows()[0].id, "1");
  EXPECT_EQ(c.componentRows()[0].kindName, "文本框");
  EXPECT_EQ(c.componentRows()[0].data, 2);
  // "NULL" counts as unbound although the component names a field.
  EXPECT_EQ(statuses(c),
            (std::vector<std::string>{"已绑定", "未绑定", "未绑定", "未绑定", "未绑定"}));
  EXPECT_TRUE(c.anyBound());

  // Clicking the bound component selects its field; an unbound one clears the selection.
  c.onSelectComponent(0);
  EXPECT_EQ(c.selectedComponent(), 1);
  EXPECT_EQ(c.selectedFieldRow(), 1);
  c.onSelectComponent(2);
  EXPECT_EQ(c.selectedComponent(), 3);
  EXPECT_EQ(c.selectedFieldRow(), -1);
}

TEST_F(BindingControllerTest, LoadingAnotherSourceShowsNothingBoundButKeepsBindings) {
  BindingController c = loaded(other_);
  EXPECT_EQ(statuses(c), std::vector<std::string>(5, "未绑定"));
  for (const auto& row : c.componentRows()) EXPECT_EQ(row.data, -1);
  EXPECT_FALSE(c.anyBound());
  EXPECT_EQ(c.workingCopy().components[0].boundField, 2);
  EXPECT_EQ(c.workingCopy().components[0].boundSource, utf8ToGbk(bound_));
  EXPECT_EQ(c.fieldRows().size(), 2u);

  // The path is compared exactly: another spelling of the same file is another source.
  BindingController spelled = loaded(dir_.path().toStdString() + "/./数据.txt");
  EXPECT_FALSE(spelled.anyBound());
}

TEST_F(BindingControllerTest, MenusNeedTheirSelections) {
  BindingController c = loaded(bound_);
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
  const std::string textTypes = "文本型、备注型、整数型、长整数型、双精度型、单精度型、日期时间型";
  const std::string barcodeTypes = "文本型、整数型、长整数型、双精度型、单精度型";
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
  c.onBind();
  const std::string question = "绑定此字段的数据到以下部件：\r\n\r\n部件ID：3\r\n部件类型：二维码";
  expectAsked(2, question, "绑定字段", MsgIcon::Question, MsgButtons::OkCancel);
  EXPECT_EQ(c.workingCopy().components[2].boundField, 0);
  EXPECT_EQ(c.componentRows()[2].status, "未绑定");

  c.onBind();
  expectAsked(3, question, "绑定字段", MsgIcon::Question, MsgButtons::OkCancel);
  expectAsked(4, "绑定完成！", "完成", MsgIcon::Information);
  const LabelComponent& qr = c.workingCopy().components[2];
  EXPECT_EQ(qr.boundSource, utf8ToGbk(other_));
  EXPECT_EQ(qr.boundSourceType, 7);
  EXPECT_EQ(qr.boundField, 2);
  EXPECT_EQ(qr.boundOption, 0);
  EXPECT_EQ(c.componentRows()[2].status, "已绑定");
  EXPECT_EQ(c.componentRows()[2].data, 2);
  EXPECT_TRUE(c.anyBound());
}

TEST_F(BindingControllerTest, UnbindAsksThenClearsTheBinding) {
  BindingController c = loaded(bound_);
  c.onUnbind();  // nothing selected
  EXPECT_TRUE(dialogs_.asked.empty());

  c.onSelectComponent(0);
  ASSERT_EQ(c.selectedFieldRow(), 1);
  dialogs_.messageAnswers = {MsgResult::Cancel};
  c.onUnbind();
  expectAsked(0, "确实要取消此部件绑定的数据源？", "绑定字段", MsgIcon::Question,
              MsgButtons::OkCancel);
  EXPECT_EQ(c.workingCopy().components[0].boundField, 2);

  c.onUnbind();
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
  EXPECT_EQ(result.batch, 1);
  EXPECT_EQ(result.dataSource.sourceType, 7);
  EXPECT_EQ(result.dataSource.sourceFile, utf8ToGbk(other_));
  EXPECT_EQ(result.components[0].boundField, 1);
  EXPECT_EQ(result.components[0].boundSource, utf8ToGbk(other_));
}

TEST_F(BindingControllerTest, ConfirmWithoutBindingKeepsTheOldSourceOnOk) {
  project_.dataSource = {};
  BindingController c = loaded(other_);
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
  c.onCancel();
  EXPECT_TRUE(c.closed());
  EXPECT_EQ(c.result(), BindingController::Result::Cancel);
}

TEST_F(BindingControllerTest, LockedSourceListsComponentsButNoFields) {
  test::LockHolder lock(other_);
  BindingController c = loaded(other_);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].caption, "数据源连接错误");
  EXPECT_EQ(c.componentRows().size(), 5u);
  EXPECT_TRUE(c.fieldRows().empty());
}

}  // namespace
}  // namespace lp
