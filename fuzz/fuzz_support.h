// Shared set-up of the fuzzers: an offscreen QGuiApplication (fonts and painting) and a private
// scratch folder for the files a target needs.
#pragma once

#include <string>

namespace lp::fuzz {

// Creates the application once; call from LLVMFuzzerInitialize.
void initialise(int* argc, char*** argv);
// A folder of this process, created once.
const std::string& scratchDir();

}  // namespace lp::fuzz
