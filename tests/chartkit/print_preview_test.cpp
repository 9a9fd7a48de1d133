#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdint>

#include "chartkit/chart_settings_store.h"
#include "chartkit/print_preview.h"

namespace {

struct PageTest : ::testing::Test {
  void SetUp() override {
    page.resize(600, 800);
    page.AddItem(0, 0, 10, 5, 10, 60);
    page.AddItem(2, kItemTable, 1, 85, 1, 1);
    page.AddItem(3, kItemPicture, 60, 10, 10, 60);
    page.KeepRealDimensions = [this] { return keepReal; };
  }
  QRect Rect(int id) { return TTeePreviewPanel::ItemRect(*page.FindItem(id), page.PageRect()); }
  TTeePreviewPanel page;
  bool keepReal = false;
};

TEST_F(PageTest, LayoutRoundTripAndANeverSavedSheetKeepsItsPlaces) {
  MemorySettingsStore store;
  page.LoadPageItems(store, "tabledata");
  EXPECT_EQ(page.FindItem(0)->Margins[1], 5);
  page.FindItem(0)->Margins[0] = 20;
  page.FindItem(3)->ItemStretch = false;
  page.SavePageItems(store, "tabledata");
  EXPECT_EQ(store.ReadString("tabledata0", "left", ""), "20");
  EXPECT_EQ(store.ReadString("tabledata3", "stre", ""), "0");
  TTeePreviewPanel other;
  other.AddItem(0, 0, 10, 5, 10, 60);
  other.AddItem(3, kItemPicture, 60, 10, 10, 60);
  other.LoadPageItems(store, "tabledata");
  EXPECT_EQ(other.FindItem(0)->Margins[0], 20);
  EXPECT_FALSE(other.FindItem(3)->ItemStretch);
  // Another sheet keeps its own layout.
  other.LoadPageItems(store, "sectdata");
  EXPECT_EQ(other.FindItem(0)->Margins[0], 20);
  // A picture file that is gone leaves the item without a picture.
  store.values[{"tabledata3", "filename"}] = "/nonexistent/logo.png";
  other.LoadPageItems(store, "tabledata");
  EXPECT_TRUE(other.FindItem(3)->ItemPicture.isNull());
}

TEST_F(PageTest, DraggingEdgesAndWholeItems) {
  page.show();
  const QRect r = Rect(0);
  page.PagePress(r.center(), Qt::LeftButton, {});
  ASSERT_EQ(page.Items[0]->ItemId, 0);  // the item found comes to the front
  page.PageMove(r.center() + QPoint(30, 0), {});
  page.PageRelease();
  EXPECT_NEAR(Rect(0).left() - r.left(), 30, 3);
  EXPECT_NEAR(Rect(0).width(), r.width(), 3);
  // The right edge with Ctrl: the height follows in proportion.
  const QRect r2 = Rect(0);
  const QPoint edge(r2.right(), r2.center().y());
  page.PagePress(edge, Qt::LeftButton, {});
  page.PageMove(edge - QPoint(r2.width() / 2, 0), Qt::ControlModifier);
  page.PageRelease();
  const QRect r3 = Rect(0);
  EXPECT_NEAR(r3.width(), r2.width() / 2, 3);
  EXPECT_NEAR(r3.height(), r2.height() / 2.0, 4);
  EXPECT_EQ(page.HintAt(Rect(3).center()), "Upload your logo here(right click)");
  EXPECT_EQ(page.HintAt(Rect(2).center()), "Use right click for  table editing");
  EXPECT_EQ(page.HintAt(QPoint(1, 1)), "");
}

TEST_F(PageTest, ASmallLogoPlacedWithNoMakesTheFrameItsSize) {
  QTemporaryDir dir;
  QImage logo(30, 20, QImage::Format_RGB32);
  logo.fill(Qt::red);
  const QString file = dir.filePath("logo.png");
  ASSERT_TRUE(logo.save(file, "PNG"));
  page.CurrentPictureItem = 3;
  page.ChoosePicture(0, file);
  // Exactly the logo's size, as far as whole-percent margins of a 580 x 780 page tell.
  EXPECT_NEAR(Rect(3).width(), 30, 6);
  EXPECT_NEAR(Rect(3).height(), 20, 8);
  EXPECT_TRUE(page.FindItem(3)->ItemStretch);
  EXPECT_EQ(page.FindItem(3)->ItemPictureFile, file);
  // A compass rose keeps its own size and is not stretched.
  page.ChoosePicture(5);
  EXPECT_FALSE(page.FindItem(3)->ItemStretch);
  EXPECT_NEAR(Rect(3).width(), CompassRose(5).width(), 6);
  EXPECT_NEAR(Rect(3).height(), CompassRose(5).height(), 8);
  // "MAP" does nothing without a map source.
  const QImage before = page.FindItem(3)->ItemPicture;
  page.ChoosePicture(9);
  EXPECT_EQ(page.FindItem(3)->ItemPicture, before);
}

TEST_F(PageTest, SavedPagesAreBitmapsOf300DpiOrPng) {
  QTemporaryDir dir;
  page.FindItem(0)->Draw = [](QPainter& p, const QRect& r) { p.fillRect(r, Qt::blue); };
  const QString bmp = dir.filePath("page.bmp"), png = dir.filePath("page.png");
  ASSERT_TRUE(page.SavePage(bmp, false));
  ASSERT_TRUE(page.SavePage(png, true));
  QFile f(bmp);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.read(54);
  const auto ppm = static_cast<std::uint8_t>(b[38]) | static_cast<std::uint8_t>(b[39]) << 8;
  EXPECT_EQ(ppm, 11811);  // 300 dots per inch
  QFile g(png);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  EXPECT_EQ(g.read(4), QByteArray("\x89PNG"));
  QImage img;
  ASSERT_TRUE(img.load(png));
  EXPECT_EQ(img.pixelColor(Rect(0).center() - page.PageRect().topLeft()), QColor(Qt::blue));
}

}  // namespace
