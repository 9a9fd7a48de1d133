/*
 * Checks the printed station and section sheets, the location map and the picture of a grid. A
 * sheet test puts a lambda in the global PrintSheetHook and then shows the sheet; the lambda
 * receives the preview page, checks its items and prints it to a PDF in a temporary folder, which
 * is examined once the sheet call has returned. Saved layouts travel through ProgramChartStore, so
 * they are written before the sheet is shown. The map and grid tests need no hook and compare
 * single pixels.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "../charts/view_fixture.h"
#include "app/info_window.h"
#include "app/print_sheets.h"
#include "chartkit/print_preview.h"
#include "charts/data_table.h"
#include "charts/ini_chart_store.h"
#include "charts/model_chart.h"
#include "core/number_text.h"
#include "sections/ui/model_section.h"

namespace {

bool PrintPdf(TTeePreviewPanel& page, const QString& file) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  return page.Print(printer);
}

bool IsPdf(const QString& file) {
  QFile f(file);
  // The five-byte signature shows the type; the size limit also rejects a file that is little more
  // than a header.
  return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-" && f.size() > 1000;
}

TEST(PrintSheets, StationSheetUsesTheSavedLayoutPrintsAndRestoresTheInformationCells) {
  ViewFixture fx;
  TModelChart chart(fx.P);
  chart.resize(600, 400);
  chart.SetProfileData();
  chart.SetStation(1);
  TDataTable table(fx.P);
  TInfoWindow info(nullptr);
  // Each row gets its own text, so the check at the end notices a row that is lost, swapped or
  // left with the sheet's values.
  for (int r = 0; r < 4; ++r) info.SetCell(1, r, QString("kept %1").arg(r));
  fx.P.CurrentStation = 1;
  ProgramChartStore().WriteString("tabledata0", "left", "30");
  QTemporaryDir dir;
  const QString pdf = dir.filePath("station.pdf");
  bool shown = false;
  PrintSheetHook = [&](TTeePreviewPanel& page) {
    shown = true;
    EXPECT_EQ(page.Orientation, QPageLayout::Portrait);
    // A failed ASSERT leaves just this lambda, not the test; the PDF is then not written and the
    // IsPdf check below fails as well.
    ASSERT_EQ(page.Items.size(), 5u);
    EXPECT_EQ(page.FindItem(0)->Margins[0], 30);  // from the saved layout
    EXPECT_EQ(page.FindItem(1)->Margins[1], 45);  // where the sheet puts it
    // Stations count from 0, so CurrentStation 1 is the one titled St2.
    EXPECT_EQ(info.Cell(1, 1), "Sounding: St2");
    EXPECT_EQ(info.Cell(1, 2), "Distance: 10");
    EXPECT_EQ(info.Cell(1, 3), "RMS error,%: 10");
    EXPECT_TRUE(PrintPdf(page, pdf));
    // The chart is drawn inside its item and nowhere left of it.
    QImage img(420, 594, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white expected below has to be painted by
    // RenderPage.
    QPainter p(&img);
    page.RenderPage(p, img.rect());
    p.end();
    const QRect r = TTeePreviewPanel::ItemRect(*page.FindItem(0), img.rect());
    // Margins are percentages of the page: 30 % of 420 pixels is 126.
    EXPECT_EQ(r.left(), 126);
    bool drawn = false;
    for (int x = r.left(); x <= r.right() && !drawn; ++x)
      for (int y = r.top(); y <= r.bottom() && !drawn; ++y) drawn = img.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(drawn);
    for (int y = r.top(); y < r.top() + 100; ++y) EXPECT_EQ(img.pixel(r.left() - 20, y), qRgb(255, 255, 255));
    // Margins[1] is the top margin. It is changed after printing, so it affects neither the PDF
    // nor the image, just the layout read back below.
    page.FindItem(2)->Margins[1] = 80;  // the user moved the information table
  };
  ShowStationSheet(fx.P, &chart, &table, &info, nullptr);
  // The lambda refers to locals of this test and must not stay installed after they are gone.
  PrintSheetHook = nullptr;
  // Without this, a hook that was never called would skip its checks unnoticed.
  ASSERT_TRUE(shown);
  EXPECT_TRUE(IsPdf(pdf));
  for (int r = 0; r < 4; ++r) EXPECT_EQ(info.Cell(1, r), QString("kept %1").arg(r));
  EXPECT_EQ(ProgramChartStore().ReadString("tabledata2", "top", ""), "80");
  // The moved table belongs to the station sheet; the section sheet's keys stay unwritten, so the
  // default comes back.
  EXPECT_EQ(ProgramChartStore().ReadString("sectdata2", "top", "none"), "none");
}

TEST(PrintSheets, SectionSheetIsLandscapeWithItsOwnLayout) {
  ViewFixture fx;
  TModelSection section;
  section.resize(800, 300);
  TInfoWindow info(nullptr);
  ProgramChartStore().WriteString("sectdata0", "top", "10");
  QTemporaryDir dir;
  const QString pdf = dir.filePath("section.pdf");
  PrintSheetHook = [&](TTeePreviewPanel& page) {
    EXPECT_EQ(page.Orientation, QPageLayout::Landscape);
    ASSERT_EQ(page.Items.size(), 4u);
    EXPECT_EQ(page.FindItem(0)->Margins[1], 10);
    EXPECT_EQ(page.FindItem(3)->Margins[0], 92);
    EXPECT_TRUE(PrintPdf(page, pdf));
  };
  ShowSectionSheet(fx.P, &section, &info, nullptr);
  PrintSheetHook = nullptr;
  EXPECT_TRUE(IsPdf(pdf));
}

// The text of a PDF as pdftotext reads it (empty when it cannot run).
std::string PdfText(const QString& pdf) {
  // The text goes beside the PDF, so the caller's temporary folder removes both.
  const QString txt = pdf + ".txt";
  const std::string command = "pdftotext -layout '" + pdf.toStdString() + "' '" + txt.toStdString() + "'";
  if (std::system(command.c_str()) != 0) return {};
  QFile f(txt);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The section prints as drawing commands: every label of its colour bar
// (the three-figure ones whole), the bar's quantity and unit and the axis
// titles are text in the PDF, not pixels of a picture.
TEST(PrintSheets, TheSectionSheetPrintsItsColourBarAndAxesAsText) {
  if (std::system("pdftotext -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  ViewFixture fx(3);
  TModelSection section;
  section.resize(800, 300);
  section.LineProject = &fx.P;
  section.SetProfileData(fx.P.Profile);
  ASSERT_TRUE(section.Ready);
  // The loop over the labels would pass without checking anything if there were no levels.
  ASSERT_GE(section.Levels.size(), 5u);
  TInfoWindow info(nullptr);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("section.pdf");
  PrintSheetHook = [&](TTeePreviewPanel& page) { EXPECT_TRUE(PrintPdf(page, pdf)); };
  ShowSectionSheet(fx.P, &section, &info, nullptr);
  PrintSheetHook = nullptr;
  const std::string text = PdfText(pdf);
  ASSERT_FALSE(text.empty());
  int wide = 0;
  for (int i = 0; i < static_cast<int>(section.Levels.size()); ++i) {
    const std::string label = LevelToStr(i, section.Levels, 1.0);
    // Counts characters, so "100" and "5.5" both count and "50" does not.
    wide += label.size() >= 3 ? 1 : 0;
    // Whole, with blanks or line ends on both sides.
    auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\f'; };
    bool whole = false;
    // A label may also occur inside a longer number, so the search goes on until one stands alone.
    // For "10" in "100 10", the match at 0 is followed by a digit and fails; the one at 4 passes.
    // The form feed counts as blank because pdftotext ends a page with it.
    for (std::string::size_type at = text.find(label); at != std::string::npos && !whole;
         at = text.find(label, at + 1))
      whole = (at == 0 || blank(text[at - 1])) && (at + label.size() == text.size() || blank(text[at + label.size()]));
    EXPECT_TRUE(whole) << label;
  }
  EXPECT_GE(wide, 3);
  EXPECT_NE(text.find("Ohm"), std::string::npos);
  EXPECT_NE(text.find("x, m"), std::string::npos);
  EXPECT_NE(text.find("z, m"), std::string::npos);
  EXPECT_NE(text.find("St2"), std::string::npos);
}

TEST(PrintSheets, LocationMapsMarkTheStations) {
  ViewFixture one(1);
  // A single station yields a null image instead of a map.
  EXPECT_TRUE(LocationMap(one.P, 100, 100, true, QImage()).isNull());
  ViewFixture fx(3);
  for (int i = 0; i < 3; ++i) {
    fx.P.Profile.Stations[i].X = 1000 + 100 * i;
    fx.P.Profile.Stations[i].Y = 2000;
  }
  fx.P.CurrentStation = 1;
  const QImage m = LocationMap(fx.P, 240, 240, true, QImage());
  ASSERT_FALSE(m.isNull());
  // Square side 1.2 x 200 = 240 m around the middle (1100, 2000): 1 pixel per metre.
  EXPECT_EQ(m.pixelColor(120, 120), QColor(Qt::red));
  // Station 0 lies 100 m west of the middle, so at 120 - 100 = 20; it is not the current station,
  // hence blue.
  EXPECT_EQ(m.pixelColor(20, 120), QColor(Qt::blue));
  // With the flag false the same station is drawn red, like the current one.
  const QImage s = LocationMap(fx.P, 240, 240, false, QImage());
  EXPECT_EQ(s.pixelColor(20, 120), QColor(Qt::red));
}

TEST(PrintSheets, GridPictureKeepsColumnProportions) {
  // The cells hold no items, so text cannot darken the pixels tested.
  QTableWidget grid(2, 3);
  grid.setColumnWidth(0, 100);
  grid.setColumnWidth(1, 200);
  grid.setColumnWidth(2, 100);
  const QImage img = RenderGridToBitmap(grid, QSize(402, 40), true, Qt::black);
  // Columns of 98, 199 and 98 pixels: the first grid line inside is at x 98.
  EXPECT_EQ(img.pixelColor(98, 10), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(98 + 199, 10), QColor(Qt::black));
  // x 150 lies between the lines at 98 and 297, which shows that the black there is a line and not
  // a filled cell.
  EXPECT_EQ(img.pixelColor(150, 10), QColor(Qt::white));
}

}  // namespace
