/*
 * Drives the data-source binding dialog over a private working copy of a project and speaks to the
 * user only through Dialogs. start copies the project's source into the editable type index, path,
 * password and table, lists the components and loads the source. onLoadSource validates those
 * fields, records them in loaded_, opens a record source and fills the field rows. After a
 * component row and a field row are chosen, onBind writes loaded_ and the field's column into that
 * component and its row, and onConfirm commits loaded_ to the project source and keeps the result
 * copy.
 */
#include "datasource/binding_controller.h"

#include <algorithm>

#include "barcode/code39.h"
#include "barcode/ean13.h"
#include "barcode/linear_symbol.h"
#include "common/files.h"
#include "common/text_utils.h"

namespace lp {

namespace {

// Status texts of a component row, bound and unbound, which anyBound and the menus test against.
const char* const kBound = "已绑定";
const char* const kUnbound = "未绑定";

// The readable types in the order of the type selector, after "无".
constexpr SourceType kTypes[] = {SourceType::Txt, SourceType::Csv, SourceType::Sqlite,
                                 SourceType::Postgres, SourceType::Mysql};
// Selector index i, counted from 1, is kTypes[i - 1]; index 0 is the none entry.
constexpr int kTypeCount = static_cast<int>(std::size(kTypes));

// Records looked at before binding a barcode: enough to catch a column of the wrong kind
// without reading a large source.
constexpr int64_t kBarcodeCheckRecords = 5;
// Characters of a component's content shown in the component list.
constexpr size_t kPreviewCharacters = 12;

// Types whose path names a file and is checked with fileExists; the other types take a connection
// text.
bool isFileType(int32_t code) {
  return code == static_cast<int32_t>(SourceType::Txt) ||
         code == static_cast<int32_t>(SourceType::Csv) ||
         code == static_cast<int32_t>(SourceType::Sqlite);
}

// Types that need a table name or SELECT and carry a password; SQLite is both a file type and a
// SQL type.
bool isSqlType(int32_t code) {
  return code == static_cast<int32_t>(SourceType::Sqlite) ||
         code == static_cast<int32_t>(SourceType::Postgres) ||
         code == static_cast<int32_t>(SourceType::Mysql);
}

size_t utf8Length(unsigned char lead) {
  // Byte length of a UTF-8 character from its lead byte; a stray continuation byte counts as 1, so
  // a scan always advances.
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// At most `count` characters of a UTF-8 text, line breaks as spaces, "…" when cut.
std::string firstCharacters(const std::string& utf8, size_t count) {
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t length = utf8Length(c);
    // Checked at the start of the next character, so "…" is added only when a character remains
    // beyond count.
    if (characters == count) return out + "…";
    if (c == '\r' || c == '\n') {
      // A run of line breaks becomes one space but still uses the count: "ab", CR, LF, "cd" shows
      // as "ab cd" and uses six characters of the count.
      if (out.empty() || out.back() != ' ') out += ' ';
    } else {
      out.append(utf8, i, length);
    }
    ++characters;
    i += length;
  }
  return out;
}

const char* barcodeTypeName(int32_t type) {
  const auto symbology = barcodeSymbology(type);
  if (!symbology) return "条形码";
  switch (*symbology) {
    case BarcodeSymbology::Ean13:
      return "EAN-13";
    case BarcodeSymbology::Code39:
      return "Code 39";
    case BarcodeSymbology::Code128:
      return "Code 128";
  }
  return "条形码";
}

}  // namespace

const std::vector<std::string>& BindingController::typeEntries() {
  // Built once: the none entry, then the readable name of each type in kTypes order.
  static const std::vector<std::string> entries = [] {
    std::vector<std::string> e{"无"};
    for (SourceType t : kTypes) e.push_back(sourceTypeName(static_cast<int32_t>(t)));
    return e;
  }();
  return entries;
}

int32_t BindingController::typeCode(int index) {
  // Index 3 gives Sqlite; 0 and any index past kTypeCount give 0, meaning no type.
  return index >= 1 && index <= kTypeCount ? static_cast<int32_t>(kTypes[index - 1]) : 0;
}

int BindingController::typeIndexOf(int32_t code) {
  for (int i = 0; i < kTypeCount; ++i)
    if (static_cast<int32_t>(kTypes[i]) == code) return i + 1;
  // An unknown code, or a stored 0, selects the none entry.
  return 0;
}

bool BindingController::isServerType(int index) {
  const int32_t code = typeCode(index);
  // True for Postgres and MySQL, whose path is a connection text.
  return code != 0 && !isFileType(code);
}

std::string BindingController::browseFilter(int index) {
  // The entries are separated by ;; and each one adds an all-files choice; the server types and
  // none get an empty filter.
  switch (static_cast<SourceType>(typeCode(index))) {
    case SourceType::Txt:
      return "TXT数据源 (*.txt);;所有文件 (*)";
    case SourceType::Csv:
      return "CSV数据源 (*.csv);;所有文件 (*)";
    case SourceType::Sqlite:
      return "SQLite数据库 (*.db *.db3 *.sqlite *.sqlite3);;所有文件 (*)";
    default:
      return "";
  }
}

BindingController::BindCheck BindingController::canBind(const LabelComponent& component,
                                                        const std::string& fieldType) {
  static const std::vector<std::string> textTypes{"文本型",   "备注型",   "整数型", "长整数型",
                                                  "双精度型", "单精度型", "日期时间型",
                                                  "数字型",   "日期型"};
  static const std::vector<std::string> barcodeTypes{"文本型",   "整数型",   "长整数型",
                                                     "双精度型", "单精度型", "数字型"};
  static const std::vector<std::string> pictureTypes{"字节集型"};
  // Points at one of the static lists; text spells out the same list for the mismatch message.
  const std::vector<std::string>* accepted = nullptr;
  std::string text;
  switch (component.kind) {
    case static_cast<int32_t>(ComponentKind::Text):
    case static_cast<int32_t>(ComponentKind::QrCode):
    case static_cast<int32_t>(ComponentKind::EncryptedQrCode):
      accepted = &textTypes;
      text = "文本型、备注型、整数型、长整数型、双精度型、单精度型、日期时间型、数字型、日期型";
      break;
    case static_cast<int32_t>(ComponentKind::Barcode):
      accepted = &barcodeTypes;
      text = "文本型、整数型、长整数型、双精度型、单精度型、数字型";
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
  // The literal NULL counts as unbound, like an empty source.
  return !component.boundSource.empty() && component.boundSource != "NULL";
}

std::string BindingController::barcodeProblem(int32_t barcodeType, const std::string& value) {
  const auto symbology = barcodeSymbology(barcodeType);
  // A component with an unknown symbology is never drawn, so nothing is reported for it.
  if (!symbology) return "";
  switch (*symbology) {
    case BarcodeSymbology::Ean13: {
      if (value.empty()) return "内容为空";
      if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "EAN-13只能由数字组成";
      // For "12345" the message reports five digits; twelve digits pass, because there is no check
      // digit to compare.
      if (value.size() != 12 && value.size() != 13)
        return "EAN-13需要12位或13位数字，这里是" + std::to_string(value.size()) + "位";
      // value() cannot fail here, because the first 12 characters are known to be digits.
      const int digit = checkDigit(std::string_view(value).substr(0, 12)).value();
      if (value.size() == 13 && digit != value[12] - '0')
        return "校验位错误，应为" + std::to_string(digit);
      return "";
    }
    case BarcodeSymbology::Code39: {
      // Spaces at either end are dropped when the code is drawn.
      const std::string_view data = code39Data(value);
      if (data.empty()) return "内容为空";
      const auto symbol = encodeCode39(data);
      if (symbol.ok()) return "";
      static const std::string kCode39 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-%$";
      // Names the first character outside the listed set, taken with its whole UTF-8 sequence.
      for (size_t i = 0; i < data.size(); ++i) {
        if (kCode39.find(data[i]) == std::string::npos)
          return "Code 39不能表示字符“" +
                 std::string(data.substr(i, utf8Length(static_cast<unsigned char>(data[i])))) +
                 "”（只能用0-9、A-Z、-、%、$）";
      }
      return symbol.reason().message;  // too long
    }
    case BarcodeSymbology::Code128:
      if (value.empty()) return "内容为空";
      for (char c : value)
        if (c < 0x20 || c > 0x7E) return "Code 128只能表示可打印的ASCII字符";
      return "";
  }
  return "";
}

std::string BindingController::contentPreview(const LabelComponent& c) {
  std::string text;
  switch (c.kindCode()) {
    case ComponentKind::Text:
    case ComponentKind::QrCode:
    case ComponentKind::Barcode:
      text = c.content;
      break;
    case ComponentKind::EncryptedQrCode:
      text = "（加密内容）";
      break;
    case ComponentKind::AutoNumber:
      text = c.numberStart;
      break;
    case ComponentKind::Date:
      text = c.dateShown() == DateFormat::Time          ? "时间"
             : c.dateShown() == DateFormat::DateAndTime ? "日期和时间"
                                                        : "日期";
      break;
    case ComponentKind::Picture: {
      // Shows only the file name after the last slash or backslash.
      text = c.pictureSource;
      const size_t slash = text.find_last_of("/\\");
      if (slash != std::string::npos) text = text.substr(slash + 1);
      break;
    }
    case ComponentKind::Shape:
      text = c.shape() == ShapeType::Line               ? "直线"
             : c.shape() == ShapeType::RoundedRectangle ? "圆角矩形"
                                                        : "矩形";
      break;
    case ComponentKind::Symbol:
      // The note is preferred, and the symbol text is shown only when there is no note.
      text = c.symbolNote.empty() ? c.symbolText : c.symbolNote;
      break;
  }
  return firstCharacters(text, kPreviewCharacters);
}

BindingController::BindingController(LabelProject workingCopy, Dialogs& dialogs)
    : working_(std::move(workingCopy)), dialogs_(dialogs) {}

void BindingController::start() {
  const DataSource& ds = working_.dataSource;
  typeIndex_ = typeIndexOf(ds.sourceType);
  path_ = ds.sourceFile;
  password = ds.sourcePassword;
  table = ds.sourceTable;
  // loaded_ starts as the project's own source, so the stored bindings are listed as they are.
  loaded_ = ds;
  listComponents(true);
  // Without a type or a path there is nothing to load, and the rows still show the stored
  // bindings.
  if (typeIndex_ == 0 || path_.empty()) return;
  // A missing file only warns, so the user can pick another file in the same dialog.
  if (isFileType(ds.sourceType) && !fileExists(path_)) {
    dialogs_.message("项目的数据源文件不存在：" + path_ + "\r\n请重新选择数据源文件并载入。",
                     "数据源连接错误", MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  onLoadSource();
}

void BindingController::selectFieldRow(int row) {
  selectedFieldRow_ = row >= 0 && row < static_cast<int>(fieldRows_.size()) ? row : -1;
}

void BindingController::onBrowse() {
  const int32_t type = typeCode(typeIndex_);
  if (type == 0) {
    dialogs_.message("请先指定一个数据源类型以便向导能够准确分析其中的数据！", "错误",
                     MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  if (!isFileType(type)) {
    dialogs_.message(sourceTypeName(type) +
                         "的数据源路径是连接文本，例如：host=localhost port=5432 dbname=labels "
                         "user=label，无需选择文件。",
                     "数据源路径", MsgButtons::Ok, MsgIcon::Information);
    return;
  }
  auto chosen = dialogs_.openFile("打开", browseFilter(typeIndex_));
  if (chosen) path_ = *chosen;
}

void BindingController::onLoadSource() {
  const int32_t type = typeCode(typeIndex_);
  if (type == 0) {
    dialogs_.message("请选择一种数据源类型！", "错误", MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  // The checks run in order; each one shows one error and returns before loaded_ or the rows
  // change.
  if (isFileType(type) && (path_.empty() || !fileExists(path_))) {
    dialogs_.message("请选择一个有效的数据源文件！", "错误", MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  if (!isFileType(type) && path_.empty()) {
    dialogs_.message("请输入数据库的连接文本（host=... port=... dbname=... user=...）！", "错误",
                     MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  if (isSqlType(type) && table.empty()) {
    dialogs_.message("请在“表名”中输入表名或SELECT语句！", "错误", MsgButtons::Ok,
                     MsgIcon::Error);
    return;
  }
  // Password and table are kept only for the database types, so a file source never carries them.
  DataSource ds{path_, type, isSqlType(type) ? password : std::string(),
                isSqlType(type) ? table : std::string()};
  const DataSource& project = working_.dataSource;
  // The table names the source only for the database types; a file type ignores it.
  const bool same = ds.sourceType == project.sourceType && ds.sourceFile == project.sourceFile &&
                    (!isSqlType(type) || ds.sourceTable == project.sourceTable);
  // loaded_, the rows and the field list change before the open, so a failed open leaves the new
  // source recorded with no fields, and leaves every component listed as unbound when the source
  // differs.
  loaded_ = ds;
  fieldRows_.clear();
  selectedFieldRow_ = -1;
  source_.reset();
  listComponents(same);

  auto showFailure = [this](const Reason& why) {
    dialogs_.message(
        "数据源打开失败，请确保该数据源是有效的，并且未被其他程序使用或锁定！\r\n\r\n错误原因：" +
            why.message,
        "数据源连接错误", MsgButtons::Ok, MsgIcon::Error);
  };
  auto opened = openRecordSource(ds);
  // showFailure returns void, so each failure ends the method after its message.
  if (!opened) return showFailure(opened.reason());
  auto fields = (*opened)->fields();
  if (!fields) return showFailure(fields.reason());
  // source_ is set only after both the open and the field list succeed.
  source_ = std::move(*opened);
  for (const FieldInfo& f : *fields) fieldRows_.push_back({f.name, f.typeName, f.sample, f.column});
  // The bound components now show their fields by name.
  for (BindingComponentRow& row : componentRows_)
    if (row.status == kBound) row.field = fieldName(row.data);
}

void BindingController::listComponents(bool sameSource) {
  // Rebuilding the rows clears the component selection.
  componentRows_.clear();
  selectedComponentRow_ = -1;
  selectedComponent_ = 0;
  for (const LabelComponent& c : working_.components) {
    BindingComponentRow row;
    row.id = std::to_string(c.number);
    row.kindName = c.kindName;
    row.content = contentPreview(c);
    if (sameSource) {
      row.data = c.boundField;
      row.status = isBound(c) ? kBound : kUnbound;
      // fieldName falls back to the column number while no field rows are loaded.
      if (isBound(c)) row.field = fieldName(c.boundField);
    } else {
      // -1 stands for no field of the new source.
      row.data = -1;
      row.status = kUnbound;
    }
    componentRows_.push_back(std::move(row));
  }
}

std::string BindingController::fieldName(int32_t column) const {
  for (const BindingFieldRow& f : fieldRows_)
    if (f.column == column) return f.name;
  // The fallback text names the column by its number.
  return "第" + std::to_string(column) + "列";
}

void BindingController::onSelectComponent(int row) {
  if (row < 0 || row >= static_cast<int>(componentRows_.size())) return;
  selectedComponentRow_ = row;
  // Reads the component number back from the row's id text; selectedWorkingComponent looks
  // components up by this number.
  selectedComponent_ = parseInt(componentRows_[static_cast<size_t>(row)].id);
  selectedFieldRow_ = -1;
  const int32_t data = componentRows_[static_cast<size_t>(row)].data;
  for (size_t i = 0; i < fieldRows_.size(); ++i) {
    // Selects the field row that holds the row's bound column, or no row.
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
  // Only a selected row that is not listed as unbound gets the component menu.
  return selectedComponentRow_ >= 0 &&
         componentRows_[static_cast<size_t>(selectedComponentRow_)].status != kUnbound;
}

LabelComponent* BindingController::selectedWorkingComponent() {
  // 0 marks no selection, so a component numbered 0 cannot be selected.
  if (selectedComponent_ == 0 || selectedComponentRow_ < 0) return nullptr;
  for (LabelComponent& c : working_.components) {
    if (c.number == selectedComponent_) return &c;
  }
  return nullptr;
}

const LabelComponent* BindingController::selectedComponentData() const {
  return const_cast<BindingController*>(this)->selectedWorkingComponent();
}

std::string BindingController::barcodeWarning(const LabelComponent& component,
                                               const BindingFieldRow& field) {
  // Only barcodes are checked, and only while a source is open.
  if (component.kindCode() != ComponentKind::Barcode || !source_) return "";
  // Field columns count from 1, and the record's values count from 0.
  const size_t column = static_cast<size_t>(field.column - 1);
  for (int64_t n = 1; n <= kBarcodeCheckRecords; ++n) {
    const RecordRead read = source_->read(n);
    // Records are numbered from 1; a source with fewer records ends the check early without a
    // warning.
    if (read.status != RecordRead::Status::Found) break;
    const std::vector<std::string>& values = read.record.fields;
    // A record that lacks the column is checked as empty content.
    const std::string value = column < values.size() ? values[column] : std::string();
    const std::string problem = barcodeProblem(component.barcodeType, value);
    if (problem.empty()) continue;
    // Quotes the first failing record of at most five, cut to 40 characters, together with its
    // problem.
    return "注意：字段“" + field.name + "”的数据不能全部生成" +
           barcodeTypeName(component.barcodeType) + "条码，例如第" + std::to_string(n) +
           "条记录的“" + firstCharacters(value, 40) + "”：" + problem +
           "。\r\n这样的记录打印时条码区域为空白。";
  }
  return "";
}

void BindingController::onBind() {
  LabelComponent* component = selectedWorkingComponent();
  // Needs a selected component that still exists in the working copy, and a selected field.
  if (!component || selectedFieldRow_ < 0) return;
  const BindingFieldRow& field = fieldRows_[static_cast<size_t>(selectedFieldRow_)];
  BindingComponentRow& row = componentRows_[static_cast<size_t>(selectedComponentRow_)];

  // A type mismatch stops the bind before any question is asked.
  BindCheck check = canBind(*component, field.typeName);
  if (!check.ok) {
    dialogs_.message(
        "选定的部件不能与该数据类型的字段绑定！\r\n部件支持的数据类型：" + check.accepted,
        "类型不匹配", MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  std::string question = "绑定字段“" + field.name + "”的数据到以下部件：\r\n\r\n部件ID：" +
                         row.id + "\r\n部件类型：" + row.kindName;
  if (!row.content.empty()) question += "\r\n内容：" + row.content;
  const std::string warning = barcodeWarning(*component, field);
  // A barcode warning goes first and turns the question icon into a warning icon; the user may
  // still bind.
  if (!warning.empty()) question = warning + "\r\n\r\n" + question;
  if (dialogs_.message(question, "绑定字段", MsgButtons::OkCancel,
                       warning.empty() ? MsgIcon::Question : MsgIcon::Warning) != MsgResult::Ok) {
    return;
  }
  // The binding takes loaded_, the last loaded source, and not what is in the edit fields now.
  component->boundSource = loaded_.sourceFile;
  component->boundSourceType = loaded_.sourceType;
  component->boundTable = loaded_.sourceTable;
  component->boundField = field.column;
  component->boundOption = 0;
  dialogs_.message("绑定完成！", "完成", MsgButtons::Ok, MsgIcon::Information);
  // The row mirrors the component, so confirming and the menus see the new binding without
  // relisting.
  row.data = field.column;
  row.status = kBound;
  row.field = field.name;
}

void BindingController::onFieldActivated(int row) {
  // Activating a field selects it and then, if a component is selected, hands over to onBind.
  selectFieldRow(row);
  if (selectedFieldRow_ < 0) return;
  if (selectedComponentRow_ < 0) {
    dialogs_.message("请先在“标签部件”列表中选择要绑定此字段的部件！", "绑定字段",
                     MsgButtons::Ok, MsgIcon::Information);
    return;
  }
  onBind();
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
  row.field.clear();
  selectedFieldRow_ = -1;
}

bool BindingController::onConfirm() {
  // Whether anything is bound is read from the rows, not from the components.
  if (anyBound()) {
    DataSource& ds = working_.dataSource;
    ds.sourceType = loaded_.sourceType;
    ds.sourceFile = loaded_.sourceFile;
    // A file type has no password or table: the project keeps what it stored there.
    if (isSqlType(loaded_.sourceType)) {
      ds.sourcePassword = loaded_.sourcePassword;
      ds.sourceTable = loaded_.sourceTable;
    }
  } else if (dialogs_.message(
                 "您没有绑定任何一个标签部件到数据源，数据源的数据不会对本标签项目生效！",
                 "无有效操作", MsgButtons::OkCancel, MsgIcon::Warning) != MsgResult::Ok) {
    // Cancelling the warning keeps the dialog open: the method returns false and closed_ stays
    // unchanged.
    return false;
  }
  resultCopy_ = working_;
  // The result always has batch 1, whatever the working copy held.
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
  // Counts the rows listed as bound, and listComponents resets these when the source changes.
  return std::any_of(componentRows_.begin(), componentRows_.end(),
                     [](const BindingComponentRow& r) { return r.status == kBound; });
}

}  // namespace lp
