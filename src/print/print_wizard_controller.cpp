#include "print/print_wizard_controller.h"

#include "common/text_utils.h"

namespace lp {

namespace {

constexpr const char* kTabTexts[PrintWizardController::kPageCount] = {
    "打印范围", "打印份数", "打印方式", "热敏标签打印", "普通A4打印", "热敏打印偏移修正", "其他",
};

constexpr int kThermalPage = 3;
constexpr int kPaperPage = 4;
constexpr int kOffsetPage = 5;
constexpr int kLastPage = 6;

}  // namespace

const char* PrintWizardController::tabText(int page) {
  return page >= 0 && page < kPageCount ? kTabTexts[page] : "";
}

PrintWizardController::PrintWizardController(PrintJobOptions& options, LabelProject& project,
                                             PrinterDirectory& printers, Dialogs& dialogs)
    : options_(options), dialogs_(dialogs) {
  options_.outcome = PrintOutcome::Cancelled;
  options_.rangeFrom = 1;
  options_.rangeTo = -1;
  fields.printers = printers.listPrinters();
  options_.previousDefaultPrinter = printers.getDefaultPrinter();
  for (size_t i = 0; i < fields.printers.size(); ++i) {
    if (fields.printers[i] == options_.previousDefaultPrinter) {
      fields.printerIndex = static_cast<int>(i);
      break;
    }
  }
  options_.printerName.clear();
  selectedRangeEnabled_ = isBatchProject(project);
}

void PrintWizardController::arrive(int page) {
  page_ = page;
  if (page_ == kLastPage) {
    finish_ = true;
    next_ = false;
    back_ = true;
  }
}

void PrintWizardController::next() {
  if (closed_) return;
  switch (page_) {
    case 2:
      back_ = true;
      arrive(fields.printMode == PrintMode::Thermal ? kThermalPage : kPaperPage);
      break;
    case kThermalPage:
      arrive(kOffsetPage);
      break;
    case kPaperPage:
      arrive(kLastPage);
      break;
    case kLastPage:
      break;
    default:
      back_ = true;
      arrive(page_ + 1);
      break;
  }
}

void PrintWizardController::back() {
  if (closed_ || page_ == 0) return;
  switch (page_) {
    case kLastPage:
      page_ = fields.printMode == PrintMode::Thermal ? kOffsetPage : kPaperPage;
      break;
    case kOffsetPage:
      page_ = kThermalPage;
      break;
    case kThermalPage:
    case kPaperPage:
      page_ = 2;
      break;
    default:
      page_ -= 1;
      break;
  }
  finish_ = false;
  next_ = true;
  if (page_ == 0) back_ = false;
}

void PrintWizardController::finish() {
  if (closed_) return;
  options_.rangeMode = fields.rangeMode;
  options_.copies = parseInt(fields.copies);
  options_.printMode = fields.printMode;
  options_.labelsPerRow = parseInt(fields.labelsPerRow);
  options_.orientation = fields.orientation;
  options_.leftMargin = tenthsFromMillimetreText(fields.leftMargin);
  options_.topMargin = tenthsFromMillimetreText(fields.topMargin);
  options_.labelGap = tenthsFromMillimetreText(fields.labelGap);
  options_.paperType = fields.paperType;
  options_.leftOffset = tenthsFromMillimetreText(fields.leftOffset);
  options_.rightOffset = tenthsFromMillimetreText(fields.rightOffset);
  options_.topOffset = tenthsFromMillimetreText(fields.topOffset);
  options_.bottomOffset = tenthsFromMillimetreText(fields.bottomOffset);
  const bool selected =
      fields.printerIndex >= 0 && fields.printerIndex < static_cast<int>(fields.printers.size());
  options_.printerName = selected ? fields.printers[fields.printerIndex] : std::string();
  options_.outcome = PrintOutcome::Finished;
  closed_ = true;
}

bool PrintWizardController::requestExit() {
  if (closed_) return true;
  const MsgResult answer =
      dialogs_.message("打印尚未完成，如果您现在退出，则打印将会取消，是否退出本向导？", "退出",
                       MsgButtons::OkCancel, MsgIcon::Question);
  if (answer != MsgResult::Ok) return false;
  options_.outcome = PrintOutcome::Cancelled;
  closed_ = true;
  return true;
}

std::pair<int, int> PrintWizardController::normaliseRange(int from, int to) {
  if (from <= 0) from = 1;
  if (to <= 0) to = -1;
  if (to != -1 && to < from) to = from;
  return {from, to};
}

void PrintWizardController::acceptRange(const std::string& fromText, const std::string& toText) {
  const auto [from, to] = normaliseRange(parseInt(fromText), parseInt(toText));
  options_.rangeFrom = from;
  options_.rangeTo = to;
}

}  // namespace lp
