// Shared main() of every test executable: a QApplication on the offscreen platform exists for
// the whole run, so fonts, painting and widgets work in any test.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "platform/runtime_dir.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  lp::ensureRuntimeDir();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
