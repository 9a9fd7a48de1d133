// The axis and series menus of the settings gesture and what their items do.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <cmath>
#include <cstdio>

#include "chartkit/axis_editor.h"
#include "chartkit/chart.h"
#include "chartkit/chart_text.h"
#include "chartkit/series_text_file.h"
#include "chartkit/style_text.h"

QMenu* Chart::AxisMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const char* items[] = {"Options", "Default", "Fix range"};
  for (int i = 0; i < 3; ++i)
    connect(menu->addAction(items[i]), &QAction::triggered, this, [this, i]() { AxisMenuAction(i); });
  return menu;
}

QMenu* Chart::SeriesMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const char* items[] = {"Options", "Default", "Save", "to clipboard"};
  for (int i = 0; i < 4; ++i)
    connect(menu->addAction(items[i]), &QAction::triggered, this, [this, i]() { SeriesMenuAction(i); });
  return menu;
}

void Chart::AxisMenuAction(int item) {
  ChartAxis* axis = clickedAxis_;
  if (!axis) return;
  inMenuAction_ = true;
  switch (item) {
    case 0:
      ShowAxisEditor(*this, *axis);
      break;
    case 1:
      AxisSettingsFromText(*axis, axis->RememberedText, true);
      break;
    case 2:
      axis->Automatic = axis->AutomaticMinimum = axis->AutomaticMaximum = false;
      break;
    default:
      break;
  }
  inMenuAction_ = false;
  drag_ = Drag::None;
  Repaint();
  if (OnAxisMenuAction) OnAxisMenuAction(*axis);
}

void Chart::SeriesMenuAction(int item) {
  ChartSeries* series = clickedSeries_;
  if (!series) return;
  inMenuAction_ = true;
  switch (item) {
    case 0:
      ShowSeriesEditor(*series);
      break;
    case 1:
      SeriesStyleFromText(series, series->RememberedStyle);
      break;
    case 2: {
      QString path = QFileDialog::getSaveFileName(this, QString(), QString(), "Text files (*.txt)");
      if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (info.suffix().compare("txt", Qt::CaseInsensitive) != 0)
          path = info.path() + "/" + (info.suffix().isEmpty() ? info.fileName() : info.completeBaseName()) +
                 ".txt";
        SaveSeriesToFile(*series, path);
      }
      break;
    }
    case 3:
      QApplication::clipboard()->setText(SeriesPairsText(*series));
      break;
    default:
      break;
  }
  inMenuAction_ = false;
  Repaint();
  if (OnSeriesMenuAction) OnSeriesMenuAction(*series);
  drag_ = Drag::None;
}

namespace {

void DisplayedValues(const Chart& chart, const ChartSeries& s, std::vector<double>& xs,
                     std::vector<double>& ys) {
  auto& c = const_cast<Chart&>(chart);
  const ChartAxis& h = c.Axis(s.HorizAxis);
  const ChartAxis& v = c.Axis(s.VertAxis);
  for (int i = 0; i < s.Count(); ++i) {
    xs.push_back(h.DisplayValue(s.XValue(i)));
    ys.push_back(v.DisplayValue(s.YValue(i)));
  }
}

}  // namespace

QString Chart::SeriesPairsText(const ChartSeries& s) const {
  std::vector<double> xs, ys;
  DisplayedValues(*this, s, xs, ys);
  return QString::fromStdString(PairsText(xs, ys));
}

bool Chart::SaveSeriesToFile(const ChartSeries& s, const QString& path) const {
  std::vector<double> xs, ys;
  DisplayedValues(*this, s, xs, ys);
  return WriteSeriesTextFile(path.toStdString(), xs, ys);
}
