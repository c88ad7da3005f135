// The system's printers: list them, read and set the default printer. Names are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace lp {

class PrinterDirectory {
 public:
  virtual ~PrinterDirectory() = default;
  virtual std::vector<std::string> listPrinters() = 0;
  // Empty when there is no default printer.
  virtual std::string getDefaultPrinter() = 0;
  // False when the printer is unknown or the choice cannot be stored.
  virtual bool setDefaultPrinter(const std::string& name) = 0;
};

// The printers of the CUPS server that libcups reaches (CUPS_SERVER or the local server); the
// default is kept in the user's lpoptions, which the print system and Qt follow.
class CupsPrinterDirectory : public PrinterDirectory {
 public:
  std::vector<std::string> listPrinters() override;
  std::string getDefaultPrinter() override;
  bool setDefaultPrinter(const std::string& name) override;
};

}  // namespace lp
