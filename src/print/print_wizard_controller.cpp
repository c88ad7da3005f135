/*
 * Drives the seven wizard pages without widgets. next and back move page_ along two branches
 * chosen by the print mode, and arrive sets the button flags for the last page. finish checks the
 * edit texts through invalidField, whose strict parsers refuse text the converters used by finish
 * would still accept, and only then copies the texts into the caller's PrintJobOptions. The
 * options and dialogs are held by reference, so they must outlive the controller. Once finish or a
 * confirmed exit sets closed_, next, back and finish do nothing and requestExit returns true.
 */
#include "print/print_wizard_controller.h"

#include <charconv>

#include "common/text_utils.h"

namespace lp {

namespace {

constexpr const char* kTabTexts[PrintWizardController::kPageCount] = {
    "打印范围", "打印份数", "打印方式", "热敏标签打印", "普通A4打印", "热敏打印偏移修正", "其他",
};

// Page 2 picks the mode: Thermal then goes through 3 and 5, PlainPaper through 4, and both end at
// 6.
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
  // Values a previous run may have left are reset, so closing without Finish reports Cancelled and
  // the range dialog starts at 1..-1.
  options_.outcome = PrintOutcome::Cancelled;
  options_.rangeFrom = 1;
  options_.rangeTo = -1;
  fields.printers = printers.listPrinters();
  options_.previousDefaultPrinter = printers.getDefaultPrinter();
  // The first entry equal to the system default is selected; with no match printerIndex stays -1.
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
    // From the mode page the branch skips the other mode's page, e.g. PlainPaper goes 2, 4, 6.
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
      // Back retraces the branch of the current mode, so page 6 returns to 5 for Thermal or to 4
      // for PlainPaper.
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
  // Any step back leaves the last page, so Finish goes off and Next comes back on.
  finish_ = false;
  next_ = true;
  if (page_ == 0) back_ = false;
}

namespace {

// The whole number of the text, nothing else in it; nullopt otherwise.
std::optional<int> strictWhole(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no leading spaces and no plus sign, and ptr != end refuses trailing text, so
  // "12 " and "+3" both fail while "-3" parses.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A number of millimetres (the text is a number and nothing else); nullopt otherwise.
std::optional<int> strictMillimetres(const std::string& text) {
  float value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  // The strict float parse only gates the text; the value comes from tenthsFromMillimetreText, the
  // converter finish uses, so the value checked here is the value finish stores.
  return tenthsFromMillimetreText(text);
}

}  // namespace

bool PrintWizardController::finishEnabled() const { return finish_ && !fields.printers.empty(); }

std::optional<std::string> PrintWizardController::invalidField() const {
  const auto copies = strictWhole(fields.copies);
  if (!copies || *copies < 1 || *copies > kMaxCopies)
    return "打印份数必须是 1 到 " + std::to_string(kMaxCopies) + " 之间的整数！";
  if (fields.printMode == PrintMode::Thermal) {
    const auto perRow = strictWhole(fields.labelsPerRow);
    if (!perRow || *perRow < 1 || *perRow > kMaxLabelsPerRow)
      return "每行标签数必须是 1 到 " + std::to_string(kMaxLabelsPerRow) + " 之间的整数！";
  }
  // Margins and the gap are at least 0; offsets may move labels either way.
  const struct {
    const std::string& text;
    const char* name;
    bool signedLength;
  } lengths[] = {{fields.leftMargin, "左边距", false}, {fields.topMargin, "上边距", false},
                 {fields.labelGap, "标签间距", false}, {fields.leftOffset, "左偏移", true},
                 {fields.rightOffset, "右偏移", true}, {fields.topOffset, "上偏移", true},
                 {fields.bottomOffset, "下偏移", true}};
  for (const auto& l : lengths) {
    const auto tenths = strictMillimetres(l.text);
    // Example: "-12.5" is -125 tenths, inside -5000..5000 as an offset but refused as a margin,
    // whose low bound is 0.
    const int low = l.signedLength ? -kMaxLengthTenths : 0;
    if (!tenths || *tenths < low || *tenths > kMaxLengthTenths)
      return std::string(l.name) + "必须是 " + std::to_string(low / 10) + " 到 " +
             std::to_string(kMaxLengthTenths / 10) + " 之间的毫米数！";
  }
  return std::nullopt;
}

void PrintWizardController::finish() {
  if (closed_) return;
  if (fields.printers.empty()) {
    dialogs_.message(kNoPrinterText, "打印", MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  // A field that is not a number, or out of what a printer can take, keeps the wizard open.
  if (const auto why = invalidField()) {
    dialogs_.message(*why, "输入错误", MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  options_.rangeMode = fields.rangeMode;
  // invalidField has already accepted this text as a whole number in range.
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
  // A printerIndex outside the list leaves the name empty.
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
  // Examples: (0, 0) gives (1, -1); (5, 3) gives (5, 5); (2, -7) gives (2, -1).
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
