// The behaviour of the print wizard "打印标签项目" and of its range dialog "选择打印范围", without
// widgets: the values of the controls, page navigation, button enablement, Finish, Exit. The
// widget classes mirror `fields` and forward the buttons here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/printer_directory.h"
#include "print/print_options.h"

namespace lp {

// What the wizard's controls hold; edit boxes keep their text until Finish converts it.
struct PrintWizardFields {
  RangeMode rangeMode = RangeMode::AllLabels;
  std::string copies = "1";
  PrintMode printMode = PrintMode::Thermal;
  std::string labelsPerRow = "1";
  int orientation = 0;  // list index: 0 "纵向", 1 "横向"
  std::string leftMargin = "2.0";
  std::string topMargin = "0";
  std::string labelGap = "2.0";
  int paperType = static_cast<int>(PaperType::A4);
  std::string leftOffset = "0";
  std::string rightOffset = "0";
  std::string topOffset = "0";
  std::string bottomOffset = "0";
  std::vector<std::string> printers;  // page 6 list
  int printerIndex = -1;              // selected printer, -1 none
};

// What a printer can take: the wizard refuses values beyond these.
inline constexpr int kMaxCopies = 100000;
inline constexpr int kMaxLabelsPerRow = 100;
inline constexpr int kMaxLengthTenths = 5000;  // margins, gap, offsets: 500 mm
// Shown on the printer page and at Finish when there is no printer at all.
inline constexpr const char* kNoPrinterText =
    "没有可用的打印机：请先安装打印机，并确认打印服务（CUPS）正在运行。";

class PrintWizardController {
 public:
  static constexpr int kPageCount = 7;

  // Opens the wizard over `options`: outcome Cancelled, range 1..-1, empty printer name, the
  // printer list with the system default selected, SelectedRange enabled for batch projects.
  PrintWizardController(PrintJobOptions& options, LabelProject& project, PrinterDirectory& printers,
                        Dialogs& dialogs);

  PrintWizardFields fields;

  int page() const { return page_; }
  bool backEnabled() const { return back_; }
  bool nextEnabled() const { return next_; }
  // On the last page, and only when there is a printer to print on.
  bool finishEnabled() const;
  // SelectedRange radio button and "设置范围..." button.
  bool selectedRangeEnabled() const { return selectedRangeEnabled_; }
  // True once Finish or a confirmed Exit has closed the wizard.
  bool closed() const { return closed_; }

  void next();
  void back();
  // Reads every control into the options, outcome Finished, closes. A copies, labels-per-row,
  // margin, gap or offset field that is not a number in range is shown in a message instead,
  // and the wizard stays open.
  void finish();
  // The message for the first field Finish would refuse; nullopt when every field is usable.
  std::optional<std::string> invalidField() const;
  // Exit button and close box: asks; true (and closed, outcome Cancelled) when the user agrees.
  bool requestExit();

  // The record range the range dialog starts from.
  int rangeFrom() const { return options_.rangeFrom; }
  int rangeTo() const { return options_.rangeTo; }
  // The range dialog's OK: both texts as integers, normalised, stored in the options.
  void acceptRange(const std::string& fromText, const std::string& toText);

  // The range dialog's rule: from <= 0 gives 1; to <= 0 gives -1; a to below from gives from.
  static std::pair<int, int> normaliseRange(int from, int to);

  static const char* tabText(int page);

 private:
  void arrive(int page);

  PrintJobOptions& options_;
  Dialogs& dialogs_;
  int page_ = 0;
  bool back_ = false;
  bool next_ = true;
  bool finish_ = false;
  bool selectedRangeEnabled_ = false;
  bool closed_ = false;
};

}  // namespace lp
