/*
 * Shows values at scattered or gridded points as a coloured section on a chart. Points go into
 * Vertices from slot 1, so PointCount is one more than their number; they are joined into
 * triangles, levels cut the value range into bands, and RenderImage maps the coordinates to the
 * axes and records bands and isolines as a replayable picture. The order is AddPoint, Triangulate
 * or TriangulateGrid, ComputeLevels, RenderImage. Painting then replays that picture, over a
 * smooth image in smooth mode, with the labels and colour bar on top. The picture, its raster, the
 * smooth image and the label places are reused between paints.
 */
#include "sections/ui/pseudo_section.h"

#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "chartkit/chart_settings_store.h"
#include "chartkit/tagged_text.h"
#include "core/atomic_file.h"
#include "core/command_failure.h"
#include "core/export_progress.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/station_data.h"
#include "sections/levels.h"
#include "sections/smooth_raster.h"
#include "sections/ui/section_common.h"

namespace {

// Draws the shapes of the contour picture in picture units.
class PictureSink : public ContourSink {
 public:
  PictureSink(ContourPicture& picture, const TPseudoSection& section) : picture_(picture), s_(section) {}
  void FillPolygon(const ContourPath& polygon, int color) override { picture_.Fill(ToPoints(polygon), ToQColor(color)); }
  void DrawPolyline(const ContourPath& line, int color) override { picture_.Line(ToPoints(line), ToQColor(color)); }

 private:
  // Moves XMin, YMin to 0 and scales so that the far corner lands on MetaWidth, MetaHeight, then
  // rounds to whole units. The section's extent must therefore be stored before anything is drawn
  // through the sink.
  QPolygonF ToPoints(const ContourPath& path) const {
    QPolygonF out;
    out.reserve(static_cast<int>(path.size()));
    for (const ContourPoint& p : path)
      out << QPointF(std::nearbyint((p.x - s_.XMin) * s_.MetaScaleX),
                     std::nearbyint((p.y - s_.YMin) * s_.MetaScaleY));
    return out;
  }
  ContourPicture& picture_;
  const TPseudoSection& s_;
};

}  // namespace

void ContourPicture::Touch() {
  // One counter serves all pictures and is atomic, so pictures made on different threads get
  // different serials too. The caches compare serials to learn whether a picture is still the one
  // that they were made from.
  static std::atomic<quint64> counter{0};
  serial_ = ++counter;
}

// Draws the items from begin up to but not including end, both held within the list, and returns
// whether the colours it used were opaque. PlayContours plays runs of the picture this way.
bool ContourPicture::Play(QPainter& painter, int begin, int end) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // A zoomed picture: the items wholly outside the clip (and two pixels
  // around it, for the outlines) are passed over.
  const QTransform toDevice = painter.combinedTransform();
  QRectF reach;
  // The test below works on upright rectangles, so it is used only where the transform at most
  // shifts and scales; the scales are divided by and must not be 0.
  if (painter.hasClipping() && toDevice.type() <= QTransform::TxScale && toDevice.m11() != 0.0 &&
      toDevice.m22() != 0.0) {
    // Two device pixels in picture units: at a scale of 0.5 the margin is 4 units.
    const double mx = 2.0 / std::abs(toDevice.m11()), my = 2.0 / std::abs(toDevice.m22());
    reach = painter.clipBoundingRect().adjusted(-mx, -my, mx, my);
  }
  QColor penColor;
  bool havePen = false, brushSet = false, brushFilled = false, opaque = true;
  begin = std::max(begin, 0);
  end = std::min(end, Count());
  for (int i = begin; i < end; ++i) {
    const Item& item = items_[static_cast<size_t>(i)];
    if (!reach.isEmpty()) {
      const QRectF b = item.Points.boundingRect();
      // A level or upright line has a rectangle without area, which intersects reports as outside,
      // so such items are drawn untested.
      if (!b.isEmpty() && !reach.intersects(b)) continue;
    }
    // Neighbouring items mostly share a colour: the pen and the brush are
    // set only when it changes.
    if (!havePen || item.Color != penColor) {
      // Width 0 gives a pen one device pixel wide at whatever scale the picture is played.
      painter.setPen(QPen(item.Color, 0));
      penColor = item.Color;
      opaque = opaque && item.Color.isValid() && item.Color.alpha() == 255;
      havePen = true;
      brushSet = false;
    }
    if (item.Filled) {
      if (!brushSet || !brushFilled) painter.setBrush(item.Color);
      brushSet = brushFilled = true;
      painter.drawPolygon(item.Points);
    } else {
      if (!brushSet || brushFilled) painter.setBrush(Qt::NoBrush);
      brushSet = true;
      brushFilled = false;
      painter.drawPolyline(item.Points);
    }
  }
  painter.restore();
  return opaque;
}

TPseudoSection::TPseudoSection(QWidget* parent) : Chart(parent) {
  Vertices.resize(4);
  Triangles.resize(4);

  // The pointers of this series are hidden. RenderImage puts the section's two corners in it, and
  // ImageRect reads them back to find where the section lies on the screen.
  ImageSeries = AddSeries(SeriesKind::Point);
  ImageSeries->Pointer.Visible = false;
  ImageSeries->Pointer.InflateMargins = false;
  ImageSeries->ShowInLegend = false;
  ImageSeries->NotClickable = true;

  GridPointSeries = AddSeries(SeriesKind::Point);
  GridPointSeries->ShowInLegend = false;
  GridPointSeries->Pointer.Style = psCircle;
  GridPointSeries->Pointer.HorizSize = GridPointSeries->Pointer.VertSize = 2;
  GridPointSeries->Pointer.Pen.Color = kColorBlack;
  GridPointSeries->Pointer.Brush.Style = bsClear;
  GridPointSeries->Pointer.InflateMargins = false;
  GridPointSeries->SeriesColor = kColorBlack;
  GridPointSeries->Marks.Font.Size = 6;
  GridPointSeries->Marks.Transparent = true;
  GridPointSeries->SetActive(false);

  StationMarkSeries = AddSeries(SeriesKind::Point);
  StyleStationMarks(*StationMarkSeries);
  StationMarkSeries->SeriesColor = kColorBlack;
  StationMarkSeries->ExcludeFromAutoY = true;

  Title.Visible = false;
  Legend.Visible = false;
  BackColor = kColorWhite;
  PlotColor = kColorWhite;
  AllowPanning = false;
  resize(783, 324);
  ApplyPixelMargins();

  ChartAxis& left = LeftAxis();
  left.Inverted = true;
  left.SetLogarithmic(true);
  // Decades read as powers of ten, as on the station charts, not "1e-05" beside "0.0001".
  left.LabelsExponent = true;
  left.Grid.Visible = false;
  left.StartPosition = 5;
  left.MinorTickCount = 1;
  left.AxisPen.Visible = false;
  left.TitleCaption = ChannelAxisCaption();
  left.TitlePosition = 1;
  ChartAxis& bottom = BottomAxis();
  bottom.Grid.Visible = false;
  bottom.MinorTickCount = 1;
  bottom.LabelsOnAxis = false;
  bottom.LabelsSeparation = 100;
  bottom.AxisPen.Visible = false;
  bottom.TitleCaption = LengthCaption("x");
  bottom.TitlePosition = 3;
  // The section draws on the left and bottom axes only.
  TopAxis().Visible = false;
  RightAxis().Visible = false;
  RememberAxes();

  // Both palettes are held continuous here; with SteppedAllowed off the palette editor hides its
  // step controls for them.
  for (TGradPalette* p : {&FillPalette, &IsolinePalette}) {
    p->SetDefaultPalette();
    p->BuildEvenColorTable(1023);
    p->Stepped = false;
    p->SteppedAllowed = false;
  }
  IsolinePalette.Colors = {ChartRgb(255, 0, 0), ChartRgb(255, 255, 0), ChartRgb(0, 128, 0),
                           ChartRgb(0, 0, 255)};
  IsolinePalette.Positions.clear();
  IsolinePalette.NormalizePositions();
  AxisFont.Name = "arial";
  AxisFont.Size = 8;

  // The image is drawn before the series, so the station marks and grid points lie over it; colour
  // bar and isoline labels come after the rest of the chart.
  OnBeforeDrawSeries = [this](QPainter& painter) { DrawImage(painter); };
  OnAfterDraw = [this](QPainter& painter) { AfterDraw(painter); };
  OnMouseMove = [this](Qt::KeyboardModifiers mods, int x, int y) {
    // MouseY keeps the plain axis value, while the readout passes it through DisplayValue, so the
    // two can differ once an offset or factor is set.
    MouseX = BottomAxis().CalcPosPoint(x);
    MouseY = LeftAxis().CalcPosPoint(y);
    MouseReadout = QString::fromStdString("x " + FloatToStrFixed(MouseX, 3, true) + ", y " +
                                          FloatToStrFixed(LeftAxis().DisplayValue(MouseY), 3, true));
    MouseZoneAt(x, y);
    ShowMarksTip(x, y);
    if (OnMouseMoveData) OnMouseMoveData(this, mods, x, y);
  };
  OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
    MouseDown(button, mods, x, y);
  };
  OnClickSeries = [this](ChartSeries& series, int index, Qt::MouseButton button) {
    ClickSeries(series, index, button);
  };
  // An axis that changes its scale changes the working coordinates.
  auto axisChanged = [this](ChartAxis&) {
    // RenderImage itself adjusts the axes and can so trigger this handler; the flag keeps it from
    // calling itself again.
    if (!inRender_) RenderImage();
  };
  LeftAxis().OnAxisChange = axisChanged;
  BottomAxis().OnAxisChange = axisChanged;
}

TPseudoSection::~TPseudoSection() {
  WithoutThrowing("saving the pseudo-section's settings", [this] { SaveSettings(); });
}

double TPseudoSection::VerticalOffset() const { return AxisOf(AxisSide::Left).LabelOffset; }
double TPseudoSection::VerticalFactor() const { return AxisOf(AxisSide::Left).LabelFactor; }

// Changes how heights are shown and leaves the points as they are. SaveXYZ applies the same pair
// as (y + offset) * factor: with 100 and 0.001, y = 1900 is written as 2.
void TPseudoSection::SetVerticalDisplay(double offset, double factor) {
  LeftAxis().LabelOffset = offset;
  LeftAxis().LabelFactor = factor;
}

void TPseudoSection::SetValueUnit(const QString& unit) {
  ColorBarCaption = unit;
  // The flag makes the bar use this caption even if it is empty, where it would otherwise fall
  // back on the label of the data kind.
  UseColorBarCaption = true;
}

void TPseudoSection::SetMarginPixels(int left, int right, int top, int bottom) {
  marginPixels_[0] = left;
  marginPixels_[1] = right;
  marginPixels_[2] = top;
  marginPixels_[3] = bottom;
  ApplyPixelMargins();
}

void TPseudoSection::ApplyPixelMargins() { ::ApplyPixelMargins(*this, marginPixels_); }

void TPseudoSection::resizeEvent(QResizeEvent* e) {
  ApplyPixelMargins();
  smoothDirty_ = true;
  Chart::resizeEvent(e);
}

// --- points and triangles ---

bool TPseudoSection::AddPoint(double x, double y, double value, bool columnEnd) {
  // Slot 0 holds no point: a count cleared to 0 (or below) starts at 1, so
  // that the first point is not lost in slot 0.
  if (PointCount < 1) PointCount = 1;
  // PointCount is the next free slot: the first point goes to 1 and leaves PointCount at 2, which
  // is why loops run from 1 to PointCount - 1.
  const int k = PointCount;
  // Keep at least three spare slots after the last point for the
  // super-triangle of the triangulation.
  if (static_cast<int>(Vertices.size()) - 1 - 4 < k) Vertices.resize(Vertices.size() + 999);
  // Taken after the resize, which may move the array and leave an earlier reference dangling.
  dVertex3d& v = Vertices[k];
  // Compared with the stored coordinates: the working ones of an earlier
  // fill are mapped for logarithmic axes and would always differ.
  const bool changed = v.DisplayX != x || v.DisplayY != y;
  v.X = x;
  v.Y = y;
  v.Value = value;
  v.ColumnEnd = columnEnd;
  v.DisplayX = x;
  v.DisplayY = y;
  // The label is the value as given (the levels may move the value a
  // little afterwards); the same value in the slot again keeps its text.
  if (labelValues_.size() <= static_cast<size_t>(k)) labelValues_.resize(static_cast<size_t>(k) + 1, std::nan(""));
  double& made = labelValues_[static_cast<size_t>(k)];
  // Compared bit by bit, since a NaN is unequal to itself under == and its label would be made
  // again at each refill.
  if (std::memcmp(&made, &value, sizeof value) != 0) {
    v.Label = FloatToStrFixed(value, 0, true);
    made = value;
  }
  ++PointCount;
  return changed;
}

void TPseudoSection::ComputeAutoRange() {
  arofdoubleM values;
  // PointCount can still be 0, and a reserve of -1 would turn into a huge unsigned size.
  values.reserve(std::max(0, PointCount - 1));
  for (int i = 1; i < PointCount; ++i) values.push_back(Vertices[i].Value);
  ::ComputeAutoRange(values, AutoMin, AutoMax);
}

void TPseudoSection::ApplyColorLimits(bool gridRule) {
  ComputeAutoRange();
  // The user's limits count only if switched on, in rising order, not marked missing and, on a
  // logarithmic scale, above 0 at the low end. If a test fails, UserMin and UserMax are themselves
  // replaced by the automatic range below.
  bool user = (UserMin > 0.0 || !LogScale) && UserMax > UserMin && UserMin != MissingValue && UseUserLimits;
  if (user && !gridRule && DataIndex >= 0) {
    // The permitted ranges are looked up at 0 or 1; DataIndex 2 and up share entry 1. A grid
    // section skips this check.
    const int kind = std::min(DataIndex, 1);
    user = DataKindMinValue[kind] <= UserMin && UserMax <= DataKindMaxValue[kind];
  }
  if (user) {
    ColorMax = UserMax;
    ColorMin = UserMin;
  } else {
    ColorMax = UserMax = AutoMax;
    ColorMin = UserMin = AutoMin;
  }
  // One value throughout gives a range without width; a section of 50s gets 5 to 500 instead.
  if (ColorMin == ColorMax) {
    ColorMin /= 10.0;
    ColorMax *= 10.0;
  }
}

void TPseudoSection::StoreExtent(const SectionExtent& e) {
  XMin = e.XMin;
  XMax = e.XMax;
  YMin = e.YMin;
  YMax = e.YMax;
  XRange = XMax - XMin;
  YRange = YMax - YMin;
  // These factors turn the extent into picture units. A section without width or height gets no
  // contour picture on screen, because DrawImage tests XRange and YRange before playing it.
  MetaScaleX = MetaWidth / XRange;
  MetaScaleY = MetaHeight / YRange;
}

// Needs at least three points, hence PointCount > 3. With rebuild false the triangles and the
// extent are kept and just the colour limits and point labels are brought up to date, which suits
// a refill whose places have not changed.
void TPseudoSection::Triangulate(bool rebuild) {
  const int n = PointCount - 1;
  if (PointCount > 3) {
    const SectionExtent ext = VertexExtent(Vertices, n, false);
    ApplyColorLimits(false);
    if (rebuild) {
      StoreExtent(ext);
      TriangleCount = DelaunayTriangulate(Vertices, n, ext, Triangles);
      BuildAdjacency(Triangles, TriangleCount);
      TrimView view;
      view.mode = TrimMode;
      const QRect plot = PlotRect();
      view.width = plot.isEmpty() ? width() : plot.width();
      view.height = plot.isEmpty() ? height() : plot.height();
      TrimBoundary(Triangles, Vertices, TriangleCount, ext, view);
    }
  }
  FillGridPointSeries();
}

void TPseudoSection::TriangulateGrid(int nx, int ny) {
  // The product is taken in 64 bits, as 50000 * 50000 would overflow an int. Points beyond nx * ny
  // are dropped from the section by the next line.
  if (nx < 1 || ny < 1 || static_cast<long long>(nx) * ny + 1 > PointCount) return;
  PointCount = nx * ny + 1;
  ApplyColorLimits(true);
  StoreExtent(VertexExtent(Vertices, PointCount - 1, false));
  TriangleCount = BuildGridTriangles(Triangles, nx, ny);
  for (int i = 1; i < PointCount; ++i) Vertices[i].Value = NudgeOffLevels(Levels, Vertices[i].Value, true);
  FillGridPointSeries();
}

void TPseudoSection::FillGridPointSeries() {
  // The labels are the texts made in AddPoint, so they show the values as given and not the nudged
  // ones.
  GridPointSeries->Clear();
  GridPointSeries->SetActive(DrawGrid);
  GridPointSeries->Marks.Visible = DrawGrid;
  for (int i = 1; i < PointCount; ++i)
    GridPointSeries->AddXY(Vertices[i].DisplayX, Vertices[i].DisplayY,
                           QString::fromStdString(Vertices[i].Label));
}

// --- levels ---

void TPseudoSection::ComputeLevels() {
  if (NumLevels <= 0 || (TriangleCount == 0 && !PointsOnly) || PointCount < 3) return;
  // Fixed levels hold only while their number matches NumLevels; after a change new levels,
  // colours and visibility flags are made.
  if (static_cast<int>(Levels.size()) != NumLevels) LevelsFixed = false;
  if (!(UseUserLimits && LevelsFixed)) Levels = MakeLevels(NumLevels, ColorMin, ColorMax, LogScale);
  Levels.resize(NumLevels);
  // N levels part the values into N + 1 bands: 5 levels need 6 fill colours and 5 isoline colours.
  FillColors.resize(NumLevels + 1);
  IsoColors.resize(NumLevels);
  if (!LevelsFixed) {
    LevelVisible.assign(NumLevels, 1);
    FillColors = FillPalette.GetContinuousColorTable(NumLevels);
    IsoColors = IsolinePalette.GetContinuousColorTable(NumLevels - 1);
    IsoColors.resize(NumLevels);
  }
  for (int i = 1; i < PointCount; ++i) Vertices[i].Value = NudgeOffLevels(Levels, Vertices[i].Value, false);
}

int TPseudoSection::ValueToColor(double value) const {
  if (FillColors.empty()) return 0;
  const int band = ValueBand(Levels, value);
  return FillColors[std::min<size_t>(band, FillColors.size() - 1)];
}

double TPseudoSection::ValueToTexCoord(double v) const { return TextureCoordinate(v, ColorMin, ColorMax, LogScale); }

// --- the pictures ---

void TPseudoSection::ClearPicture() {
  ContourMetafile = ContourPicture();
  SmoothImage = QImage();
  smoothDirty_ = true;
}

void TPseudoSection::TakeContourInputs(ContourInputs& in) const {
  const int n = std::max(0, PointCount - 1);
  // Flattened into plain numbers so that DrawContours can compare two states with ==. Slot 0 is
  // left out: point 1 fills places 0 to 2.
  in.Vertices.resize(static_cast<size_t>(n) * 3);
  for (int i = 0; i < n; ++i) {
    const dVertex3d& v = Vertices[i + 1];
    in.Vertices[3 * i] = v.X;
    in.Vertices[3 * i + 1] = v.Y;
    in.Vertices[3 * i + 2] = v.Value;
  }
  const int t = std::max(0, TriangleCount);
  // 13 numbers a triangle: four groups of three and the Hidden flag.
  in.Triangles.resize(static_cast<size_t>(t) * 13);
  for (int k = 0; k < t; ++k) {
    const dTriangle& T = Triangles[k + 1];
    int* o = &in.Triangles[static_cast<size_t>(k) * 13];
    for (int l = 0; l < 3; ++l) {
      o[l] = T.V[l];
      o[3 + l] = T.N[l];
      o[6 + l] = T.E[l];
      o[9 + l] = T.B[l];
    }
    o[12] = T.Hidden;
  }
  in.Levels = Levels;
  in.FillColors = FillColors;
  in.IsoColors = IsoColors;
  in.LevelVisible = LevelVisible;
  in.Frame[0] = XMin;
  in.Frame[1] = YMin;
  in.Frame[2] = MetaScaleX;
  in.Frame[3] = MetaScaleY;
  // One bit for each switch: smooth mode with lines is 1 + 2 = 3, and labels add 4.
  in.Switches = (SmoothMode ? 1 : 0) | (LinesVisible ? 2 : 0) | (IsolineLabelsVisible ? 4 : 0) | (PointsOnly ? 8 : 0);
}

void TPseudoSection::DrawContours() {
  // A section refilled with the same points, levels and colours (a redraw,
  // another station picked) keeps its picture: making it again costs what
  // the triangles do.
  ContourInputs now;
  if (PointCount >= 3) {
    TakeContourInputs(now);
    // The serial shows that the picture at hand is the one made from the remembered inputs and not
    // one cleared or replaced since. A NaN among the vertices makes the comparison fail, and the
    // picture is then made anew.
    if (!ContourMetafile.isNull() && ContourMetafile.Serial() == contourInputs_.Serial &&
        now.Switches == contourInputs_.Switches && std::equal(now.Frame, now.Frame + 4, contourInputs_.Frame) &&
        now.Vertices == contourInputs_.Vertices && now.Triangles == contourInputs_.Triangles &&
        now.Levels == contourInputs_.Levels && now.FillColors == contourInputs_.FillColors &&
        now.IsoColors == contourInputs_.IsoColors && now.LevelVisible == contourInputs_.LevelVisible) {
      // The isoline colours were made distinct when the picture was drawn;
      // the labels are placed again as after every drawing.
      if (LinesVisible && IsolineLabelsVisible && !PointsOnly)
        std::fill(LabelPlacementKey, LabelPlacementKey + 4, -1);
      return;
    }
  }
  // Forgotten before the drawing starts, so that a picture left empty or half made is not taken
  // for a finished one next time.
  contourInputs_ = ContourInputs();
  ContourMetafile = ContourPicture();
  if (PointCount < 3) return;
  ContourMetafile.Begin();
  PictureSink sink(ContourMetafile, *this);
  // In smooth mode the colours come from the raster of RenderSmoothFrame, so the picture then
  // holds isolines alone.
  if (!SmoothMode)
    for (int t = 1; t <= TriangleCount; ++t)
      if (!Triangles[t].Hidden) FillTriangleBands(Vertices, Triangles, t, Levels, FillColors, sink);
  if (LinesVisible) {
    if (IsolineLabelsVisible && !PointsOnly) {
      // The key starts with a width, which is not negative, so -1 matches no placement and forces
      // a new one.
      std::fill(LabelPlacementKey, LabelPlacementKey + 4, -1);
      // PlaceIsolineLabels recognises a line by its pixel colour; two levels of one colour, or a
      // line coloured like a band, could not be told apart.
      MakeIsolineColorsDistinct(IsoColors, FillColors, LevelVisible);
    }
    // Flags left from another number of levels would hide the wrong lines, so they count only when
    // the lengths agree.
    const bool useFlags = LevelVisible.size() == Levels.size();
    for (size_t k = 0; k < Levels.size() && k < IsoColors.size(); ++k) {
      if (useFlags && !LevelVisible[k]) continue;
      for (const IsolinePath& line : TraceIsolines(Vertices, Triangles, TriangleCount, Levels[k]))
        sink.DrawPolyline(SmoothPolyline(line.points, line.closed), IsoColors[k]);
    }
  }
  // Copied again because the colours may have been changed above. With the earlier copy the next
  // call would find a difference and redraw without need.
  now.IsoColors = IsoColors;
  now.Serial = ContourMetafile.Serial();
  contourInputs_ = std::move(now);
}

// A linear axis keeps s, a signed logarithmic one uses its own transform, and a plain logarithmic
// one takes log10, so 1000 becomes 3. The last needs s above 0, since log10 gives minus infinity
// at 0 and NaN below.
double TPseudoSection::WorkingCoordinate(const ChartAxis& axis, double s) {
  if (!axis.Logarithmic()) return s;
  if (axis.Mapping().mode == AxisMapping::SignedLog) return axis.Mapping().Transform(s);
  return std::log10(s);
}

void TPseudoSection::UpdateExtent() {
  if (PointCount < 4) return;
  StoreExtent(VertexExtent(Vertices, PointCount - 1, false));
}

void TPseudoSection::RenderImage() {
  if (PointCount < 4) return;
  inRender_ = true;
  // The extent in the coordinates as given, because the axes do their own logarithm; UpdateExtent
  // below takes the mapped ones for the picture.
  const SectionExtent stored = VertexExtent(Vertices, PointCount - 1, true);
  if (ImageSeries->Count() == 2) {
    ImageSeries->SetXValue(0, stored.XMin);
    ImageSeries->SetYValue(0, stored.YMin);
    ImageSeries->SetXValue(1, stored.XMax);
    ImageSeries->SetYValue(1, stored.YMax);
  } else {
    ImageSeries->Clear();
    ImageSeries->AddXY(stored.XMin, stored.YMin);
    ImageSeries->AddXY(stored.XMax, stored.YMax);
  }
  // The axes settle before the points are mapped, since WorkingCoordinate reads the axis mapping.
  // The new extent follows the mapping in turn, and the contours need both.
  LeftAxis().AdjustRange();
  BottomAxis().AdjustRange();
  for (int i = 1; i < PointCount; ++i) {
    Vertices[i].X = WorkingCoordinate(BottomAxis(), Vertices[i].DisplayX);
    Vertices[i].Y = WorkingCoordinate(LeftAxis(), Vertices[i].DisplayY);
  }
  UpdateExtent();
  smoothDirty_ = true;
  DrawContours();
  inRender_ = false;
  Repaint();
}

void TPseudoSection::RenderWithStationMarks() {
  RenderImage();
  DrawStationMarks(HighlightedStation);
}

void TPseudoSection::ResetImage() {
  smoothDirty_ = true;
  RenderImage();
}

// The corners are not put in order: the direction of an axis can make right less than left or
// bottom less than top, and PictureTransform uses the sign to flip the picture. RenderSmoothFrame,
// which needs a size, normalises it first. Both corners belong to the rectangle, so 40 to 440 is
// 401 pixels wide.
QRect TPseudoSection::ImageRect() const {
  if (ImageSeries->Count() < 2) return {};
  const ChartAxis& bottom = AxisOf(AxisSide::Bottom);
  const ChartAxis& left = AxisOf(AxisSide::Left);
  const int x0 = static_cast<int>(std::nearbyint(bottom.ValueToPosition(ImageSeries->XValue(0))));
  const int y0 = static_cast<int>(std::nearbyint(left.ValueToPosition(ImageSeries->YValue(0))));
  const int x1 = static_cast<int>(std::nearbyint(bottom.ValueToPosition(ImageSeries->XValue(1))));
  const int y1 = static_cast<int>(std::nearbyint(left.ValueToPosition(ImageSeries->YValue(1))));
  return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

void TPseudoSection::RenderSmoothFrame() {
  const QRect r = ImageRect().normalized();
  const int w = r.width(), h = r.height();
  // A deep zoom can stretch the section far beyond the screen. No image is then made, DrawImage
  // passes over the null one, and the next paint tries again.
  if (w <= 0 || h <= 0 || w > 20000 || h > 20000) {
    SmoothImage = QImage();
    return;
  }
  SmoothImage = QImage(w, h, QImage::Format_ARGB32);
  SmoothImage.fill(Qt::transparent);
  // The palette as 1024 texels, the colour of the highest value first.
  const std::vector<std::uint32_t> texels = PaletteTexels(FillPalette.GetColorTable(1023));
  // The stride is the row length in pixels, four bytes each, and not w, because an image row may
  // carry padding.
  PixelView view{reinterpret_cast<std::uint32_t*>(SmoothImage.bits()), w, h,
                 static_cast<int>(SmoothImage.bytesPerLine() / 4)};
  const ChartAxis& bottom = AxisOf(AxisSide::Bottom);
  const ChartAxis& left = AxisOf(AxisSide::Left);
  for (int t = 1; t <= TriangleCount; ++t) {
    const dTriangle& T = Triangles[t];
    if (T.Hidden) continue;
    TexVertex c[3];
    for (int k = 0; k < 3; ++k) {
      const dVertex3d& v = Vertices[T.V[k]];
      c[k] = {bottom.ValueToPosition(v.DisplayX) - r.left(), left.ValueToPosition(v.DisplayY) - r.top(),
              ValueToTexCoord(v.Value)};
    }
    if (std::nearbyint(c[0].y) == std::nearbyint(c[1].y) && std::nearbyint(c[1].y) == std::nearbyint(c[2].y))
      continue;
    FillTexturedTriangle(view, c[0], c[1], c[2], texels);
  }
  smoothDirty_ = false;
  // Kept without normalising, as DrawImage compares it with the plain ImageRect.
  smoothRect_ = ImageRect();
}

void TPseudoSection::DrawImage(QPainter& painter) {
  // The station marks ride the top edge of the (inverted) time axis.
  const double top = LeftAxis().Mapping().minimum;
  if (StationMarkSeries->Count() > 0 && StationMarkSeries->YValue(0) != top) {
    // Already painting: no further repaint request.
    const bool locked = ChartRepaintLocked;
    ChartRepaintLocked = true;
    for (int i = 0; i < StationMarkSeries->Count(); ++i) StationMarkSeries->SetYValue(i, top);
    ChartRepaintLocked = locked;
  }
  if (!ImageVisible || PointCount < 4 || ImageSeries->Count() < 2) return;
  const QRect r = ImageRect();
  painter.setClipRect(PlotRect());
  if (SmoothMode) {
    if (smoothDirty_ || r != smoothRect_) RenderSmoothFrame();
    if (!SmoothImage.isNull()) painter.drawImage(r.normalized().topLeft(), SmoothImage);
  }
  if (ContourMetafile.isNull() || XRange <= 0.0 || YRange <= 0.0) return;
  PlayContours(painter, r);
}

void TPseudoSection::PlayContours(QPainter& painter, const QRect& r) {
  const QTransform placement = PictureTransform(r);
  const QRect clip = PlotRect();
  // The image holds the picture's pixels exactly as the painter would set
  // them: opaque colours without smoothing, on whole-pixel places of a
  // raster device, blended over the plot without opacity.
  const QTransform device = painter.deviceTransform();
  const bool wholePixels = device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx()) &&
                           device.dy() == std::floor(device.dy());
  const bool cacheable = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
                         painter.device() && painter.device()->devicePixelRatio() == 1.0 &&
                         painter.worldTransform().isIdentity() && wholePixels && painter.opacity() == 1.0 &&
                         painter.compositionMode() == QPainter::CompositionMode_SourceOver && !clip.isEmpty() &&
                         clip.width() <= 20000 && clip.height() <= 20000;
  // On a vector device, a scaled screen or a turned painter the picture is played directly, and
  // the kept raster is let go.
  if (!cacheable) {
    contourRaster_ = ContourRaster();
    painter.setTransform(placement, true);
    ContourMetafile.Play(painter);
    return;
  }
  ContourRaster& c = contourRaster_;
  // The raster holds for one picture at one place under one clip; a change of any of these draws
  // it again.
  if (c.Image.isNull() || c.Serial != ContourMetafile.Serial() || c.Placement != placement || c.Clip != clip) {
    if (c.Image.size() != clip.size()) c.Image = QImage(clip.size(), QImage::Format_ARGB32_Premultiplied);
    auto play = [&](QPainter& p, int begin, int end) {
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setClipRect(QRect(QPoint(0, 0), clip.size()));
      // Shifts the clip's corner to the image origin: with a plot that starts at (60, 20), chart
      // pixel (60, 20) becomes image pixel (0, 0).
      p.translate(-clip.left(), -clip.top());
      p.setTransform(placement, true);
      return ContourMetafile.Play(p, begin, end);
    };
    // The bands and isolines set whole pixels to opaque colours, so the
    // picture can be played in runs at once.
    c.Image.fill(Qt::transparent);
    // If this returns false the image is cleared of whatever the runs left, and the picture is
    // played once from first item to last.
    if (!PaintOpaqueRuns(c.Image, ContourMetafile.Count(), 1000, play, true, &c.RunLayers)) {
      c.Image.fill(Qt::transparent);
      QPainter p(&c.Image);
      play(p, 0, ContourMetafile.Count());
    }
    c.Serial = ContourMetafile.Serial();
    c.Placement = placement;
    c.Clip = clip;
  }
  painter.drawImage(clip.topLeft(), c.Image);
}

QTransform TPseudoSection::PictureTransform(const QRect& r) const {
  QTransform m;
  m.translate(r.left(), r.top());
  // A right edge lying left of the left one gives a negative scale, which mirrors the picture.
  m.scale(static_cast<double>(r.right() - r.left()) / MetaWidth,
          static_cast<double>(r.bottom() - r.top()) / MetaHeight);
  return m;
}

void TPseudoSection::PlaceIsolineLabels(QPainter& painter) {
  const QRect r = ImageRect();
  const QRect plot = PlotRect();
  const int left = std::max(std::min(r.left(), r.right()), plot.left());
  const int top = std::max(std::min(r.top(), r.bottom()), plot.top());
  const int right = std::min(std::max(r.left(), r.right()), plot.right());
  const int bottom = std::min(std::max(r.top(), r.bottom()), plot.bottom());
  // Size and corner of the section on the screen. A zoom or shift changes one of them and brings a
  // new search for places; otherwise the labels stay put.
  const int key[4] = {std::abs(r.left() - r.right()), std::abs(r.top() - r.bottom()), r.left(), r.top()};
  if (!std::equal(key, key + 4, LabelPlacementKey)) {
    IsoLabels.clear();
    const int w = right - left + 1, h = bottom - top + 1;
    if (w >= 10 && h >= 10 && !ContourMetafile.isNull()) {
      // The picture as it shows on the screen, without smoothing, so that
      // every isoline pixel has its line's colour exactly.
      QImage bitmap(w, h, QImage::Format_RGB32);
      bitmap.fill(Qt::white);
      QPainter p(&bitmap);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.translate(-left, -top);
      p.setTransform(PictureTransform(r), true);
      ContourMetafile.Play(p);
      p.end();
      const std::vector<LabelledLevel> selected =
          SelectLabelledLevels(Levels, IsoColors, LevelVisible, LogScale);
      std::vector<int> map(static_cast<size_t>(w) * h, -1);
      for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
        for (int x = 0; x < w; ++x) {
          const int c = ChartRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
          for (size_t k = 0; k < selected.size(); ++k)
            if (selected[k].color == c) {
              map[static_cast<size_t>(y) * w + x] = static_cast<int>(k);
              break;
            }
        }
      }
      // The same font as in DrawIsolineLabels; the two must change together or the room kept would
      // not suit the text drawn.
      QFont font("Arial");
      font.setPointSize(6);
      const QFontMetrics fm(font);
      std::vector<LabelRequest> requests;
      for (const LabelledLevel& l : selected) {
        const QString text = QString::fromStdString(l.text);
        // Asks for half as much room again as the text takes: 20 pixels of text become 30.
        requests.push_back({l.color, l.text,
                            static_cast<int>(std::nearbyint(1.5 * fm.horizontalAdvance(text))),
                            static_cast<int>(std::nearbyint(1.5 * fm.height()))});
      }
      IsoLabels = PlaceLabels(map, w, h, requests);
    }
    std::copy(key, key + 4, LabelPlacementKey);
  }
  DrawIsolineLabels(painter, left, top);
}

void TPseudoSection::DrawIsolineLabels(QPainter& painter, int left, int top) {
  if (IsoLabels.empty()) return;
  painter.save();
  QFont font("Arial");
  font.setPointSize(6);
  painter.setFont(font);
  const QFontMetrics fm(font);
  const int w1 = fm.horizontalAdvance("1");
  // Upright labels are drawn in a second pass and so lie over level ones where they meet.
  for (bool vertical : {false, true})
    for (const tmet& l : IsoLabels) {
      if (l.Vertical != vertical) continue;
      const QString text = QString::fromStdString(l.Text);
      const int x = left + l.X, y = top + l.Y;
      // Half sizes, measured from the centre: the width of one digit is added at either end, so a
      // text of 20 with digits of 5 gives a box 2 * (5 + 10) = 30 wide.
      const int g = w1 + fm.horizontalAdvance(text) / 2, h = fm.height() / 2;
      painter.save();
      painter.translate(x, y);
      if (vertical) painter.rotate(-90);
      painter.setBrush(Qt::white);
      painter.setPen(ToQColor(l.Color));
      painter.drawRoundedRect(QRect(-g, -h, 2 * g, 2 * h), g / 2.0, h / 2.0);
      painter.setPen(Qt::black);
      painter.drawText(QRect(-g, -h, 2 * g, 2 * h), Qt::AlignCenter, text);
      painter.restore();
    }
  painter.restore();
}

// --- colour bar and station marks ---

void TPseudoSection::AfterDraw(QPainter& painter) {
  if (PointCount < 4) return;
  const QRect plot = PlotRect();
  if (ColorBarVisible) DrawColorBar(painter, plot.right() + 5, plot.top(), plot.height(), 15);
  if (IsolineLabelsVisible && LinesVisible && !PointsOnly && ImageVisible) PlaceIsolineLabels(painter);
}

void TPseudoSection::DrawColorBar(QPainter& painter, int x, int top, int height, int width) {
  if (FillColors.empty()) return;
  painter.save();
  painter.setFont(AxisFont.ToQFont());
  const int h = painter.fontMetrics().height();
  const int b = static_cast<int>(FillColors.size());
  const int count = static_cast<int>(Levels.size());
  const arofintM& table = FillPalette.ColorTable;
  const int c = static_cast<int>(table.size());
  double previousBottom = -10.0;
  for (int i = 0; i < b; ++i) {
    // The highest band is at the top. With 6 bands on 300 pixels, i = 0 covers the first 50 and
    // takes FillColors[5].
    const double u = top + static_cast<double>(i) * height / b;
    const double v = top + static_cast<double>(i + 1) * height / b;
    if (SmoothMode && c > 0) {
      for (int j = static_cast<int>(std::nearbyint(u)); j < static_cast<int>(std::nearbyint(v)); ++j) {
        // The table runs from low to high values, so the top row looks up c, held to c - 1, and
        // the middle row c / 2.
        const double k = std::min(std::max(c - static_cast<double>(j - top) / height * c, 0.0), c - 1.0);
        painter.setPen(ToQColor(table[static_cast<int>(std::nearbyint(k))]));
        painter.drawLine(x, j, x + width, j);
      }
    } else {
      const int y0 = static_cast<int>(std::nearbyint(u)), y1 = static_cast<int>(std::nearbyint(v));
      painter.fillRect(QRect(x, y0, width + 1, y1 - y0), ToQColor(FillColors[b - 1 - i]));
    }
    // The line above band i is level count - i: with 5 levels, i = 1 is level 4 and i = 5 is level
    // 0. The top edge of the bar has no level.
    if (i >= 1 && count - i >= 0 && count - i < count) {
      const int yi = static_cast<int>(std::nearbyint(u));
      painter.setPen(ToQColor(count - i < static_cast<int>(IsoColors.size()) ? IsoColors[count - i] : 0));
      painter.drawLine(x + width, yi, x + width + 3, yi);
      // A label that would run into the one above is left out, while its tick stays.
      if (u - h / 2.0 >= previousBottom) {
        painter.setPen(Qt::black);
        const QString text = QString::fromStdString(LevelToStr(count - i, Levels, 1.0));
        painter.drawText(QPoint(x + width + 6, static_cast<int>(std::nearbyint(u - h / 2.0)) +
                                                   painter.fontMetrics().ascent()),
                         text);
        previousBottom = u + h / 2.0;
      }
    }
  }
  QString caption;
  if (UseColorBarCaption)
    caption = ColorBarCaption;
  else if (DataIndex >= 0 && DataIndex < static_cast<int>(DataKindLabels.size()))
    caption = QString::fromStdString(DataKindLabels[DataIndex]);
  if (!caption.isEmpty()) {
    painter.setPen(Qt::black);
    DrawHtmlText(painter, x, static_cast<int>(std::nearbyint(top - h - 3.0)), caption);
  }
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(x, top, width, height));
  painter.restore();
}

void TPseudoSection::DrawStationMarks(int highlight) {
  if (PointCount < 3) return;
  ChartSeries& marks = *StationMarkSeries;
  if (!LineProject || StationMarks.size() != LineProject->Profile.Stations.size()) {
    marks.Clear();
    return;
  }
  const StationArray& stations = LineProject->Profile.Stations;
  // A refill mostly shows the same stations again: their label texts are
  // kept with the titles they were made from, and the marks are left as they
  // are when every place, colour and label is what it was.
  const size_t n = StationMarks.size();
  const bool lit = highlight >= 0 && static_cast<size_t>(highlight) < n;
  stationTitles_.resize(n);
  stationLabelTexts_.resize(n);
  bool same = static_cast<size_t>(marks.Count()) == n;
  for (size_t i = 0; i < n; ++i) {
    if (stationLabelTexts_[i].isNull() || stationTitles_[i] != stations[i].Title) {
      stationTitles_[i] = stations[i].Title;
      stationLabelTexts_[i] = QString::fromStdString(stations[i].Title);
      // A null text marks an entry not made yet; an empty label is kept as empty.
      if (stationLabelTexts_[i].isNull()) stationLabelTexts_[i] = QString("");
    }
    if (!same) continue;
    const int k = static_cast<int>(i);
    const ChartColor color = lit && k == highlight ? ChartRgb(255, 0, 0) : kColorBlack;
    same = marks.XValue(k) == StationMarks[i].Re && marks.YValue(k) == StationMarks[i].Im &&
           marks.ValueColor(k) == color && marks.Label(k) == stationLabelTexts_[i];
  }
  if (!same) {
    marks.Clear();
    for (size_t i = 0; i < n; ++i)
      marks.AddXY(StationMarks[i].Re, StationMarks[i].Im, stationLabelTexts_[i], kColorBlack);
    if (lit) marks.SetValueColor(highlight, ChartRgb(255, 0, 0));
  }
  // An index outside the stations lights none and leaves the remembered station alone.
  if (lit) HighlightedStation = highlight;
  // The current station's name shows whatever names crowd round it.
  marks.Marks.FirstMark = lit ? highlight : -1;
  Repaint();
}

// --- station picking ---

int TPseudoSection::NearestStation(double x) const {
  if (!LineProject) return -1;
  const StationArray& stations = LineProject->Profile.Stations;
  int best = -1;
  double distance = 1e10;
  for (size_t i = 0; i < stations.size(); ++i) {
    const double d = std::fabs(stations[i].Position - x);
    // The first of two equally near stations wins. -1 comes back when there are none, or none
    // within 1e10.
    if (d < distance) {
      distance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void TPseudoSection::ChangeStation(int index) {
  if (OnChangeStation) OnChangeStation(index);
  if (LineProject) CurrentViews().ShowStation(*LineProject, index, false);
}

void TPseudoSection::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
  MouseZoneAt(x, y);
  if (!(mods & Qt::ShiftModifier) && button == Qt::RightButton && MouseZone != 0 && MouseZone != 1) {
    PreparePopup();
    const QPoint at = mapToGlobal(QPoint(x, y));
    if (PopupMenu)
      PopupMenu(Popup, at);
    else
      Popup->popup(at);
    return;
  }
  // A section without a data kind does not pick stations, nor does a click with Shift held.
  if ((mods & Qt::ShiftModifier) || button != Qt::LeftButton || DataIndex < 0) return;
  const int station = NearestStation(BottomAxis().CalcPosPoint(x));
  const QRect plot = PlotRect();
  if (station >= 0 && x > plot.left() && x < plot.right() && y > plot.top() && y < plot.bottom())
    ChangeStation(station);
}

void TPseudoSection::ClickSeries(ChartSeries& series, int index, Qt::MouseButton button) {
  if (button != Qt::LeftButton || index < 0 || !LineProject) return;
  if (&series == StationMarkSeries) {
    ChangeStation(index);
  } else if (&series == GridPointSeries && index < series.Count()) {
    const StationArray& stations = LineProject->Profile.Stations;
    // Grid points carry no station number; the station with exactly the same position is looked
    // up, and a point that matches none does nothing.
    for (size_t i = 0; i < stations.size(); ++i)
      if (stations[i].Position == series.XValue(index)) {
        ChangeStation(static_cast<int>(i));
        return;
      }
  }
}

// --- export ---

bool TPseudoSection::SaveXYZ(const std::string& fileName, std::string* message, ExportProgress* progress) const {
  std::string text = "X Y  Z\r\n";
  const double offset = VerticalOffset(), factor = VerticalFactor();
  // Building the text is counted as the first half of the progress and writing as the second.
  if (progress) progress->Part(0, 50);
  for (int i = 1; i < PointCount; ++i) {
    // Asking once in 1024 points keeps the cost low; a stop here comes before anything is written.
    if (i % 1024 == 0 && !ExportStep(progress, static_cast<size_t>(i), static_cast<size_t>(PointCount))) {
      if (message) *message = ExportStoppedText(fileName);
      return false;
    }
    const dVertex3d& v = Vertices[i];
    text += FloatToStr23(v.X) + " " + FloatToStr23((v.Y + offset) * factor) + " " + FloatToStr23(v.Value) +
            "\r\n";
  }
  if (!progress) return WriteFileAtomically(fileName, text, message);
  progress->Part(50, 100);
  std::string said;
  const bool ok = WriteExportFile(fileName, text, said, progress);
  if (!ok && message) *message = said;
  return ok;
}

// --- settings ---

void TPseudoSection::SaveSettings(const std::string& given) {
  if (!SettingsStore) return;
  if (given.empty()) {
    // This test and the next guard just the name made below; a caller that gives its own section
    // name is served in either case.
    if (DataIndex == -1) return;
    // The correlation map's section is never stored.
    if (parent() && parent()->objectName().contains("Cor")) return;
  }
  // Style 2 with DataIndex 1 gives PS21. LoadSettings builds the same name, and the keys below
  // must match those it reads.
  const std::string section =
      given.empty() ? "PS" + std::to_string(ProgramStyle) + std::to_string(DataIndex) : given;
  ChartSettingsStore& st = *SettingsStore;
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  st.WriteString(section, "pal", FillPalette.ToText());
  st.WriteString(section, "ipal", IsolinePalette.ToText());
  st.WriteString(section, "Numlevels", std::to_string(NumLevels));
  st.WriteString(section, "drawgrid", flag(DrawGrid));
  WritePixelMargins(st, section, marginPixels_);
  st.WriteString(section, "CBVisible", flag(ColorBarVisible));
  st.WriteString(section, "JoinedLevelScale", flag(JoinedLevelScale));
  st.WriteString(section, "LinesVisible", flag(LinesVisible));
  st.WriteString(section, "drlabiso", flag(IsolineLabelsVisible));
  st.WriteString(section, "smoothmode", flag(SmoothMode));
  st.WriteString(section, "axisfont", FontToStr(ToFontRecord(AxisFont)));
  SaveAxesSettings(st, section + "_ps");
  SaveSeriesStyle(st, section + "_ps_grid", GridPointSeries);
  SaveSeriesStyle(st, section + "_ps_st", StationMarkSeries);
}

void TPseudoSection::LoadSettings(const std::string& given) {
  if (!SettingsStore || SettingsStore->IgnoreStoredStyles()) return;
  if (given.empty() && DataIndex == -1) return;
  const std::string section =
      given.empty() ? "PS" + std::to_string(ProgramStyle) + std::to_string(DataIndex) : given;
  ChartSettingsStore& st = *SettingsStore;
  // A missing or unreadable key keeps the current value; counts and sizes
  // outside what the settings dialogs allow are refused.
  const SettingsReader r(st, section);
  if (const std::string t = r.Text("pal"); !r.Missing(t)) FillPalette.FromText(t);
  if (const std::string t = r.Text("ipal"); !r.Missing(t)) IsolinePalette.FromText(t);
  r.Int("Numlevels", NumLevels, 1, 1000);
  r.Bool("drawgrid", DrawGrid);
  // Filled with the present margins, so that what the store does not hold stays as it is.
  int margins[4] = {marginPixels_[0], marginPixels_[1], marginPixels_[2], marginPixels_[3]};
  r.Margins(margins);
  SetMarginPixels(margins[0], margins[1], margins[2], margins[3]);
  r.Bool("CBVisible", ColorBarVisible);
  r.Bool("JoinedLevelScale", JoinedLevelScale);
  r.Bool("LinesVisible", LinesVisible);
  r.Bool("drlabiso", IsolineLabelsVisible);
  r.Bool("smoothmode", SmoothMode);
  r.Font("axisfont", AxisFont);
  LoadAxesSettings(st, section + "_ps");
  // Set after the axes are loaded, because a stored angle would otherwise replace it.
  LeftAxis().TitleAngle = 0;
  BottomAxis().TitleAngle = 0;
  LoadSeriesStyle(st, section + "_ps_grid", GridPointSeries);
  LoadSeriesStyle(st, section + "_ps_st", StationMarkSeries);
  StationMarkSeries->Marks.Thin = true;
}
