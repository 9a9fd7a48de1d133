#pragma once
// Pieces the station chart, the curves plot and the profile plot share: menu
// items with hints, the point menu of weights and deletes, and the extra
// value lists that tie an observed point to its data kind, receiver and
// channel (with the two ends of its error gate).

#include <QMenu>
#include <QString>
#include <array>
#include <functional>

#include "chartkit/chart.h"
#include "chartkit/chart_series.h"

// An item with its hint (tooltip and status tip) that runs f.
QAction* AddMenuItem(QMenu* Menu, const QString& Caption, const QString& Hint, std::function<void()> f);
// The 15 weight and delete items ("Good point" .. "Delete point <<") with
// their separators; Click gets the item's index, separators counted.
void AddPointMenuItems(QMenu* Menu, const std::function<void(int)>& Click);
// "StdError" twice (upper, lower end), "ind1", "ind2", "ind3"; error gates on.
void AddObservedPointLists(ChartSeries& S);
// Appends a point with its five list values; returns its index.
int AppendObservedPoint(ChartSeries& S, double X, double Y, ChartColor Color, const QString& Label,
                        const std::array<double, 5>& Lists);
// The hover text of the point of chart c under p (hidden when c gives none).
void ShowPointHover(Chart& c, QPoint p, const std::function<QString(ChartSeries&, int)>& Text);
// The modal print preview of a chart, landscape.
void ChartPrintPreview(Chart& c);
