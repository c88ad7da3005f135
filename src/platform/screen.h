// The screen's logical resolution, which turns font sizes in points into pixel heights.
#pragma once

namespace lp {

// Vertical logical pixels per inch of the primary screen; 96 without a screen (or without a
// QGuiApplication).
int logicalDpi();

}  // namespace lp
