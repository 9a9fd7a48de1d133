/*
 * Supplies the menu items, point lists, hover text and print preview that several charts share. A
 * series must go through AddObservedPointLists before AppendObservedPoint, because the latter
 * writes the five lists by position.
 */
#include "charts/curve_series.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolTip>

QAction* AddMenuItem(QMenu* Menu, const QString& Caption, const QString& Hint, std::function<void()> f) {
  QAction* a = Menu->addAction(Caption);
  a->setToolTip(Hint);
  a->setStatusTip(Hint);
  // The connection has no receiver object and lasts as long as the action, so whatever f refers to
  // must live as long.
  QObject::connect(a, &QAction::triggered, std::move(f));
  return a;
}

void AddPointMenuItems(QMenu* Menu, const std::function<void(int)>& Click) {
  static const char* items[15][2] = {
      {"Good point", "Set maximal weight for clicked point"},
      {"Bad point", "Set average weight for clicked point"},
      {"Very bad point", "Set minimal weight for clicked point"},
      {"-", ""},
      {"Good points >>", "Set maximal weight for clicked and all next points"},
      {"Bad points >>", "Set average weight for clicked and all next points"},
      {"Very bad point >>", "Set minimal weight for clicked and all next points"},
      {"-", ""},
      {"Good points <<", "Set maximal weight for clicked and all previous points"},
      {"Bad points <<", "Set average weight for clicked and all previous points"},
      {"Very bad point <<", "Set minimal weight for clicked and all previous points"},
      {"-", ""},
      {"Delete point", "Remove clicked point"},
      {"Delete point >>", "Remove clicked and all next points"},
      {"Delete point <<", "Remove clicked and all previous points"}};
  // Each item keeps its own copy of Click. Separators use up an index, so "Delete point" arrives
  // as 12.
  for (int i = 0; i < 15; ++i) {
    if (items[i][0][0] == '-')
      Menu->addSeparator();
    else
      AddMenuItem(Menu, items[i][0], items[i][1], [Click, i] { Click(i); });
  }
}

void AddObservedPointLists(ChartSeries& S) {
  // The order is fixed: both gate ends share one name, so only their position tells them apart.
  for (const char* name : {"StdError", "StdError", "ind1", "ind2", "ind3"}) S.AddValueList(name);
  S.ErrorGates = true;
}

int AppendObservedPoint(ChartSeries& S, double X, double Y, ChartColor Color, const QString& Label,
                        const std::array<double, 5>& Lists) {
  const int idx = S.AddXY(X, Y, Label, Color);
  for (int l = 0; l < 5; ++l) {
    // Relies on AddXY adding at the end; an index in the middle would cut the lists short there.
    S.ValueList(l).resize(idx + 1);
    S.ValueList(l)[idx] = Lists[l];
  }
  return idx;
}

void ShowPointHover(Chart& c, QPoint p, const std::function<QString(ChartSeries&, int)>& Text) {
  const ChartPart part = c.PartAt(p);
  // Anything but a hit on a series yields an empty text, which hides a tooltip left from the
  // previous point.
  const QString text = part.kind == ChartPart::Series && part.series ? Text(*part.series, part.index) : QString();
  if (text.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(c.mapToGlobal(p), text, &c);
}

void ChartPrintPreview(Chart& c) {
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintPreviewDialog preview(&printer, &c);
  preview.setWindowTitle("Print preview");
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &c, [&c](QPrinter* target) { c.Print(*target); });
  preview.exec();
}
