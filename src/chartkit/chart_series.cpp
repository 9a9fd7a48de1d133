#include "chartkit/chart_series.h"

#include "chartkit/chart.h"
#include "chartkit/chart_text.h"

ChartSeries::ChartSeries(Chart* owner, SeriesKind kind)
    : HorizAxis(AxisSide::Bottom), VertAxis(AxisSide::Left), owner_(owner), kind_(kind) {
  Pen.Color = kColorDefault;
  if (kind == SeriesKind::Line) Pointer.Visible = false;
  if (kind == SeriesKind::Point) Pen.Visible = false;
  if (kind == SeriesKind::ErrorBar || kind == SeriesKind::HighLow) Pointer.Visible = false;
  if (kind == SeriesKind::ErrorBar) AddValueList("Error");
  if (kind == SeriesKind::HighLow) AddValueList("Low");
  Pointer.Pen.Color = kColorBlack;
}

std::string ChartSeries::TypeName() const {
  switch (kind_) {
    case SeriesKind::Line:
      return "Line";
    case SeriesKind::Point:
      return "Point";
    case SeriesKind::ErrorBar:
      return "ErrorBar";
    case SeriesKind::HighLow:
      return "HighLow";
  }
  return "Line";
}
std::string ChartSeries::ClassName() const {
  std::string name = "T";
  name += TypeName();
  name += "Series";
  return name;
}

void ChartSeries::SetActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  Repaint();
}

int ChartSeries::AddXY(double x, double y, const QString& label, ChartColor color) {
  x_.push_back(x);
  y_.push_back(y);
  colors_.push_back(color);
  labels_.push_back(label);
  for (auto& list : lists_) list.second.resize(x_.size(), 0.0);
  Repaint();
  return Count() - 1;
}

void ChartSeries::Clear() {
  x_.clear();
  y_.clear();
  colors_.clear();
  labels_.clear();
  for (auto& list : lists_) list.second.clear();
  Repaint();
}

void ChartSeries::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  x_.erase(x_.begin() + index);
  y_.erase(y_.begin() + index);
  colors_.erase(colors_.begin() + index);
  labels_.erase(labels_.begin() + index);
  for (auto& list : lists_)
    if (index < static_cast<int>(list.second.size())) list.second.erase(list.second.begin() + index);
  Repaint();
}

void ChartSeries::SetXValue(int i, double v) {
  x_[i] = v;
  Repaint();
}

void ChartSeries::SetYValue(int i, double v) {
  y_[i] = v;
  Repaint();
}

void ChartSeries::SetValueColor(int i, ChartColor c) {
  colors_[i] = c;
  Repaint();
}

void ChartSeries::SetLabel(int i, const QString& text) {
  labels_[i] = text;
  Repaint();
}

ChartColor ChartSeries::DrawColor(int i) const {
  const ChartColor c = colors_[i];
  return c == kColorDefault ? SeriesColor : c;
}

int ChartSeries::AddValueList(const std::string& name) {
  lists_.emplace_back(name, std::vector<double>(x_.size(), 0.0));
  return ValueListCount() - 1;
}

int ChartSeries::FindValueList(const std::string& name) const {
  for (int i = 0; i < ValueListCount(); ++i)
    if (lists_[i].first == name) return i;
  return -1;
}

double ChartSeries::ListValue(int list, int i) const {
  if (list < 0 || list >= ValueListCount()) return 0;
  const auto& v = lists_[list].second;
  return i >= 0 && i < static_cast<int>(v.size()) ? v[i] : 0;
}

void ChartSeries::RememberStyle() { RememberedStyle = SeriesStyleToText(*this); }

void ChartSeries::Repaint() {
  if (owner_) owner_->Repaint();
}
