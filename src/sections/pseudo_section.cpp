#include "sections/pseudo_section.h"

#include <QPainter>
#include <QResizeEvent>

TPseudoSection::TPseudoSection(QWidget* parent) : Chart(parent) {
  Vertices.resize(4);
  Triangles.resize(4);
  ImageSeries = AddSeries(SeriesKind::Point);
  ImageSeries->Pointer.Visible = false;
  ImageSeries->ShowInLegend = false;
  GridPointSeries = AddSeries(SeriesKind::Point);
  GridPointSeries->ShowInLegend = false;
  StationMarkSeries = AddSeries(SeriesKind::Point);
  StationMarkSeries->ShowInLegend = false;
  Legend.Visible = false;
}

TPseudoSection::~TPseudoSection() = default;

double TPseudoSection::VerticalOffset() const {
  return const_cast<TPseudoSection*>(this)->LeftAxis().LabelOffset;
}
double TPseudoSection::VerticalFactor() const {
  return const_cast<TPseudoSection*>(this)->LeftAxis().LabelFactor;
}
void TPseudoSection::SetVerticalDisplay(double offset, double factor) {
  LeftAxis().LabelOffset = offset;
  LeftAxis().LabelFactor = factor;
}
void TPseudoSection::SetValueUnit(const QString& unit) {
  ColorBarCaption = unit;
  UseColorBarCaption = true;
}

bool TPseudoSection::AddPoint(double, double, double, bool) { return false; }
void TPseudoSection::Triangulate(bool) {}
void TPseudoSection::TriangulateGrid(int, int) {}
void TPseudoSection::ComputeAutoRange() {}
void TPseudoSection::ComputeLevels() {}
int TPseudoSection::ValueToColor(double) const { return 0; }
void TPseudoSection::DrawContours() {}
void TPseudoSection::RenderImage() {}
void TPseudoSection::RenderWithStationMarks() {}
void TPseudoSection::DrawStationMarks(int) {}
void TPseudoSection::ResetImage() {}
void TPseudoSection::ClearPicture() {}
double TPseudoSection::ValueToTexCoord(double) const { return 0.5; }
bool TPseudoSection::SaveXYZ(const std::string&, std::string*) const { return false; }
QRect TPseudoSection::ImageRect() const { return {}; }
double TPseudoSection::WorkingCoordinate(const ChartAxis&, double stored) { return stored; }
void TPseudoSection::UpdateExtent() {}
void TPseudoSection::DrawColorBar(QPainter&, int, int, int, int) {}
void TPseudoSection::RenderSmoothFrame() {}
void TPseudoSection::resizeEvent(QResizeEvent* e) { Chart::resizeEvent(e); }
void TPseudoSection::ApplyColorLimits(bool) {}
void TPseudoSection::FillGridPointSeries() {}
void TPseudoSection::DrawImage(QPainter&) {}
void TPseudoSection::AfterDraw(QPainter&) {}
void TPseudoSection::ApplyPixelMargins() {}
