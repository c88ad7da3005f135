-- Rows of the symbol catalogue "标志库". The build turns this into ICOFont/ICOdat.dat, an
-- SQLCipher database keyed with the project password. "所属字体" names the symbol font
-- (VemloICOFONT1.dat: Standard Symbols PS, VemloICOFONT2.dat: D050000L dingbats).
PRAGMA key = 'h84r2ub6ycm55#$)!%#';
CREATE TABLE "标志库" (
  "标志类别" INTEGER,
  "标志代码" INTEGER,
  "所属字体" TEXT,
  "内容值" TEXT,
  "含义" TEXT
);
INSERT INTO "标志库" VALUES
  (1, 1, 'Standard Symbols PS', 'W', '欧姆'),
  (1, 2, 'Standard Symbols PS', 'm', '微'),
  (1, 3, 'Standard Symbols PS', 'p', '圆周率'),
  (1, 4, 'Standard Symbols PS', 'S', '求和'),
  (1, 5, 'Standard Symbols PS', '@', '约等于'),
  (2, 1, 'D050000L', 'n', '实心方块'),
  (2, 2, 'D050000L', 'l', '实心圆'),
  (2, 3, 'D050000L', 's', '实心三角'),
  (2, 4, 'D050000L', '4', '对勾'),
  (2, 5, 'D050000L', '8', '叉号'),
  (2, 6, 'D050000L', '(', '电话'),
  (2, 7, 'D050000L', 'H', '五角星');
