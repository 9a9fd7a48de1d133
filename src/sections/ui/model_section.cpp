/*
 * Draws a model section as a chart: layers under stations, coloured by value, with station marks,
 * a colour scale and misfit bars. The cells are painted into SectionBitmap, and the chart's paint
 * hooks copy that bitmap to the screen and draw the rest over it. Most changes just set
 * imageDirty_ or queue a station column and ask for a repaint; DrawImage then brings the bitmap up
 * to date. Layout has to come before levels, and levels before painting, as in SetProfileData.
 * Settings and the picture export work on the same state.
 */
#include "sections/ui/model_section.h"

#include <QPainter>
#include <QPaintEngine>
#include <QResizeEvent>
#include <QSaveFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

#include "chartkit/chart_settings_store.h"
#include "chartkit/tagged_text.h"
#include "core/array_helpers.h"
#include "core/atomic_file.h"
#include "core/command_failure.h"
#include "core/number_text.h"
#include "core/services.h"
#include "core/settings.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"

// Shared by all model sections; DrawMisfitBars reads it at each paint.
bool TModelSection::PlotRmsColorbar = false;

namespace {

// Coordinates are cut, not rounded: 12.9 becomes 12.
QPolygon ToPolygon(const std::vector<Complex>& points) {
  QPolygon p;
  p.reserve(static_cast<int>(points.size()));
  for (const Complex& c : points) p << QPoint(static_cast<int>(c.Re), static_cast<int>(c.Im));
  return p;
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }

// Runs a painting of many small cells on a thread of the global pool and
// waits for it. Qt's raster engine hands every fill of more than about a
// hundred scan lines to that pool in slices, unless it is painting on one of
// the pool's own threads; for thousands of tall, narrow cells the hand-offs
// cost many times the filling. The pixels are the same either way. With no
// free thread the painting runs here.
template <typename Paint>
void PaintOffGuiThread(Paint& paint) {
  QThreadPool* pool = QThreadPool::globalInstance();
  // On a pool thread the engine does not slice the fills anyway, so a hand-off would gain nothing.
  if (pool->contains(QThread::currentThread())) {
    paint();
    return;
  }
  QSemaphore done;
  // tryStart does not queue: it either gets a thread now or returns false, so the wait below
  // cannot hang on a task that has not started. The task refers to locals of this function and its
  // caller, which is why the function must not return before the semaphore is released.
  if (!pool->tryStart([&] {
        paint();
        done.release();
      })) {
    paint();
    return;
  }
  done.acquire();
}

}  // namespace

const arofintM& TModelSection::MisfitColors() {
  // Built on the first call and kept. DrawMisfitBars indexes it from 0 to 99, so a change to the
  // gradient must keep at least 100 entries.
  static const arofintM colors =
      MakeGradientColors(99, {ChartRgb(0, 255, 0), ChartRgb(255, 255, 0), ChartRgb(255, 0, 0)}, 2);
  return colors;
}

TModelSection::TModelSection(QWidget* parent) : Chart(parent) {
  // Holds two opposite corners of the section in axis units and shows no points of its own.
  // ImageRect turns the corners back into pixels. It is not clickable, so it takes no clicks meant
  // for the station marks.
  SectionExtent = AddSeries(SeriesKind::Point);
  SectionExtent->Pointer.Visible = false;
  SectionExtent->Pointer.InflateMargins = false;
  SectionExtent->ShowInLegend = false;
  SectionExtent->NotClickable = true;

  BackgroundExtent = AddSeries(SeriesKind::Point);
  BackgroundExtent->Pointer.Visible = false;
  BackgroundExtent->Pointer.InflateMargins = false;
  BackgroundExtent->ShowInLegend = false;
  BackgroundExtent->NotClickable = true;
  BackgroundExtent->SetActive(false);

  StationMarks = AddSeries(SeriesKind::Point);
  StyleStationMarks(*StationMarks);
  StationMarks->SeriesColor = ChartRgb(255, 0, 0);

  Title.Visible = false;
  Legend.Visible = false;
  BackColor = kColorWhite;
  PlotColor = kColorWhite;
  AllowPanning = false;
  resize(783, 324);
  ApplyPixelMargins();

  ChartAxis& left = LeftAxis();
  // Values on this axis are depths, so they grow downwards.
  left.Inverted = true;
  left.StartPosition = 5;
  left.Grid.Visible = false;
  left.AxisPen.Visible = false;
  left.LabelsSeparation = 50;
  left.MinorTickCount = 1;
  // Labels show the elevation: (depth - ReferenceElevation) * -1.
  left.LabelFactor = -1.0;
  left.TitleCaption = LengthCaption("z");
  left.TitleAngle = 0;
  ChartAxis& bottom = BottomAxis();
  bottom.Grid.Visible = false;
  bottom.AxisPen.Visible = false;
  bottom.LabelsOnAxis = false;
  bottom.LabelsSeparation = 100;
  bottom.MinorTickCount = 1;
  bottom.TitleCaption = LengthCaption("x");
  bottom.TitleAngle = 0;
  TopAxis().Visible = false;
  RightAxis().Visible = false;
  RememberAxes();

  MarksFont.Name = "small fonts";
  MarksFont.Size = 7;
  AxisFont.Name = "arial";
  AxisFont.Size = 8;

  // The image goes in before the series, which puts the station marks on top of it; outline,
  // boundaries, scale and bars follow after the chart has drawn.
  OnBeforeDrawSeries = [this](QPainter& painter) { DrawImage(painter); };
  OnAfterDraw = [this](QPainter& painter) { AfterDraw(painter); };
  OnMouseMove = [this](Qt::KeyboardModifiers mods, int x, int y) {
    SectionMouseMove(mods, x, y);
    if (OnStatusText) OnStatusText(*this);
  };
  OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
    SectionMouseDown(button, mods, x, y);
  };
  OnMouseUp = [this](Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
    SectionMouseUp(button, mods, x, y);
  };
  OnClickSeries = [this](ChartSeries& series, int index, Qt::MouseButton button) {
    if (&series == StationMarks && button == Qt::LeftButton && index >= 0) SelectStation(index);
  };
  // The bitmap is made for one mapping from values to pixels, so a zoom or a scroll makes it stale
  // even if its size stays the same.
  auto axisChanged = [this](ChartAxis&) { RedrawImage(); };
  LeftAxis().OnAxisChange = axisChanged;
  BottomAxis().OnAxisChange = axisChanged;
  BuildSectionMenu();
}

TModelSection::~TModelSection() {
  // An exception leaving a destructor would end the program, so a failed save is caught here.
  WithoutThrowing("saving the model section's settings", [this] { SaveSettings(); });
  if (BoundaryDrawing.Section == this) {
    // The looks given to the boundary lines outlive this section.
    WithoutThrowing("saving the boundary lines' looks", [this] { StoreBoundaryStyles(); });
    // BoundaryDrawing is shared and outlives this object; left as it was, its pointer would
    // dangle.
    BoundaryDrawing.Section = nullptr;
  }
}

// The order is left, right, top, bottom, not Qt's left, top, right, bottom. Settings and shared
// margins use the same order.
void TModelSection::SetMarginPixels(int left, int right, int top, int bottom) {
  marginPixels_[0] = left;
  marginPixels_[1] = right;
  marginPixels_[2] = top;
  marginPixels_[3] = bottom;
  ApplyPixelMargins();
}

// The leading :: is needed: inside the class the member's name hides the free function.
void TModelSection::ApplyPixelMargins() { ::ApplyPixelMargins(*this, marginPixels_); }

void TModelSection::resizeEvent(QResizeEvent* e) {
  // The margins are worked out again before the base class handles the new size, so that it does
  // not meet the old ones.
  ApplyPixelMargins();
  Chart::resizeEvent(e);
}

// --- data and layout ---

void TModelSection::SetProfileData(ProfileData& profile) {
  // Keeps a pointer, not a copy: the profile must stay alive as long as the section uses it.
  Profile = &profile;
  // With the marks gone, the HighlightStation call inside RedrawImage builds them anew. Otherwise
  // a new profile with the same number of stations would only have its marks recoloured at the old
  // positions.
  StationMarks->Clear();
  // With a reference elevation of 120, a depth of 30 is labelled (30 - 120) * -1 = 90.
  LeftAxis().LabelOffset = -ReferenceElevation;
  LayoutSection();
  PlaceBoreholes();
  ComputeLevels();
  BoreholesDirty = true;
  RedrawImage();
}

void TModelSection::SetMarkedStation(int station) {
  // A negative station keeps the earlier mark. The new one shows at the next RedrawImage.
  if (station >= 0) MarkedStation = station;
}

void TModelSection::PlaceExtent() {
  // ImageRect reads these points by index, so there must be exactly two, one for each corner.
  SectionExtent->Clear();
  SectionExtent->AddXY(SectionLeft, SectionTop);
  SectionExtent->AddXY(SectionRight, MaxDepth);
}

void TModelSection::LayoutSection() {
  ModelSectionModel::LayoutSection();
  // Without corners ImageRect is empty, so no image is drawn for a section that could not be laid
  // out.
  if (!Ready) {
    SectionExtent->Clear();
    StationMarks->Clear();
    Repaint();
    return;
  }
  PlaceExtent();
  Repaint();
}

int TModelSection::LinkedPseudoSection() const {
  return PseudoSectionKinds ? ModelSectionModel::LinkedPseudoSection(*PseudoSectionKinds) : -1;
}

void TModelSection::ComputeLevels() {
  // The section's own levels come first and remain in force if there is no linked pseudo-section
  // or its scale is not taken over.
  ModelSectionModel::ComputeLevels();
  const int j = LinkedPseudoSection();
  if (j < 0 || !LineProject) return;
  const TPseudoSection* ps = LineProject->PseudoSections[j];
  if (!ps) return;
  // An empty pseudo-section has no scale to lend.
  if (JoinedLevelScale && ps->ColorMin != MissingValue && !ps->Levels.empty() && !ps->FillColors.empty()) {
    LogScale = ps->LogScale;
    ColorMin = ps->ColorMin;
    ColorMax = ps->ColorMax;
    NumLevels = ps->NumLevels;
    // Levels separate bands, so there is one band more than levels: 10 levels make 11 steps.
    Palette.StepCount = NumLevels + 1;
    LevelColors = ps->FillColors;
    Levels = ps->Levels;
    Palette.Colors = ps->FillPalette.Colors;
    Palette.Positions = ps->FillPalette.Positions;
    Palette.Stepped = true;
  }
  // Margins are shared independently of the colour scale, even with a pseudo-section that has no
  // levels yet.
  if (SharedMargins) SetMarginPixels(ps->MarginPixels(0), ps->MarginPixels(1), ps->MarginPixels(2), ps->MarginPixels(3));
}

// --- the section image ---

QRect TModelSection::ImageRect() const {
  if (SectionExtent->Count() < 2) return {};
  auto* self = const_cast<TModelSection*>(this);
  const ChartAxis& bottom = self->BottomAxis();
  const ChartAxis& left = self->LeftAxis();
  const int x0 = Nearest(bottom.ValueToPosition(SectionExtent->XValue(0)));
  const int y0 = Nearest(left.ValueToPosition(SectionExtent->YValue(0)));
  const int x1 = Nearest(bottom.ValueToPosition(SectionExtent->XValue(1)));
  const int y1 = Nearest(left.ValueToPosition(SectionExtent->YValue(1)));
  // An inverted axis can swap the corners, hence the minimum and the absolute differences. The
  // corners are rounded before they are subtracted, so the size matches the pixels actually
  // covered.
  return QRect(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0));
}

SectionPixels TModelSection::PixelMap() const {
  SectionPixels map;
  const QRect r = ImageRect();
  map.Width = r.width();
  map.Height = r.height();
  auto* self = const_cast<TModelSection*>(this);
  const ChartAxis& bottom = self->BottomAxis();
  const ChartAxis& left = self->LeftAxis();
  // Both axes are linear: two values fix each map.
  const double xa = bottom.ValueToPosition(0.0), xb = bottom.ValueToPosition(1.0);
  // The map counts from the image's top left corner, not the chart's. If x = 0 falls on chart
  // pixel 80, x = 1 on 82 and the image starts at 60, the scale is 2 and the offset 20, so x = 50
  // lies at image pixel 120.
  map.XScale = xb - xa;
  map.XOffset = xa - r.left();
  const double da = left.ValueToPosition(0.0), db = left.ValueToPosition(1.0);
  map.DepthScale = db - da;
  map.DepthOffset = da - r.top();
  return map;
}

double TModelSection::PixelToX(int pixel) const { return const_cast<TModelSection*>(this)->BottomAxis().CalcPosPoint(pixel); }
double TModelSection::PixelToDepth(int pixel) const {
  return const_cast<TModelSection*>(this)->LeftAxis().CalcPosPoint(pixel);
}

void TModelSection::ClearImage() {
  if (!Ready) return;
  // Alpha 0 lets the background show wherever no cell is painted.
  SectionBitmap.fill(QColor(255, 255, 254, 0));
}

void TModelSection::PaintAll() {
  const QRect r = ImageRect();
  imageRect_ = r;
  // Cleared even when no bitmap comes out below, so an impossible size is not tried again at every
  // paint. Queued columns are dropped because a full painting includes them.
  imageDirty_ = false;
  pendingColumns_.clear();
  if (!Ready || r.width() <= 0 || r.height() <= 0 || r.width() > 20000 || r.height() > 20000) {
    SectionBitmap = QImage();
    return;
  }
  // A bitmap of the right size is reused. It has to be cleared in either case: a new QImage starts
  // with undefined pixels and an old one still holds the last picture.
  if (SectionBitmap.size() != r.size()) SectionBitmap = QImage(r.size(), QImage::Format_ARGB32);
  ClearImage();
  const SectionPixels map = PixelMap();
  if (DrawStyle <= 1) {
    const int count = static_cast<int>(Stations().size());
    // More stations than pixel columns: a station on the same pixel column
    // as the next one is painted over by it and is left out, so that the
    // picture costs what its pixels do, not what the line holds.
    const bool crowded = count > r.width();
    std::vector<int> painted;
    painted.reserve(static_cast<size_t>(std::min(count, 2 * r.width() + 2)));
    for (int s = 0; s < count; ++s) {
      if (!Carries(s)) continue;
      // The next station must carry a model as well, or nothing would cover this one. With 3000
      // stations on 800 pixel columns, just the last of several neighbours on one column is kept.
      if (crowded && s + 1 < count && Carries(s + 1) &&
          map.XToPixel(Stations()[s].Position) == map.XToPixel(Stations()[s + 1].Position))
        continue;
      painted.push_back(s);
    }
    auto paintStations = [&](QPainter& painter, int begin, int end) {
      painter.setRenderHint(QPainter::Antialiasing, false);
      bool opaque = true;
      for (int i = begin; i < end; ++i) {
        const int s = painted[static_cast<size_t>(i)];
        const int layers = static_cast<int>(Stations()[s].Params[ParamIndex].size());
        // PaintCell stands before the && on purpose: the other way round, the first cell that is
        // not opaque would stop the painting of those after it.
        for (int k = 0; k < layers; ++k) opaque = PaintCell(painter, map, s, k) && opaque;
      }
      return opaque;
    };
    // The cells set whole pixels to opaque colours (without labels), so the
    // stations can be painted in runs at once.
    if (!DrawLabels &&
        PaintOpaqueRuns(SectionBitmap, static_cast<int>(painted.size()), 100, paintStations, false, &runLayers_))
      return;
    // An attempt in runs that was given up may have left cells behind, so the single pass starts
    // from an empty bitmap.
    ClearImage();
    auto paintCells = [&] {
      QPainter painter(&SectionBitmap);
      paintStations(painter, 0, static_cast<int>(painted.size()));
    };
    PaintOffGuiThread(paintCells);
    return;
  }
  // The smooth style writes pixels straight into the bitmap's memory. The row stride is counted in
  // 4-byte pixels, hence the division. The painter for the labels is opened only afterwards, so
  // they lie on top.
  PixelView view{reinterpret_cast<std::uint32_t*>(SectionBitmap.bits()), SectionBitmap.width(),
                 SectionBitmap.height(), static_cast<int>(SectionBitmap.bytesPerLine() / 4)};
  RenderSmooth(map, view);
  if (!DrawLabels) return;
  QPainter painter(&SectionBitmap);
  for (int s = 0; s < static_cast<int>(Stations().size()); ++s)
    for (int k = 0; k < static_cast<int>(Stations()[s].Depth.size()); ++k) {
      int l, t, rr, b;
      if (SmoothLabelBox(map, s, k, l, t, rr, b))
        DrawCellLabel(painter, l, t, rr, b, Stations()[s].Params[ParamIndex][k]);
    }
}

// Paints in a fixed order: fill, edges, label, surface line, each over the one before. The result
// tells whether the fill was opaque, which decides if painting in runs is allowed; a cell without
// geometry paints nothing and counts as opaque.
bool TModelSection::PaintCell(QPainter& painter, const SectionPixels& map, int s, int k) {
  CellShape cell;
  if (!CellGeometry(map, s, k, cell)) return true;
  const QColor c = ToQColor(cell.Color);
  // Width 0 is a one-pixel line whatever the scale. In the fill's own colour it makes the cell
  // cover its edge pixels too, so no seams show between neighbours.
  painter.setPen(QPen(c, 0));
  painter.setBrush(c);
  painter.drawPolygon(ToPolygon(cell.Polygon));
  // The lines are not filled: the brush stays.
  const bool border = DrawBorder && (cell.DiffersAbove || cell.DiffersBelow);
  if (border || !cell.Surface.empty()) painter.setPen(QPen(Qt::black, 0));
  if (border) {
    if (cell.DiffersAbove) painter.drawPolyline(ToPolygon(cell.TopEdge));
    if (cell.DiffersBelow) painter.drawPolyline(ToPolygon(cell.BottomEdge));
  }
  if (cell.HasLabel) DrawCellLabel(painter, cell.LabelLeft, cell.LabelTop, cell.LabelRight, cell.LabelBottom, cell.Value);
  if (!cell.Surface.empty()) painter.drawPolyline(ToPolygon(cell.Surface));
  return c.isValid() && c.alpha() == 255;
}

void TModelSection::DrawHoverOutline(QPainter& painter) {
  if (!Ready || HighlightedStation < 0 || HighlightedLayer < 0 || SectionExtent->Count() < 2) return;
  CellShape cell;
  if (!CellGeometry(PixelMap(), HighlightedStation, HighlightedLayer, cell)) return;
  QPolygon outline = ToPolygon(cell.Polygon);
  // Cell geometry counts from the image's corner, while this painter works in chart pixels. The
  // outline is not put into the bitmap, so moving it needs no cell painted again.
  outline.translate(ImageRect().topLeft());
  painter.save();
  painter.setClipRect(PlotRect());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  // The outline inverts the pixels under it, so it shows on every colour;
  // targets that cannot invert (SVG, printers) get a black line.
  const bool invert = painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
  if (invert) painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter.setPen(QPen(Qt::black, 0));
  painter.drawPolygon(outline);
  painter.restore();
}

void TModelSection::DrawCellLabel(QPainter& painter, int left, int top, int right, int bottom, double value) {
  if (!DrawLabels) return;
  painter.save();
  painter.setFont(MarksFont.ToQFont());
  const QString text = QString::fromStdString(CellLabelText(value));
  const QFontMetrics fm = painter.fontMetrics();
  const int w = fm.horizontalAdvance(text), h = fm.height();
  // The text must fit with 30 percent to spare: a label 30 pixels wide needs a cell wider than 39.
  // Smaller cells stay without one.
  if (1.3 * w < right - left && 1.3 * h < bottom - top) {
    painter.setPen(Qt::black);
    // drawText expects the baseline, so the ascent is added to the top of the centred text.
    painter.drawText(Nearest((left + right) / 2.0 - w / 2.0), Nearest((top + bottom) / 2.0 - h / 2.0) + fm.ascent(),
                     text);
  }
  // Gives PaintCell back the pen it set, which the surface line is drawn with after the label.
  painter.restore();
}

void TModelSection::DrawCell(int station, int layer) {
  // Nothing is lost by leaving here when the image is dirty, since the full painting to come
  // includes this cell. Single cells exist only in the styles up to 1.
  if (!Ready || imageDirty_ || SectionBitmap.isNull() || DrawStyle > 1) return;
  QPainter painter(&SectionBitmap);
  PaintCell(painter, PixelMap(), station, layer);
  // The painter has to let go of the bitmap before a repaint may open another one on it.
  painter.end();
  Repaint();
}

void TModelSection::DrawAllCells() {
  imageDirty_ = true;
  Repaint();
}

void TModelSection::RescaleToModels() {
  if (!Profile) return;
  // The layout renews the colour limits from the models (the user's fixed
  // limits stay), the levels follow them, and every cell is painted anew.
  LayoutSection();
  if (!Ready) return;
  ComputeLevels();
  DrawAllCells();
}

void TModelSection::DrawStationColumn(int station) {
  if (!Ready || ParamIndex < 0) return;
  // Where one column cannot be painted alone, the whole image is marked instead.
  if (DrawStyle > 1 || imageDirty_ || SectionBitmap.isNull() || station < 0 ||
      station >= static_cast<int>(Stations().size())) {
    DrawAllCells();
    return;
  }
  // Painted when the chart paints next: a line run redraws a column after
  // every iteration, far more often than the screen can show.
  if (std::find(pendingColumns_.begin(), pendingColumns_.end(), station) == pendingColumns_.end())
    pendingColumns_.push_back(station);
  Repaint();
}

void TModelSection::PaintPendingColumns() {
  if (pendingColumns_.empty()) return;
  std::vector<int> columns;
  // The queue is emptied before the checks, so requests that can no longer be met are dropped
  // rather than kept for a later image.
  columns.swap(pendingColumns_);
  if (!Ready || ParamIndex < 0 || imageDirty_ || SectionBitmap.isNull() || DrawStyle > 1) return;
  QPainter painter(&SectionBitmap);
  const SectionPixels map = PixelMap();
  for (int station : columns) {
    // The number of stations can have shrunk since the column was queued.
    if (station >= static_cast<int>(Stations().size())) continue;
    for (int k = 0; k < static_cast<int>(Stations()[station].Params[ParamIndex].size()); ++k)
      PaintCell(painter, map, station, k);
  }
}

void TModelSection::RedrawEditedCells(int s, int kind, int k) {
  if (!Ready || ParamIndex < 0 || k < 0 || s < 0 || s >= static_cast<int>(Stations().size())) return;
  const StationData& st = Stations()[s];
  const int layers = static_cast<int>(st.Params[ParamIndex].size());
  if (kind == 0) {
    if (k < layers) DrawCell(s, k);
  } else if (kind == 1) {
    // A change of thickness moves everything beneath it: with k = 3 and 6 layers, cells 3, 4 and 5
    // are painted.
    if (k < static_cast<int>(st.Thickness.size()) && k < static_cast<int>(st.Depth.size()))
      for (int i = k; i < layers; ++i) DrawCell(s, i);
  } else if (kind == 2) {
    if (k < static_cast<int>(st.Depth.size())) {
      // A depth is the border of two cells, so k = 3 repaints cells 2 and 3. The first depth has
      // no cell above it.
      if (k >= 1) DrawCell(s, k - 1);
      DrawCell(s, k);
    }
  }
}

void TModelSection::ResizeImage() {
  // Only the size matters here: DrawImage puts the bitmap at the current corner, so a mere shift
  // needs no new cells.
  if (ImageRect().size() != imageRect_.size()) RedrawImage();
}

void TModelSection::RedrawImage() {
  if (!Ready) return;
  imageDirty_ = true;
  BoreholesDirty = true;
  HighlightStation(MarkedStation);
  Repaint();
}

void TModelSection::RenderSmoothImage() { DrawAllCells(); }

void TModelSection::ResetTopAndRedraw() {
  if (!Profile) return;
  const arStationData& all = Profile->AllStations.vec().empty() ? Stations() : Profile->AllStations.vec();
  for (size_t i = 0; i < all.size(); ++i)
    if (!all[i].Depth.empty()) SectionTop = i == 0 ? all[i].Depth[0] : std::min(SectionTop, all[i].Depth[0]);
  if (Ready) PlaceExtent();
  // The marks stand at depths that may have changed; cleared, they are built again by
  // HighlightStation below.
  StationMarks->Clear();
  DrawAllCells();
  if (LineProject) HighlightStation(LineProject->CurrentStation);
}

void TModelSection::DrawImage(QPainter& painter) {
  if (BackgroundVisible && !BackgroundPicture.isNull()) {
    const ChartAxis& bottom = BottomAxis();
    const ChartAxis& left = LeftAxis();
    const QRectF target(QPointF(bottom.ValueToPosition(BackgroundRect[0]), left.ValueToPosition(BackgroundRect[1])),
                        QPointF(bottom.ValueToPosition(BackgroundRect[2]), left.ValueToPosition(BackgroundRect[3])));
    painter.save();
    painter.setClipRect(PlotRect());
    // The rectangle holds x and depth of two corners. The axes can turn them round, and
    // normalized() puts them back in order for drawing.
    painter.drawImage(target.normalized(), BackgroundPicture);
    painter.restore();
  }
  if (!Ready || SectionExtent->Count() < 2) return;
  const QRect r = ImageRect();
  // The size is compared as well as the flag, because a resize can reach the paint without any
  // call to RedrawImage. Queued columns come second: after a full painting there are none left.
  if (imageDirty_ || r.size() != imageRect_.size()) PaintAll();
  PaintPendingColumns();
  imageRect_ = r;
  if (SectionBitmap.isNull()) return;
  painter.save();
  painter.setClipRect(PlotRect());
  // Over a background picture the section is half transparent.
  if (BackgroundVisible && !BackgroundPicture.isNull()) painter.setOpacity(0.5);
  painter.drawImage(r.topLeft(), SectionBitmap);
  painter.restore();
}

// --- station marks and picking ---

void TModelSection::HighlightStation(int s, int) {
  if (s < 0 || !Ready || s >= static_cast<int>(ColumnExtents.size()) || !Carries(s)) return;
  const arStationData& S = Stations();
  const ChartColor red = ChartRgb(255, 0, 0);
  // Equal counts are taken to mean that the marks still belong to these stations, so only colours
  // are changed. Code that moves stations has to clear the marks first.
  if (StationMarks->Count() == static_cast<int>(S.size())) {
    // Only the marks whose colour changes are set, and the chart is asked
    // for one repaint below instead of one per mark.
    const bool locked = ChartRepaintLocked;
    ChartRepaintLocked = true;
    for (int i = 0; i < StationMarks->Count(); ++i) {
      const ChartColor c = i == s ? red : kColorBlack;
      if (StationMarks->ValueColor(i) != c) StationMarks->SetValueColor(i, c);
    }
    // The earlier value is put back, not false, so a lock held by the caller stays in force.
    ChartRepaintLocked = locked;
  } else {
    const bool locked = ChartRepaintLocked;
    ChartRepaintLocked = true;
    StationMarks->Clear();
    for (int i = 0; i < static_cast<int>(S.size()); ++i)
      StationMarks->AddXY(S[i].Position, S[i].TopDepth, QString::fromStdString(S[i].Title),
                          i == s ? red : kColorBlack);
    ChartRepaintLocked = locked;
  }
  // The current station's name shows whatever names crowd round it.
  StationMarks->Marks.FirstMark = s;
  Repaint();
}

void TModelSection::SelectStation(int station) {
  if (OnChangeStation) OnChangeStation(station);
  if (LineProject) CurrentViews().ShowStation(*LineProject, station, false);
}

// --- legend and misfit bars ---

void TModelSection::AfterDraw(QPainter& painter) {
  const QRect plot = PlotRect();
  // The outline inverts what lies under it, so it comes before the boundaries and boreholes are
  // drawn.
  DrawHoverOutline(painter);
  DrawBoundaries(painter);
  if (ColorBarVisible) DrawColorScale(painter, plot.right() + 5, plot.top(), plot.height(), 15);
  if (Ready) DrawBoreholes(painter);
  if (Ready) DrawMisfitBars(painter);
  // Reset last, after DrawBoreholes has had the chance to see it.
  BoreholesDirty = false;
}

void TModelSection::DrawColorScale(QPainter& painter, int left, int top, int height, int width) {
  if (LevelColors.empty() || height <= 0) return;
  painter.save();
  painter.setFont(AxisFont.ToQFont());
  const QFontMetrics fm = painter.fontMetrics();
  const double e = fm.boundingRect("123").height();
  const int N = static_cast<int>(LevelColors.size());
  const double t = static_cast<double>(height) / N;
  const arofintM& table = Palette.ColorTable;
  const int f = static_cast<int>(table.size()) - 1;
  const int right = left + width;
  const int levels = static_cast<int>(Levels.size());
  // Holds the lower edge of the last label. It starts above the chart so that the first label is
  // not held back.
  double m = -10.0;
  for (int i = 0; i < N; ++i) {
    const double u = top + i * t;
    if (Palette.Stepped || f < 0) {
      // Both edges are rounded from exact positions, so steps meet without gaps: 100 pixels in 7
      // steps give edges at 0, 14, 29 and 43. The highest band is at the top, hence the reversed
      // index. The extra pixel of width reaches under the frame's right line.
      const int y0 = Nearest(u), y1 = Nearest(top + t * (i + 1));
      painter.fillRect(QRect(left, y0, width + 1, y1 - y0), ToQColor(LevelColors[N - 1 - i]));
    } else {
      for (int j = Nearest(u); j < Nearest(top + t * (i + 1)); ++j) {
        // Turns a pixel row into a table index that falls downwards. With 100 entries and 200
        // pixels, row 100 gives 50; the top row gives 100 and is clamped to 99.
        const double a = std::clamp((f + 1) - static_cast<double>(j - top) / height * (f + 1), 0.0, double(f));
        painter.setPen(ToQColor(table[Nearest(a)]));
        painter.drawLine(left, j, right, j);
      }
    }
    // Ticks belong to the borders between steps. With 10 levels and 11 colours, i = 1 is level 9
    // and i = 10 is level 0; the top edge has none.
    if (i >= 1 && levels - i >= 0 && levels - i < levels) {
      painter.setPen(Qt::black);
      painter.drawLine(right, Nearest(u), right + 3, Nearest(u));
      // A label that would overlap the one above is left out, but its tick stays.
      if (u - e / 2.0 >= m) {
        const QString text = QString::fromStdString(LevelToStr(levels - i, Levels, 1.0));
        painter.drawText(right + 6, Nearest(u - e / 2.0) + fm.ascent(), text);
        m = u + e / 2.0;
      }
    }
  }
  painter.setPen(Qt::black);
  if (ParamIndex >= 0 && ParamIndex < ParamKindCount)
    DrawHtmlText(painter, left, Nearest(top - e - 3.0), ParamCaption(ParamIndex));
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(left, top, width, height));
  painter.restore();
}

void TModelSection::DrawMisfitBars(QPainter& painter) {
  if (!PlotRmsColorbar || !LineProject || LineProject->ModelSection != this) return;
  // The bars fill rows 1 to 6 above the plot. A plot top at 7 is too close and 8 is enough.
  if (std::abs(2 - PlotRect().top()) < 6) return;
  const arStationData& S = Stations();
  bool any = false;
  for (const StationData& s : S) any = any || s.Misfit != MissingValue;
  if (!any) return;
  const arofintM& colors = MisfitColors();
  const ChartAxis& bottom = BottomAxis();
  painter.save();
  for (size_t i = 0; i < S.size(); ++i) {
    const double m = S[i].Misfit;
    if (m == MissingValue) continue;
    // Each bar reaches halfway to its neighbours, and the outer ones end at their own station. For
    // positions 0, 100 and 300 the middle bar runs from 50 to 200.
    const double a = i == 0 ? S[i].Position : (S[i - 1].Position + S[i].Position) / 2.0;
    const double b = i + 1 == S.size() ? S[i].Position : (S[i].Position + S[i + 1].Position) / 2.0;
    const int xa = Nearest(bottom.ValueToPosition(a)), xb = Nearest(bottom.ValueToPosition(b));
    // Misfits from 0 to 15 spread over the table: 7.5 gives entry 50, and 15 or more the last one,
    // 99.
    const int c = colors[std::clamp(Nearest(std::min(std::max(m / 15.0 * 100.0, 0.0), 99.0)), 0, 99)];
    painter.setPen(ToQColor(c));
    painter.setBrush(ToQColor(c));
    painter.drawRect(QRect(QPoint(std::min(xa, xb), 1), QPoint(std::max(xa, xb), 6)));
  }
  painter.restore();
}

// --- the section picture ---

bool TModelSection::SaveSecImage(const std::string& fileName, std::string* message) {
  // A section not painted since its last change (or never shown) is laid
  // out and painted at its size first.
  PaintPendingColumns();
  // The returned image is not needed: rendering the chart runs DrawImage, which fills
  // SectionBitmap on the way.
  if (imageDirty_ || SectionBitmap.isNull()) ToImage(size());
  if (SectionBitmap.isNull()) {
    if (message) *message = "The model section has no picture to save";
    return false;
  }
  const size_t slash = fileName.find_last_of("/\\"), dot = fileName.find_last_of('.');
  // A dot counts as an extension only after the last slash, so "a.b/line" stays whole and
  // "a.b/line.sec" becomes "a.b/line".
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? fileName.substr(0, dot) : fileName;
  const std::string bmp = stem + ".bmp";
  // The transparent background keeps its colour RGB(255, 255, 254) in the file.
  QImage picture(SectionBitmap.size(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(SectionBitmap.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) out[x] = qAlpha(in[x]) == 0 ? qRgb(255, 255, 254) : (in[x] | 0xFF000000u);
  }
  QSaveFile file(QString::fromStdString(bmp));
  // QSaveFile replaces an existing file only on commit, so a failed write leaves the old picture.
  // The picture goes first, so a new .sec file is not written without it.
  if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "BMP") || !file.commit()) {
    if (message) *message = "Cannot write " + bmp;
    return false;
  }
  const ChartAxis& left = LeftAxis();
  auto elevation = [&](double depth) {
    // The same formula as the axis labels, so the file holds elevations and not depths.
    const double e = (depth + left.LabelOffset) * left.LabelFactor;
    return e == 0.0 ? 0.0 : e;  // no "-0" in the file
  };
  // The first line names the picture, the second gives left, top, right and bottom.
  const std::string text = bmp + "\r\n" + FloatToStr23(SectionLeft) + FloatToStr23(elevation(SectionTop)) +
                           FloatToStr23(SectionRight) + FloatToStr23(elevation(MaxDepth)) + "\r\n";
  return WriteFileAtomically(stem + ".sec", text, message);
}

// --- settings ---

void TModelSection::SaveSettings() {
  if (!SettingsStore) return;
  // Kept apart from the pseudo-sections' "PS" sections: the two charts share
  // key names, and one section would hand each the other's palette and levels.
  const std::string section = "MS" + std::to_string(ProgramStyle) + std::to_string(ParamIndex);
  ChartSettingsStore& st = *SettingsStore;
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  st.WriteString(section, "pal", Palette.ToText());
  st.WriteString(section, "Numlevels", std::to_string(NumLevels));
  st.WriteString(section, "DrawLabels", flag(DrawLabels));
  WritePixelMargins(st, section, marginPixels_);
  st.WriteString(section, "CBVisible", flag(ColorBarVisible));
  st.WriteString(section, "JoinedLevelScale", flag(JoinedLevelScale));
  st.WriteString(section, "axisfont", FontToStr(ToFontRecord(AxisFont)));
  st.WriteString(section, "marksfont", FontToStr(ToFontRecord(MarksFont)));
  st.WriteString(section, "drawborder", flag(DrawBorder));
  SaveAxesSettings(st, std::to_string(ProgramStyle) + "_ms");
  SaveSeriesStyle(st, std::to_string(ProgramStyle) + "_ms_st", StationMarks);
}

void TModelSection::LoadSettings() {
  if (!SettingsStore || SettingsStore->IgnoreStoredStyles()) return;
  const std::string section = "MS" + std::to_string(ProgramStyle) + std::to_string(ParamIndex);
  ChartSettingsStore& st = *SettingsStore;
  SettingsReader r(st, section);
  if (const std::string t = r.Text("pal"); !r.Missing(t)) Palette.FromText(t);
  // Runs even if no palette was stored, since the colour scale reads the table and it must match
  // the palette in use.
  Palette.BuildEvenColorTable(ColorTableSize);
  r.Int("Numlevels", NumLevels, 1, 1000);
  r.Bool("DrawLabels", DrawLabels);
  // Starts from the present margins, so that missing entries need not change them, and goes
  // through SetMarginPixels so that the chart takes them over at once.
  int margins[4] = {marginPixels_[0], marginPixels_[1], marginPixels_[2], marginPixels_[3]};
  r.Margins(margins);
  SetMarginPixels(margins[0], margins[1], margins[2], margins[3]);
  r.Bool("CBVisible", ColorBarVisible);
  r.Bool("JoinedLevelScale", JoinedLevelScale);
  r.Font("axisfont", AxisFont);
  r.Font("marksfont", MarksFont);
  r.Bool("drawborder", DrawBorder);
  LoadAxesSettings(st, std::to_string(ProgramStyle) + "_ms");
  // Set after the axes are loaded, since a stored angle would otherwise win over the upright
  // titles.
  LeftAxis().TitleAngle = 0;
  BottomAxis().TitleAngle = 0;
  LoadSeriesStyle(st, std::to_string(ProgramStyle) + "_ms_st", StationMarks);
  // The marks keep their own colours and turned labels whatever the stored style says.
  StationMarks->ColorEachPoint = true;
  StationMarks->Marks.Visible = true;
  StationMarks->Marks.ReserveRoom = true;
  StationMarks->Marks.Angle = 90;
  StationMarks->Marks.Transparent = true;
  StationMarks->Marks.Thin = true;
}
