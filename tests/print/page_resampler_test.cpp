// The page resampler's shortcut for uniform areas must not change a single pixel against the
// render subsystem's bicubic resampler, at the resolutions printers use.
#include <gtest/gtest.h>

#include <QPainter>

#include "print/page_resampler.h"
#include "render/bicubic.h"

namespace lp {
namespace {

TEST(PageResampler, SamePixelsAsTheBicubicResampler) {
  // A small page: white paper, framed labels, solid and hatched areas, colour, a one-pixel line.
  QImage page(523, 311, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    for (int i = 0; i < 6; ++i) {
      const QRect label((i % 3) * 170 + 1, (i / 3) * 150 + 1, 170, 150);
      p.setPen(Qt::black);
      p.drawRect(label.adjusted(0, 0, -1, -1));
      p.fillRect(label.x() + 20, label.y() + 20, 60, 60, QColor(20 * i, 120, 255 - 30 * i));
      p.fillRect(label.x() + 90, label.y() + 20, 60, 60, QBrush(Qt::black, Qt::DiagCrossPattern));
      p.drawLine(label.x() + 10, label.y() + 120, label.x() + 160, label.y() + 121);
    }
  }
  for (int dpi : {96, 203, 254, 300, 600}) {
    const int w = page.width() * dpi / 254;
    const int h = page.height() * dpi / 254;
    const QImage fast = resamplePage(page, w, h);
    const QImage plain = resampleBicubic(page, w, h);
    ASSERT_EQ(fast.size(), QSize(w, h)) << dpi;
    EXPECT_TRUE(fast == plain.convertToFormat(QImage::Format_RGB32)) << dpi << " dpi";
  }
  EXPECT_TRUE(resamplePage(QImage(), 10, 10).isNull());
  EXPECT_TRUE(resamplePage(page, 0, 10).isNull());
}

}  // namespace
}  // namespace lp
