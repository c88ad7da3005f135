// The behaviour of the binding window "设置标签数据源" without widgets: the data-source type,
// path, password and table, the field list and the component list, binding and unbinding
// fields, and confirmation. It works on a deep copy of the project and starts where the project
// is: its source in the boxes, its fields listed and its bound components marked with their
// field. On "确定" the result copy (batch = 1) is what the main window takes over. Every
// message and question goes through Dialogs. Texts are UTF-8 throughout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datasource/record_source.h"
#include "platform/dialogs.h"
#include "project/label_project.h"

namespace lp {

struct BindingFieldRow {
  std::string name;      // "字段名称："
  std::string typeName;  // "数据类型："
  std::string sample;    // "示例数据："
  int32_t column = 0;    // row data
};

struct BindingComponentRow {
  std::string id;        // "部件ID": the component's number in decimal
  std::string kindName;  // "部件类型："
  std::string content;   // "内容": the first characters of what the component shows
  std::string status;    // "已绑定" or "未绑定"
  std::string field;     // the bound field's name ("第 n 列" while the fields are unknown)
  int32_t data = 0;      // row data: bound column, -1 (other source) or 0 (unbound)
};

class BindingController {
 public:
  enum class Result { Cancel, Ok };

  // Entries of the type selector, in order: "无" (type code 0), then every type the program
  // reads under its sourceTypeName (TXT, CSV, SQLite, PostgreSQL, MySQL).
  static const std::vector<std::string>& typeEntries();
  // Type code of a selector entry; 0 for "无" or no selection.
  static int32_t typeCode(int index);
  // Selector entry of a type code; 0 ("无") for a code the program does not read.
  static int typeIndexOf(int32_t code);
  // The file dialog filter of a selector entry, in Qt's form; "" for the server types.
  static std::string browseFilter(int index);
  // True for the entries whose path box holds a connection text instead of a file.
  static bool isServerType(int index);

  struct BindCheck {
    bool ok = false;
    std::string accepted;  // the accepted field types as shown on refusal
  };
  // Whether a component of this kind takes a field of this type (UTF-8 type name).
  static BindCheck canBind(const LabelComponent& component, const std::string& fieldType);
  // True when the component names a data source ("" and "NULL" mean none).
  static bool isBound(const LabelComponent& component);
  // Why `value` (UTF-8) would not make a barcode of this type (0 EAN-13, 1 Code 39,
  // 2 Code 128); "" when it would.
  static std::string barcodeProblem(int32_t barcodeType, const std::string& value);
  // The first characters of what a component shows (UTF-8), for the component list.
  static std::string contentPreview(const LabelComponent& component);

  BindingController(LabelProject workingCopy, Dialogs& dialogs);

  // Lists the components and, when the project has a source the program reads, loads it as
  // "载入数据源" would (its errors shown through Dialogs).
  void start();

  // The boxes of the window.
  int typeIndex() const { return typeIndex_; }
  void setTypeIndex(int index) { typeIndex_ = index; }
  const std::string& path() const { return path_; }
  void setPath(std::string path) { path_ = std::move(path); }
  std::string password;
  std::string table;

  const std::vector<BindingFieldRow>& fieldRows() const { return fieldRows_; }
  const std::vector<BindingComponentRow>& componentRows() const { return componentRows_; }
  int selectedFieldRow() const { return selectedFieldRow_; }  // -1: none
  int selectedComponentRow() const { return selectedComponentRow_; }
  int64_t selectedComponent() const { return selectedComponent_; }  // number; 0: none
  // The selected component of the working copy; null when none.
  const LabelComponent* selectedComponentData() const;
  // A click on a field row (-1 clears the selection).
  void selectFieldRow(int row);

  // Handlers of the window.
  void onBrowse();
  void onLoadSource();
  void onSelectComponent(int row);
  bool onFieldListMenu() const;      // show "绑定此字段"?
  bool onComponentListMenu() const;  // show "取消当前绑定"?
  void onBind();
  // A double-click on a field row: selects it and binds it to the selected component.
  void onFieldActivated(int row);
  void onUnbind();
  bool onConfirm();  // true when the window closes
  void onCancel();

  bool anyBound() const;

  Result result() const { return result_; }
  bool closed() const { return closed_; }
  const LabelProject& workingCopy() const { return working_; }
  const LabelProject& resultCopy() const { return resultCopy_; }

 private:
  LabelComponent* selectedWorkingComponent();
  // Rebuilds the component rows against the loaded source.
  void listComponents(bool sameSource);
  std::string fieldName(int32_t column) const;
  // The first records' values of `column` that would not make a barcode: "" when all would,
  // else the warning naming the first such value.
  std::string barcodeWarning(const LabelComponent& component, const BindingFieldRow& field);

  LabelProject working_;
  LabelProject resultCopy_;
  Dialogs& dialogs_;
  std::unique_ptr<RecordSource> source_;
  int typeIndex_ = 0;
  std::string path_;
  // The source the lists were loaded from: bindings and confirmation name this source, even
  // when the boxes were edited after loading.
  DataSource loaded_;
  std::vector<BindingFieldRow> fieldRows_;
  std::vector<BindingComponentRow> componentRows_;
  int selectedFieldRow_ = -1;
  int selectedComponentRow_ = -1;
  int64_t selectedComponent_ = 0;
  Result result_ = Result::Cancel;
  bool closed_ = false;
};

}  // namespace lp
