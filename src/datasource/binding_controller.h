// The behaviour of the binding window "设置标签数据源" without widgets: the data-source type and
// path, the field list and the component list, binding and unbinding fields, and confirmation.
// It works on a deep copy of the project; on "确定" the result copy (batch = 1) is what the main
// window takes over. Every message and question goes through Dialogs. Texts in rows and boxes
// are UTF-8 (what the widgets show); the project keeps GBK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datasource/txt_data_source.h"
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
  std::string status;    // "数据：": "已绑定" or "未绑定"
  int32_t data = 0;      // row data: bound column, -1 (other source) or 0 (unbound)
};

class BindingController {
 public:
  enum class Result { Cancel, Ok };

  // Entries of the type selector, in order: "无" (type code 0) and "TXT文本数据源" (7).
  static const std::vector<std::string>& typeEntries();
  // Type code of a selector entry; 0 for "无" or no selection.
  static int32_t typeCode(int index);
  // The file dialog filter of a selector entry, in Qt's form.
  static std::string browseFilter(int index);

  struct BindCheck {
    bool ok = false;
    std::string accepted;  // the accepted field types as shown on refusal
  };
  // Whether a component of this kind takes a field of this type (UTF-8 type name).
  static BindCheck canBind(const LabelComponent& component, const std::string& fieldType);
  // True when the component names a data source ("" and "NULL" mean none).
  static bool isBound(const LabelComponent& component);

  BindingController(LabelProject workingCopy, Dialogs& dialogs);

  // The boxes of the window; the password and table boxes are kept but never read.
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
  // A click on a field row (-1 clears the selection).
  void selectFieldRow(int row);

  // Handlers of the window.
  void onBrowse();
  void onLoadSource();
  void onSelectComponent(int row);
  bool onFieldListMenu() const;      // show "绑定此字段"?
  bool onComponentListMenu() const;  // show "取消当前绑定"?
  void onBind();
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

  LabelProject working_;
  LabelProject resultCopy_;
  Dialogs& dialogs_;
  TxtDataSource source_;
  int typeIndex_ = 0;
  std::string path_;
  // The source the lists were loaded from: bindings and confirmation name this source, even
  // when the boxes were edited after loading.
  int32_t loadedType_ = 0;
  std::string loadedPath_;  // GBK
  std::vector<BindingFieldRow> fieldRows_;
  std::vector<BindingComponentRow> componentRows_;
  int selectedFieldRow_ = -1;
  int selectedComponentRow_ = -1;
  int64_t selectedComponent_ = 0;
  Result result_ = Result::Cancel;
  bool closed_ = false;
};

}  // namespace lp
