/*
 * Answers the printer directory from the CUPS destination list. Each call fetches a fresh list
 * through a scoped owner, walks it and frees it on return, so nothing is kept between calls.
 * Setting the default changes the flag in that list and writes the whole list back.
 */
#include "platform/printer_directory.h"

#include <cups/cups.h>

namespace lp {

namespace {

// Owns the destination list of one cupsGetDests2 call.
class DestList {
 public:
  DestList() : count_(cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_)) {}
  ~DestList() { cupsFreeDests(count_, dests_); }
  DestList(const DestList&) = delete;
  DestList& operator=(const DestList&) = delete;

  int count() const { return count_; }
  cups_dest_t* dests() const { return dests_; }
  cups_dest_t* begin() const { return dests_; }
  cups_dest_t* end() const { return dests_ + count_; }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

}  // namespace

std::vector<std::string> CupsPrinterDirectory::listPrinters() {
  DestList list;
  std::vector<std::string> names;
  // Range-for works on the list because begin and end are plain pointers into the array that
  // cupsGetDests2 filled.
  for (const cups_dest_t& d : list) {
    // Instances ("queue/instance") are option sets of a queue, not printers of their own.
    if (d.instance == nullptr) names.emplace_back(d.name);
  }
  return names;
}

std::string CupsPrinterDirectory::getDefaultPrinter() {
  DestList list;
  for (const cups_dest_t& d : list) {
    if (d.is_default && d.instance == nullptr) return d.name;
  }
  return {};
}

bool CupsPrinterDirectory::setDefaultPrinter(const std::string& name) {
  if (name.empty()) return false;
  DestList list;
  // A null instance matches only the queue itself, not its instances; an unknown name gives null.
  cups_dest_t* chosen = cupsGetDest(name.c_str(), nullptr, list.count(), list.dests());
  if (chosen == nullptr) return false;
  // All flags are cleared first so that only the chosen queue is marked default in what is written
  // back.
  for (cups_dest_t& d : list) d.is_default = 0;
  chosen->is_default = 1;
  // cupsSetDests2 returns 0 on success.
  return cupsSetDests2(CUPS_HTTP_DEFAULT, list.count(), list.dests()) == 0;
}

}  // namespace lp
