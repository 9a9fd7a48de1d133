/*
 * Shows the polygon editor's cross-section on a chart and turns mouse events back into model
 * coordinates for PolygonEditorCore. DrawModel paints the shapes, air and captions straight from
 * Model and Nodes beneath the chart series, and DrawOverlay puts node marks and editing traces on
 * top. Polylines alone are real chart series: a record in Lines points to its series, lineSeries_
 * lists the live ones, and the look travels between them as style text. Mouse conversion relies on
 * the axes matching the model box, which SyncAxes sets and paintEvent rechecks.
 */
#include "editors/ui/polygon_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "chartkit/chart_styles.h"
#include "chartkit/chart_text.h"
#include "chartkit/hatch_brushes.h"
#include "core/number_text.h"
#include "editors/polygon_geometry.h"

namespace {

QColor ToColor(const AttributeValue& v, QColor fallback) {
  // The default of -1 lands in the same branch as any stored negative number, so both give the
  // fallback.
  const int c = AttributeInt(v, -1);
  return c < 0 ? fallback : ToQColor(static_cast<ChartColor>(c));
}

std::string Text(const AttributeValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

}  // namespace

TPolygonChart::TPolygonChart(QWidget* parent) : Chart(parent) {
  ResetDefaultAttributes(BrushToText(ChartBrush{0xC1C0C0, bsSolid}), PenToText(ChartPen{0x808080}), "");
  AllowZoom = false;
  AllowPanning = false;
  Legend.Visible = false;
  MarginLeft = MarginRight = 3;
  MarginTop = MarginBottom = 3;
  Title.Text = "Cross-section";
  Title.Font.Size = 7;
  // Depth grows downwards, so the smaller BoxTop has to appear at the top of the plot.
  LeftAxis().Inverted = true;
  RightAxis().Inverted = true;
  for (ChartAxis* a : {&LeftAxis(), &RightAxis(), &TopAxis(), &BottomAxis()}) {
    a->Grid.Visible = false;
    a->TitleVisible = false;
  }
  setMouseTracking(true);
  SyncAxes();
  OnBeforeDrawSeries = [this](QPainter& p) { DrawModel(p); };
  OnAfterDraw = [this](QPainter& p) { DrawOverlay(p); };
  OnMouseMove = [this](Qt::KeyboardModifiers, int x, int y) {
    const Complex m = ModelAt(x, y);
    PolygonEditorCore::MouseMove(m.Re, m.Im);
    if (OnModelMouseMove) OnModelMouseMove();
    // Read only after the core has handled the move, because CurrentCursor belongs to the editor's
    // state and may just have changed.
    setCursor(CurrentCursor == Cursor::Hand    ? Qt::PointingHandCursor
              : CurrentCursor == Cursor::Cross ? Qt::CrossCursor
                                               : Qt::ArrowCursor);
    update();
  };
  OnSeriesMenuAction = [this](ChartSeries& s) { LineLookChanged(s); };
  OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers mods, int x, int y) {
    const Complex m = ModelAt(x, y);
    if (b == Qt::LeftButton)
      PolygonEditorCore::MouseDown(Button::Left, mods & Qt::ShiftModifier, m.Re, m.Im);
    else if (b == Qt::RightButton)
      PolygonEditorCore::MouseDown(Button::Right, mods & Qt::ShiftModifier, m.Re, m.Im);
    update();
  };
}

void TPolygonChart::SyncAxes() {
  BottomAxis().SetMinMax(BoxLeft, BoxRight);
  TopAxis().SetMinMax(BoxLeft, BoxRight);
  LeftAxis().SetMinMax(BoxTop, BoxBottom);
  RightAxis().SetMinMax(BoxTop, BoxBottom);
}

// Shapes have no chart objects to rebuild; DrawModel reads them from the model at each paint.
void TPolygonChart::RebuildShapes() { update(); }

ChartSeries* TPolygonChart::LineSeries(int i) const {
  if (i < 0 || i >= static_cast<int>(Lines.size()) || !Lines[i].Series) return nullptr;
  // The record's pointer counts only while it is one of this chart's series:
  // copies of the polylines (undo slots, line records) never reach a series.
  const auto* s = static_cast<const ChartSeries*>(Lines[i].Series);
  for (ChartSeries* own : lineSeries_)
    if (own == s) return own;
  return nullptr;
}

ChartSeries* TPolygonChart::AddLineSeries(line& l, const std::string& style) {
  ChartSeries* s = AddSeries(SeriesKind::Line);
  s->Title = QString::fromStdString(l.Name);
  s->ShowInLegend = false;
  // The axis ranges come from the model box alone, so a polyline reaching beyond it must not
  // stretch them.
  s->ExcludeFromAutoX = s->ExcludeFromAutoY = true;
  // Red with small square marks on the vertices.
  s->SeriesColor = ChartRgb(255, 0, 0);
  s->Pointer.Visible = true;
  s->Pointer.Style = psRectangle;
  s->Pointer.HorizSize = s->Pointer.VertSize = 1;
  s->Pointer.Pen.Visible = false;
  s->Pointer.InflateMargins = false;
  // The series menu's "Default" brings this look back.
  s->RememberStyle();
  // A text the series refuses leaves the default look.
  if (!style.empty()) SeriesStyleFromText(s, style);
  for (const Complex& p : l.Points) s->AddXY(p.Re, p.Im);
  l.Series = s;
  // LineSeries recognises a series only through this list; without the entry the pointer just
  // stored in the record would count as null.
  lineSeries_.push_back(s);
  return s;
}

void TPolygonChart::RefreshLineStyles() {
  for (int i = 0; i < static_cast<int>(Lines.size()); ++i)
    if (const ChartSeries* s = LineSeries(i)) Lines[i].Style = SeriesStyleToText(*s);
}

// Removes the polylines' series from the chart and clears the pointers in the records, so that
// none is left pointing at a removed series.
void TPolygonChart::FreeLineSeries() {
  // The looks go into the records first, so that a rebuild brings them back.
  RefreshLineStyles();
  for (ChartSeries* s : lineSeries_) RemoveSeries(s);
  lineSeries_.clear();
  for (line& l : Lines) l.Series = nullptr;
}

// Recreates the series from the records. A record with a live series first takes over its current
// look, while one without keeps the Style text it already holds.
void TPolygonChart::RebuildLineSeries() {
  FreeLineSeries();
  for (line& l : Lines) AddLineSeries(l, l.Style);
  update();
}

void TPolygonChart::NewLineSeries(int i) {
  if (i < 0 || i >= static_cast<int>(Lines.size())) return;
  line& l = Lines[i];
  // The style is read back from the finished series rather than copied from DefaultLineStyle, so
  // LineLookChanged later compares texts written by the same function and sees no change where
  // there was none.
  l.Style = SeriesStyleToText(*AddLineSeries(l, DefaultLineStyle));
  update();
}

// Refills the points of one polyline and keeps its look. When the record has no live series, all
// series are rebuilt instead; past that check, i is known to be a valid index.
void TPolygonChart::UpdateLineSeries(int i) {
  ChartSeries* s = LineSeries(i);
  if (!s) {
    RebuildLineSeries();
    return;
  }
  s->Clear();
  for (const Complex& p : Lines[i].Points) s->AddXY(p.Re, p.Im);
  update();
}

// Compares the look of every polyline with its record, so a menu action that alters several lines
// still makes a single undo step. A series that is not a polyline's is ignored.
void TPolygonChart::LineLookChanged(ChartSeries& series) {
  if (std::find(lineSeries_.begin(), lineSeries_.end(), &series) == lineSeries_.end()) return;
  bool changed = false;
  for (int i = 0; i < static_cast<int>(Lines.size()); ++i) {
    const ChartSeries* s = LineSeries(i);
    if (!s) continue;
    std::string style = SeriesStyleToText(*s);
    if (style == Lines[i].Style) continue;
    Lines[i].Style = std::move(style);
    changed = true;
  }
  // The new texts stay in the records even when no model is ready; only the undo step and the
  // notification are skipped.
  if (!changed || !ModelReady) return;
  UndoPush();
  if (OnChangeModel) OnChangeModel();
}

void TPolygonChart::SaveDrawing(linedata& line) const {
  // The base class fills line first; the loop then overwrites the styles in that copy with the
  // live looks, matching by index, and leaves Lines untouched.
  PolygonModelCore::SaveDrawing(line);
  for (int i = 0; i < static_cast<int>(line.Polylines.size()); ++i)
    if (const ChartSeries* s = LineSeries(i)) line.Polylines[i].Style = SeriesStyleToText(*s);
}

// Derives pixels per model unit: a box 200 units wide on a plot of 400 pixels gives 2. A
// degenerate box or an empty plot gives 1.0, which avoids a division by zero.
void TPolygonChart::UpdateAxisScale() {
  const QRect plot = PlotRect();
  const double dx = std::fabs(BoxRight - BoxLeft), dz = std::fabs(BoxBottom - BoxTop);
  PixelsPerUnitX = dx > 1e-10 && plot.width() > 0 ? plot.width() / dx : 1.0;
  PixelsPerUnitZ = dz > 1e-10 && plot.height() > 0 ? plot.height() / dz : 1.0;
}

void TPolygonChart::SetAutoScale(bool on) {
  if (!ModelReady) return;
  AutoScale = on;
  if (!on) {
    const QRect plot = PlotRect();
    const double dz = std::fabs(BoxBottom - BoxTop);
    if (dz > 0 && plot.height() > 0) {
      // Gives a horizontal unit as many pixels as a vertical one, keeping the space around the
      // plot. A box of 100 by 50 on a plot 200 pixels high needs a plot width of 400; with 30
      // pixels around it, w is 430.
      const int w = width() - plot.width() + static_cast<int>(std::fabs(BoxRight - BoxLeft) * plot.height() / dz);
      // Differences of up to 3 pixels are tolerated, so rounding does not cause another resize.
      if (std::abs(w - width()) > 3) setFixedWidth(std::max(50, w));
    }
  } else {
    // Undoes setFixedWidth, which had set both limits, so the layout can choose the width again.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
  }
  update();
}

// Goes through the axes, unlike Pixel, which computes from the box directly; the two agree only
// while the axes hold the box limits.
Complex TPolygonChart::ModelAt(int x, int y) { return {BottomAxis().CalcPosPoint(x), LeftAxis().CalcPosPoint(y)}; }

// Maps a model point linearly from the box to the plot: with a box from 0 to 50 and a plot
// starting at 3 and 200 pixels high, z = 25 lands at 103. A box without extent puts the point on
// the left or top edge.
QPointF TPolygonChart::Pixel(double x, double z) {
  const QRect plot = PlotRect();
  const double dx = BoxRight - BoxLeft, dz = BoxBottom - BoxTop;
  return {plot.left() + (dx != 0 ? (x - BoxLeft) / dx : 0) * plot.width(),
          plot.top() + (dz != 0 ? (z - BoxTop) / dz : 0) * plot.height()};
}

void TPolygonChart::paintEvent(QPaintEvent* e) {
  // The box fields can change without a call to SyncAxes, so the limits are compared at each paint
  // and set before the chart draws.
  if (BottomAxis().Minimum != BoxLeft || BottomAxis().Maximum != BoxRight || LeftAxis().Minimum != BoxTop ||
      LeftAxis().Maximum != BoxBottom)
    SyncAxes();
  Chart::paintEvent(e);
  UpdateAxisScale();
}

void TPolygonChart::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!ModelReady) return;
  const Complex m = ModelAt(e->position().toPoint().x(), e->position().toPoint().y());
  BodySub bs = PolygonAtPoint(Model, m, Nodes);
  // A double click outside all polygons opens the dialog for entry 0, 0, the one DrawModel does
  // not paint as a shape.
  if (bs.Body < 0) bs = {0, 0};
  if (OnBodyDialog) OnBodyDialog(bs.Body, bs.Sub);
  update();
}

// Kinds 1 and 2 show the resistivity, which may be stored as a number or as text; a missing value
// gives no caption. Kind 3 shows the trimmed caption text, and other kinds show nothing.
QString TPolygonChart::ShapeCaption(const aaa& a) {
  switch (AttributeInt(a[AttrCaptionKind], 0)) {
    case 1:
    case 2: {
      const AttributeValue& r = a[AttrResistivity];
      double v = 0;
      if (const auto* d = std::get_if<double>(&r))
        v = *d;
      else if (const auto* i = std::get_if<int>(&r))
        v = *i;
      else if (const auto* s = std::get_if<std::string>(&r))
        v = StrToFloatOrMissing(*s, false, 0, 0);
      return IsMissing(v) ? QString() : QString::fromStdString(FloatToStrFixed(v, 1, true));
    }
    case 3: {
      std::string t = Text(a[AttrCaption]);
      return QString::fromStdString(t).trimmed();
    }
    default:
      return {};
  }
}

void TPolygonChart::DrawModel(QPainter& p) {
  const QRect plot = PlotRect();
  p.save();
  p.setClipRect(plot);
  p.setRenderHint(QPainter::Antialiasing, false);
  if (BackgroundVisible && !Background.isNull()) {
    const QPointF a = Pixel(BackgroundCorners[0], BackgroundCorners[1]);
    const QPointF b = Pixel(BackgroundCorners[2], BackgroundCorners[3]);
    // Normalizing lets the two corners be given in any order, since the rectangle then has a
    // positive size.
    p.drawImage(QRectF(a, b).normalized(), Background);
  }
  if (ModelReady && !Nodes.empty()) {
    p.setOpacity(Transparent ? 0.5 : 1.0);
    for (int b = 0; b < static_cast<int>(Model.size()); ++b)
      for (int s = 0; s < static_cast<int>(Model[b].size()); ++s) {
        // Model[0][0] is not filled like the others; its ring supplies the surface line for the
        // air further down.
        if (b == 0 && s == 0) continue;
        const Polygon& poly = Model[b][s];
        QPolygonF ring;
        for (int n : poly.NodeIndices)
          if (n >= 0 && n < static_cast<int>(Nodes.size())) ring << Pixel(Nodes[n].X, Nodes[n].Z);
        ChartBrush brush{0xC1C0C0, bsSolid};
        BrushFromText(Text(poly.Attributes[AttrBrush]), brush);
        ChartPen pen{0x808080};
        PenFromText(Text(poly.Attributes[AttrPen]), pen);
        // The shape's own colour attribute wins; without it the brush colour is used, which is
        // itself gray unless the brush text sets another.
        const QColor color = ToColor(poly.Attributes[AttrColor], ToQColor(brush.Color));
        QBrush qb(color);
        if (brush.Style != bsSolid && brush.Style != bsClear) {
          // The pattern in its own colour over the fill colour; a pattern in
          // the fill colour itself is laid on white so that it still shows.
          const QColor patternColor = ToQColor(brush.Color);
          p.setPen(Qt::NoPen);
          p.setBrush(patternColor == color ? QColor(Qt::white) : color);
          p.drawPolygon(ring);
          qb = HatchBrush(brush.Style, patternColor);
        }
        QPen qp = pen.ToQPen();
        if (b == HighlightBody && s == HighlightSub) qp = QPen(Qt::red, 2);
        p.setPen(qp);
        p.setBrush(qb);
        p.drawPolygon(ring);
      }
    // Transparency applies to the shapes only; the air and captions are painted opaque.
    p.setOpacity(1.0);
    // The air above the surface.
    QPolygonF air;
    const arofintM& base = Model[0][0].NodeIndices;
    const int len = RingLength(Model, 0, 0);
    const int start = IndexOfInt(base, 3);
    if (HasRelief && Model.size() > 1 && start >= 0 && start < len) {
      // Collects the surface by walking the ring from node 3 to node 0, wrapping at the end: the
      // ring 0, 1, 2, 3, 7, 8 gives 3, 7, 8, 0. Counting steps ends the walk after one round if
      // node 0 is absent.
      for (int k = start, steps = 0; steps < len; k = (k + 1) % len, ++steps) {
        air << Pixel(Nodes[base[k]].X, Nodes[base[k]].Z);
        if (base[k] == 0) break;
      }
    } else if (HasRelief) {
      for (auto it = Relief.rbegin(); it != Relief.rend(); ++it) air << Pixel(it->Re, it->Im);
    }
    if (air.size() >= 2) {
      // Two extra points above the plot close the air polygon, with its upper edge hidden by the
      // clipping. The black line leaves them out: four surface points make a polygon of six, of
      // which the first four are drawn.
      air << QPointF(air.back().x(), plot.top() - 10) << QPointF(air.front().x(), plot.top() - 10);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawPolygon(air);
      p.setPen(QPen(Qt::black, 1));
      p.drawPolyline(air.mid(0, air.size() - 2));
    }
    // Captions in white rounded boxes.
    QFont f = font();
    f.setPointSize(8);
    p.setFont(f);
    for (int b = 1; b < static_cast<int>(Model.size()); ++b)
      for (const Polygon& poly : Model[b]) {
        const QString text = ShapeCaption(poly.Attributes);
        if (text.isEmpty() || poly.NodeIndices.empty()) continue;
        double cx = 0, cz = 0;
        for (int n : poly.NodeIndices) cx += Nodes[n].X, cz += Nodes[n].Z;
        cx /= poly.NodeIndices.size();
        cz /= poly.NodeIndices.size();
        // The text is measured at the origin and padded, then the box is moved so that its centre
        // is at the mean of the node positions.
        QRectF r = p.fontMetrics().boundingRect(text).adjusted(-3, -1, 3, 1);
        r.moveCenter(Pixel(cx, cz));
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRoundedRect(r, 3, 3);
        p.drawText(r, Qt::AlignCenter, text);
      }
  }
  p.restore();
}

void TPolygonChart::DrawOverlay(QPainter& p) {
  p.save();
  // The clip is 3 pixels wider than the plot, so that marks on the border are not cut in half.
  p.setClipRect(PlotRect().adjusted(-3, -3, 3, 3));
  if (ModelReady) {
    // Node marks: box and surface nodes gray, fixed black, outline blue, inner green.
    for (int n = 4; n < static_cast<int>(Nodes.size()); ++n) {
      const node& d = Nodes[n];
      const QColor c = d.Kind >= 1 ? QColor(0x80, 0x80, 0x80)
                       : d.Fixed   ? QColor(Qt::black)
                       : d.Placement == 2 ? QColor(0, 0x80, 0)
                                          : QColor(0, 0, 0xFF);
      const QPointF q = Pixel(d.X, d.Z);
      // Rounding the centre keeps the mark on whole pixels: 10.4 becomes 10, and the square covers
      // 9 to 11.
      p.fillRect(QRectF(std::round(q.x()) - 1, std::round(q.y()) - 1, 3, 3), c);
    }
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::red, 1));
  for (const Complex& c : MarkerPoints) p.drawEllipse(Pixel(c.Re, c.Im), 3, 3);
  for (const Complex& c : HoverPoints) p.drawEllipse(Pixel(c.Re, c.Im), 3, 3);
  if (RubberBand.size() >= 2) {
    QPolygonF band;
    for (const Complex& c : RubberBand) band << Pixel(c.Re, c.Im);
    p.setPen(QPen(Qt::red, 1, Qt::DotLine));
    p.drawPolyline(band);
  }
  if (DrawnPoints.size() >= 2) {
    QPolygonF drawn;
    for (const Complex& c : DrawnPoints) drawn << Pixel(c.Re, c.Im);
    p.setPen(QPen(Qt::red, 1));
    p.drawPolyline(drawn);
  }
  p.restore();
}
