#include "datasource/binding_controller.h"

#include <algorithm>

#include "common/files.h"
#include "common/gbk.h"
#include "common/text_utils.h"

namespace lp {

namespace {

constexpr int kTxtEntry = 1;
constexpr int32_t kTxtTypeCode = 7;

const char* const kBound = "已绑定";
const char* const kUnbound = "未绑定";

// Turns a Windows file-dialog filter ("name|patterns|name|patterns") into Qt's form
// ("name (patterns);;..."). "*.*" means every file there; here that is "*".
std::string toQtFilter(const std::string& winFilter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= winFilter.size()) {
    size_t bar = winFilter.find('|', start);
    if (bar == std::string::npos) bar = winFilter.size();
    parts.push_back(winFilter.substr(start, bar - start));
    start = bar + 1;
  }
  std::string qt;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    if (patterns == "*.*") patterns = "*";
    if (!qt.empty()) qt += ";;";
    qt += parts[i] + " (" + patterns + ")";
  }
  return qt;
}

}  // namespace

const std::vector<std::string>& BindingController::typeEntries() {
  static const std::vector<std::string> entries{"无", "TXT文本数据源"};
  return entries;
}

int32_t BindingController::typeCode(int index) { return index == kTxtEntry ? kTxtTypeCode : 0; }

std::string BindingController::browseFilter(int index) {
  if (index != kTxtEntry) return "";
  return toQtFilter("TXT数据源（*.txt）|*.txt|所有文件（*.*）|*.*");
}

BindingController::BindCheck BindingController::canBind(const LabelComponent& component,
                                                        const std::string& fieldType) {
  static const std::vector<std::string> textTypes{"文本型",   "备注型",   "整数型",    "长整数型",
                                                  "双精度型", "单精度型", "日期时间型"};
  static const std::vector<std::string> barcodeTypes{"文本型", "整数型", "长整数型", "双精度型",
                                                     "单精度型"};
  static const std::vector<std::string> pictureTypes{"字节集型"};
  const std::vector<std::string>* accepted = nullptr;
  std::string text;
  switch (component.kind) {
    case static_cast<int32_t>(ComponentKind::Text):
    case static_cast<int32_t>(ComponentKind::QrCode):
    case static_cast<int32_t>(ComponentKind::EncryptedQrCode):
      accepted = &textTypes;
      text = "文本型、备注型、整数型、长整数型、双精度型、单精度型、日期时间型";
      break;
    case static_cast<int32_t>(ComponentKind::Barcode):
      accepted = &barcodeTypes;
      text = "文本型、整数型、长整数型、双精度型、单精度型";
      break;
    case static_cast<int32_t>(ComponentKind::Picture):
      accepted = &pictureTypes;
      text = "图片字节集数据";
      break;
    default:
      // Date, AutoNumber, Shape, Symbol fill themselves; an unknown kind is never drawn.
      return {false, "部件为自控部件，不可绑定到数据源！"};
  }
  bool ok = std::find(accepted->begin(), accepted->end(), fieldType) != accepted->end();
  return {ok, text};
}

bool BindingController::isBound(const LabelComponent& component) {
  return !component.boundSource.empty() && component.boundSource != "NULL";
}

BindingController::BindingController(LabelProject workingCopy, Dialogs& dialogs)
    : working_(std::move(workingCopy)), dialogs_(dialogs) {}

void BindingController::selectFieldRow(int row) {
  selectedFieldRow_ = row >= 0 && row < static_cast<int>(fieldRows_.size()) ? row : -1;
}

void BindingController::onBrowse() {
  if (typeIndex_ != kTxtEntry) {
    dialogs_.message("请先指定一个数据源类型以便向导能够准确分析其中的数据！", "错误",
                     MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  auto chosen = dialogs_.openFile("打开", browseFilter(typeIndex_));
  if (chosen) path_ = *chosen;
}

void BindingController::onLoadSource() {
  if (typeIndex_ != kTxtEntry) {
    dialogs_.message("请选择一种数据源类型！", "错误", MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  if (path_.empty() || !fileExists(path_)) {
    dialogs_.message("请选择一个有效的数据源文件！", "错误", MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  const std::string pathGbk = utf8ToGbk(path_);
  const int32_t type = typeCode(typeIndex_);
  const bool same =
      type == working_.dataSource.sourceType && pathGbk == working_.dataSource.sourceFile;

  componentRows_.clear();
  selectedComponentRow_ = -1;
  selectedComponent_ = 0;
  for (const LabelComponent& c : working_.components) {
    BindingComponentRow row;
    row.id = std::to_string(c.number);
    row.kindName = gbkToUtf8(c.kindName);
    if (same) {
      row.data = c.boundField;
      row.status = isBound(c) ? kBound : kUnbound;
    } else {
      row.data = -1;
      row.status = kUnbound;
    }
    componentRows_.push_back(std::move(row));
  }
  loadedType_ = type;
  loadedPath_ = pathGbk;

  fieldRows_.clear();
  selectedFieldRow_ = -1;
  auto fields = source_.listFields(pathGbk, dialogs_);
  if (!fields) return;
  for (const TxtFieldInfo& f : *fields) {
    fieldRows_.push_back({gbkToUtf8(f.name), gbkToUtf8(f.typeName), gbkToUtf8(f.sample), f.column});
  }
}

void BindingController::onSelectComponent(int row) {
  if (row < 0 || row >= static_cast<int>(componentRows_.size())) return;
  selectedComponentRow_ = row;
  selectedComponent_ = parseInt(componentRows_[static_cast<size_t>(row)].id);
  selectedFieldRow_ = -1;
  const int32_t data = componentRows_[static_cast<size_t>(row)].data;
  for (size_t i = 0; i < fieldRows_.size(); ++i) {
    if (fieldRows_[i].column == data) {
      selectedFieldRow_ = static_cast<int>(i);
      break;
    }
  }
}

bool BindingController::onFieldListMenu() const {
  return selectedFieldRow_ >= 0 && selectedComponentRow_ >= 0;
}

bool BindingController::onComponentListMenu() const {
  return selectedComponentRow_ >= 0 &&
         componentRows_[static_cast<size_t>(selectedComponentRow_)].status != kUnbound;
}

LabelComponent* BindingController::selectedWorkingComponent() {
  if (selectedComponent_ == 0 || selectedComponentRow_ < 0) return nullptr;
  for (LabelComponent& c : working_.components) {
    if (c.number == selectedComponent_) return &c;
  }
  return nullptr;
}

void BindingController::onBind() {
  LabelComponent* component = selectedWorkingComponent();
  if (!component || selectedFieldRow_ < 0) return;
  const BindingFieldRow& field = fieldRows_[static_cast<size_t>(selectedFieldRow_)];
  BindingComponentRow& row = componentRows_[static_cast<size_t>(selectedComponentRow_)];

  BindCheck check = canBind(*component, field.typeName);
  if (!check.ok) {
    dialogs_.message(
        "选定的部件不能与该数据类型的字段绑定！\r\n部件支持的数据类型：" + check.accepted,
        "类型不匹配", MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  if (dialogs_.message(
          "绑定此字段的数据到以下部件：\r\n\r\n部件ID：" + row.id + "\r\n部件类型：" + row.kindName,
          "绑定字段", MsgButtons::OkCancel, MsgIcon::Question) != MsgResult::Ok) {
    return;
  }
  component->boundSource = loadedPath_;
  component->boundSourceType = loadedType_;
  component->boundField = field.column;
  component->boundOption = 0;
  dialogs_.message("绑定完成！", "完成", MsgButtons::Ok, MsgIcon::Information);
  row.data = field.column;
  row.status = kBound;
}

void BindingController::onUnbind() {
  LabelComponent* component = selectedWorkingComponent();
  if (!component) return;
  if (dialogs_.message("确实要取消此部件绑定的数据源？", "绑定字段", MsgButtons::OkCancel,
                       MsgIcon::Question) != MsgResult::Ok) {
    return;
  }
  component->boundSource.clear();
  component->boundTable.clear();
  component->boundSourceType = 0;
  component->boundField = 0;
  component->boundOption = 0;
  dialogs_.message("绑定已取消！", "完成", MsgButtons::Ok, MsgIcon::Information);
  BindingComponentRow& row = componentRows_[static_cast<size_t>(selectedComponentRow_)];
  row.data = 0;
  row.status = kUnbound;
  selectedFieldRow_ = -1;
}

bool BindingController::onConfirm() {
  if (anyBound()) {
    working_.dataSource.sourceType = loadedType_;
    working_.dataSource.sourceFile = loadedPath_;
  } else if (dialogs_.message(
                 "您没有绑定任何一个标签部件到数据源，数据源的数据不会对本标签项目生效！",
                 "无有效操作", MsgButtons::OkCancel, MsgIcon::Warning) != MsgResult::Ok) {
    return false;
  }
  resultCopy_ = working_;
  resultCopy_.batch = 1;
  result_ = Result::Ok;
  closed_ = true;
  return true;
}

void BindingController::onCancel() {
  result_ = Result::Cancel;
  closed_ = true;
}

bool BindingController::anyBound() const {
  return std::any_of(componentRows_.begin(), componentRows_.end(),
                     [](const BindingComponentRow& r) { return r.status == kBound; });
}

}  // namespace lp
