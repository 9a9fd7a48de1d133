#include "app/print_sheets.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "app/info_window.h"
#include "chartkit/print_preview.h"
#include "charts/data_table.h"
#include "charts/ini_chart_store.h"
#include "charts/model_chart.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "maps/ui/map_client_qt.h"
#include "sections/ui/model_section.h"
#include "uikit/widget_text.h"

std::function<QImage(int, int, int, double, double, double, double)> AerialPictureSource =
    [](int w, int h, int zone, double x1, double y1, double x2, double y2) {
      std::string error;
      // Over the window in front: a progress box with Cancel while the requests run.
      return FetchAerialImage(w, h, zone, x1, y1, x2, y2, Project.Profile.ProjectInfo, error,
                              QApplication::activeWindow());
    };
std::function<void(TTeePreviewPanel&)> PrintSheetHook;

namespace {

// Shares of a list of sizes, each turned into pixels of total less a
// border, none below 3 pixels.
std::vector<int> Proportional(const std::vector<int>& sizes, int total, int border) {
  double sum = 0;
  for (int s : sizes) sum += std::max(0, s);
  std::vector<int> out;
  for (int s : sizes) {
    const double share = sum > 0 ? std::max(0, s) / sum : 1.0 / std::max<size_t>(1, sizes.size());
    out.push_back(std::max(3, static_cast<int>(std::nearbyint(share * total - border))));
  }
  return out;
}

void DrawItemPicture(QPainter& p, const QRect& r, const QImage& img) { p.drawImage(r, img); }


// The information table along the foot of a sheet; when editable, a right
// click on it shows the table on its own, modal, for editing.
void AddInfoTable(TTeePreviewPanel& page, TInfoWindow* info, bool editable) {
  PageItem& it = page.AddItem(2, kItemTable, 1, 85, 1, 1);
  it.Draw = [info](QPainter& p, const QRect& r) {
    DrawItemPicture(p, r, RenderGridToBitmap(*info->AdvStringGrid1, r.size(), false, Qt::gray));
  };
  if (!editable) return;
  it.OnTableEdit = [info](PageItem&) {
    info->setWindowModality(Qt::ApplicationModal);
    info->show();
    while (info->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    info->setWindowModality(Qt::NonModal);
  };
}

}  // namespace

QImage RenderGridToBitmap(const QTableWidget& grid, QSize size, bool capFont, const QColor& lineColor) {
  QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
  img.fill(Qt::white);
  const int rows = grid.rowCount(), cols = grid.columnCount();
  if (rows == 0 || cols == 0) return img;
  std::vector<int> rh, cw;
  for (int r = 0; r < rows; ++r) rh.push_back(grid.rowHeight(r));
  for (int c = 0; c < cols; ++c) cw.push_back(grid.columnWidth(c));
  const std::vector<int> h = Proportional(rh, size.height(), 3), w = Proportional(cw, size.width(), 2);
  QPainter p(&img);
  QFont f = grid.font();
  const int px = static_cast<int>(std::nearbyint(0.66 * h[0]));
  f.setPixelSize(std::max(1, capFont ? std::min(11, px) : px));
  p.setFont(f);
  int y = 0;
  for (int r = 0; r < rows; ++r) {
    int x = 0;
    for (int c = 0; c < cols; ++c) {
      const QRect cell(x, y, w[c], h[r]);
      if (const QTableWidgetItem* item = grid.item(r, c)) {
        const QBrush back = item->background();
        if (back.style() != Qt::NoBrush) p.fillRect(cell, back);
        p.setPen(Qt::black);
        p.drawText(cell, Qt::AlignCenter, item->text());
      }
      p.setPen(lineColor);
      p.drawRect(cell);
      x += w[c];
    }
    y += h[r];
  }
  return img;
}

void BuildStationSheet(TTeePreviewPanel& page, TModelChart* chart, TDataTable* table, TInfoWindow* info) {
  page.Orientation = QPageLayout::Portrait;
  if (chart)
    page.AddItem(0, 0, 10, 5, 10, 60).Draw = [chart](QPainter& p, const QRect& r) { chart->DrawScaled(p, r); };
  if (table)
    page.AddItem(1, 1, 10, 45, 10, 20).Draw = [table](QPainter& p, const QRect& r) {
      DrawItemPicture(p, r, RenderGridToBitmap(*table, r.size(), true, Qt::black));
    };
  if (info) AddInfoTable(page, info, true);
  page.AddItem(3, kItemPicture, 88, 1, 3, 92);
  page.AddItem(4, kItemPicture, 3, 1, 88, 92);
}

void BuildSectionSheet(TTeePreviewPanel& page, TModelSection* section, TInfoWindow* info) {
  page.Orientation = QPageLayout::Landscape;
  if (section)
    page.AddItem(0, 6, 5, 20, 5, 35).Draw = [section](QPainter& p, const QRect& r) { section->DrawScaled(p, r); };
  if (info) AddInfoTable(page, info, false);
  page.AddItem(3, kItemPicture, 92, 1, 3, 92);
  page.AddItem(4, kItemPicture, 3, 1, 92, 92);
}

namespace {

void ShowSheet(TPrintPreviewWindow& w, const std::string& layout, const std::function<QImage(int, int)>& map) {
  w.Page->MapPictureSource = map;
  w.Page->LoadPageItems(ProgramChartStore(), layout);
  if (PrintSheetHook) {
    PrintSheetHook(*w.Page);
  } else {
    w.setWindowState(Qt::WindowMaximized);
    w.exec();
  }
  w.Page->MapPictureSource = nullptr;
  w.Page->SavePageItems(ProgramChartStore(), layout);
}

}  // namespace

void ShowStationSheet(po& P, TModelChart* chart, TDataTable* table, TInfoWindow* info, QWidget* parent) {
  if (!chart) return;
  TPrintPreviewWindow w(parent);
  BuildStationSheet(*w.Page, chart, table, info);
  QString kept[3];
  const int n = P.CurrentStation;
  if (info && n >= 0 && n < static_cast<int>(P.Profile.Stations.size())) {
    const StationData& s = P.Profile.Stations[n];
    for (int r = 0; r < 3; ++r) kept[r] = info->Cell(1, r + 1);
    info->SetCell(1, 1, "Sounding: " + QString::fromStdString(s.Title));
    info->SetCell(1, 2, "Distance: " + FixedTextOrStar(s.Position, 0));
    info->SetCell(1, 3, "RMS error,%: " + FixedTextOrStar(s.Misfit, 0));
  } else {
    info = nullptr;
  }
  ShowSheet(w, "tabledata", [&P](int a, int b) { return StationLocationMap(P, a, b); });
  if (info)
    for (int r = 0; r < 3; ++r) info->SetCell(1, r + 1, kept[r]);
}

void ShowSectionSheet(po& P, TModelSection* section, TInfoWindow* info, QWidget* parent) {
  if (!section) return;
  TPrintPreviewWindow w(parent);
  BuildSectionSheet(*w.Page, section, info);
  ShowSheet(w, "sectdata", [&P](int a, int b) { return SectionLocationMap(P, a, b); });
}

void BuildFenceSheet(TTeePreviewPanel& page, const QImage& view, TInfoWindow* info) {
  page.Orientation = QPageLayout::Landscape;
  if (!view.isNull())
    page.AddItem(0, 0, 5, 20, 5, 25).Draw = [view](QPainter& p, const QRect& r) {
      // An OpenGL picture cannot be drawn anew at the item's size: the
      // view's picture keeps its proportions, centred in the item.
      const QSize fit = view.size().scaled(r.size(), Qt::KeepAspectRatio);
      const QRect at(r.x() + (r.width() - fit.width()) / 2, r.y() + (r.height() - fit.height()) / 2, fit.width(),
                     fit.height());
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      p.drawImage(at, view);
    };
  if (info) AddInfoTable(page, info, true);
}

void ShowFenceSheet(const QImage& view, TInfoWindow* info, QWidget* parent) {
  TPrintPreviewWindow w(parent);
  // The 3D view is a picture whatever the print mode: it prints as one.
  w.MetafileBox->hide();
  BuildFenceSheet(*w.Page, view, info);
  ShowSheet(w, "sectdata3d", nullptr);
}

namespace {

// The square around the stations of the line: side g = 1.2 x the larger span,
// centred on their bounding box; false with fewer than two stations or no span.
bool MapExtent(const po& P, double& left, double& bottom, double& g) {
  const auto& st = P.Profile.Stations;
  if (st.size() < 2) return false;
  double x0 = st[0].X, x1 = x0, y0 = st[0].Y, y1 = y0;
  for (const StationData& s : st) {
    x0 = std::min(x0, s.X);
    x1 = std::max(x1, s.X);
    y0 = std::min(y0, s.Y);
    y1 = std::max(y1, s.Y);
  }
  g = 1.2 * std::max(x1 - x0, y1 - y0);
  left = (x0 + x1) / 2 - g / 2;
  bottom = (y0 + y1) / 2 - g / 2;
  return g > 0;
}

}  // namespace

QImage LocationMap(const po& P, int a, int b, bool stationMap, const QImage& aerial) {
  const auto& st = P.Profile.Stations;
  double left = 0, bottom = 0, g = 0;
  if (a < 1 || b < 1 || !MapExtent(P, left, bottom, g)) return {};
  QImage img(a, b, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  if (!aerial.isNull()) p.drawImage(img.rect(), aerial);
  for (size_t i = 0; i < st.size(); ++i) {
    const int x = static_cast<int>(std::nearbyint((st[i].X - left) * a / g));
    const int y = b - static_cast<int>(std::nearbyint((st[i].Y - bottom) * b / g));
    const bool current = static_cast<int>(i) == P.CurrentStation;
    if (x >= 0 && x < a && y >= 0 && y < b) img.setPixelColor(x, y, !stationMap || current ? Qt::red : Qt::blue);
  }
  return img;
}

namespace {

QImage MapWithAerial(const po& P, int a, int b, bool stationMap) {
  const QImage plain = LocationMap(P, a, b, stationMap, QImage());
  if (plain.isNull()) return plain;
  double left = 0, bottom = 0, g = 0;
  MapExtent(P, left, bottom, g);
  const QImage aerial =
      AerialPictureSource ? AerialPictureSource(a, b, UtmZone, left, bottom, left + g, bottom + g) : QImage();
  return LocationMap(P, a, b, stationMap, aerial);
}

}  // namespace

QImage StationLocationMap(const po& P, int a, int b) { return MapWithAerial(P, a, b, true); }
QImage SectionLocationMap(const po& P, int a, int b) { return MapWithAerial(P, a, b, false); }
