#include "editors/ui/model2d_window.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/tagged_text.h"
#include "charts/curve_series.h"
#include "charts/setup_objects_dialog.h"
#include "core/interpolation.h"
#include "core/mod2d_file.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "sections/ui/model_section.h"
#include "sections/ui/palette_editor.h"
#include "sections/ui/section_common.h"

namespace {

QColor Color(int c) { return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

constexpr QRgb kTransparentRgb = 0x00FFFFFEu;

std::vector<TImpform*>& Registry() {
  static std::vector<TImpform*> windows;
  return windows;
}

// The project's model-section palette into a new window's: colours and
// positions, and the steps when both palettes allow steps alike.
void CopySectionPalette(TGradPalette& target) {
  if (!Project.ModelSection) return;
  const TGradPalette& source = Project.ModelSection->Palette;
  target.Colors = source.Colors;
  target.Positions = source.Positions;
  if (source.SteppedAllowed == target.SteppedAllowed) {
    target.Stepped = source.Stepped;
    target.StepCount = source.StepCount;
  }
}

TImpform* NewWindow(QWidget* parent, const QString& fileName) {
  auto* w = new TImpform(parent);
  w->setWindowTitle(QFileInfo(fileName).fileName());
  TTModelSection2d& s = *w->TModelSection2d1;
  s.Margins[1] = 30;
  s.ApplyMargins();
  CopySectionPalette(s.Palette);
  s.Palette.Positions.clear();
  s.Palette.NormalizePositions();
  s.RebuildColorTable();
  return w;
}

}  // namespace

// ---------------------------------------------------------------------------
// TTModelSection2d

std::function<bool(QString&, QString&)> TTModelSection2d::AskRange;

TTModelSection2d::TTModelSection2d(QWidget* parent) : Chart(parent) {
  BackColor = kColorWhite;
  PlotColor = kColorNone;
  Legend.Visible = false;
  Title.Visible = true;
  Title.Font.Name = "arial";
  Title.Font.Size = 8;
  AllowZoom = false;
  AllowPanning = false;
  ChartAxis& left = LeftAxis();
  left.Inverted = true;
  left.Automatic = true;
  left.Grid.Visible = false;
  left.AxisPen.Visible = false;
  left.StartPosition = 5;
  left.MinorTickCount = 1;
  // Depths are shown as elevations: (d + offset) x -1, the offset set by the loader.
  left.LabelFactor = -1.0;
  left.LabelOffset = 0.0;
  ChartAxis& bottom = BottomAxis();
  bottom.Automatic = true;
  bottom.Grid.Visible = false;
  bottom.AxisPen.Visible = false;
  bottom.LabelsSeparation = 50;
  TopAxis().Visible = false;
  RightAxis().Visible = false;
  ExtentSeries = AddSeries(SeriesKind::Point);
  ExtentSeries->Pointer.Visible = false;
  ExtentSeries->Pointer.InflateMargins = false;
  ExtentSeries->ShowInLegend = false;
  ExtentSeries->NotClickable = true;
  ExtentSeries->AddXY(XMin, TopDepth);
  ExtentSeries->AddXY(XMax, BottomDepth);
  BarFont = QFont("Arial");
  BarFont.setPointSize(7);
  setMouseTracking(true);
  ApplyMargins();

  OnBeforeDrawSeries = [this](QPainter& p) { DrawPicture(p); };
  OnAfterDraw = [this](QPainter& p) { AfterDraw(p); };
  OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { MousePressed(b, m, x, y); };
  OnMouseMove = [this](Qt::KeyboardModifiers, int x, int y) { MouseMoved(x, y); };

  ColorBarMenu = new QMenu(this);
  ColorBarMenu->setObjectName("ColorBarMenu");
  const char* const barItems[] = {"Setup", "Set range", "Automatic", "-", "Log scale", "-", "Colors as histogram",
                                  "Smooth mode"};
  for (int i = 0; i < 8; ++i) {
    if (std::string(barItems[i]) == "-") {
      ColorBarMenu->addSeparator();
      continue;
    }
    QAction* a = ColorBarMenu->addAction(barItems[i]);
    a->setCheckable(i >= 4);
    connect(a, &QAction::triggered, this, [this, i] { ColorBarMenuClick(i); });
  }
  CommonMenu = new QMenu(this);
  CommonMenu->setObjectName("CommonMenu");
  const char* const commonItems[] = {"Display model mesh", "Display objects border", "Setup",
                                     "Display color bar", "Zoom&&Scroll CTRL+A", "Print preview"};
  for (int i = 0; i < 6; ++i) {
    QAction* a = CommonMenu->addAction(commonItems[i]);
    a->setCheckable(i != 2 && i != 5);
    connect(a, &QAction::triggered, this, [this, i] { CommonMenuClick(i); });
  }
}

TTModelSection2d::~TTModelSection2d() = default;

void TTModelSection2d::ApplyMargins() {
  // The kit's margins are percent; these stay in pixels: left, right, top, bottom.
  const int pixels[4] = {Margins[0], Margins[2], Margins[1], Margins[3]};
  ::ApplyPixelMargins(*this, pixels);
}

void TTModelSection2d::PlaceExtent() {
  ExtentSeries->SetXValue(0, XMin);
  ExtentSeries->SetYValue(0, TopDepth);
  ExtentSeries->SetXValue(1, XMax);
  ExtentSeries->SetYValue(1, BottomDepth);
  RedrawImage();
}

void TTModelSection2d::RedrawImage() {
  pictureDirty_ = true;
  Repaint();
}

void TTModelSection2d::RedrawCells() {
  pictureDirty_ = true;
  Repaint();
}

QRect TTModelSection2d::PictureRect() {
  const double x0 = BottomAxis().ValueToPosition(ExtentSeries->XValue(0));
  const double x1 = BottomAxis().ValueToPosition(ExtentSeries->XValue(1));
  const double y0 = LeftAxis().ValueToPosition(ExtentSeries->YValue(0));
  const double y1 = LeftAxis().ValueToPosition(ExtentSeries->YValue(1));
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return {};
  return QRect(QPoint(static_cast<int>(std::nearbyint(std::min(x0, x1))), static_cast<int>(std::nearbyint(std::min(y0, y1)))),
               QPoint(static_cast<int>(std::nearbyint(std::max(x0, x1))), static_cast<int>(std::nearbyint(std::max(y0, y1)))));
}

SectionPixels TTModelSection2d::PixelMap() {
  SectionPixels map;
  const QRect r = PictureRect();
  map.Width = r.width();
  map.Height = r.height();
  const double xa = BottomAxis().ValueToPosition(0.0), xb = BottomAxis().ValueToPosition(1.0);
  map.XScale = xb - xa;
  map.XOffset = xa - r.left();
  const double da = LeftAxis().ValueToPosition(0.0), db = LeftAxis().ValueToPosition(1.0);
  map.DepthScale = db - da;
  map.DepthOffset = da - r.top();
  return map;
}

void TTModelSection2d::DrawPicture(QPainter& painter) {
  const QRect rect = PictureRect();
  if (rect.width() <= 0 || rect.height() <= 0 || rect.width() > 20000 || rect.height() > 20000) return;
  if (pictureDirty_ || rect.size() != pictureRect_.size()) RenderPicture(rect);
  pictureRect_ = rect;
  painter.save();
  painter.setClipRect(PlotRect());
  if (OnBeforePicture) OnBeforePicture(painter);
  painter.drawImage(rect.topLeft(), CellPicture);
  painter.restore();
}

void TTModelSection2d::RenderPicture(const QRect& rect) {
  CellPicture = QImage(rect.size(), QImage::Format_ARGB32);
  CellPicture.fill(kTransparentRgb);
  pictureRect_ = rect;
  pictureDirty_ = false;
  if (!Drawable()) return;
  FixLogMode();
  const SectionPixels map = PixelMap();
  if (SmoothMode || LayeredMode) {
    PixelView view{reinterpret_cast<std::uint32_t*>(CellPicture.bits()), CellPicture.width(), CellPicture.height(),
                   static_cast<int>(CellPicture.bytesPerLine() / 4)};
    if (LayeredMode) {
      RenderLayers(map, view);
      QPainter p(&CellPicture);
      QFont font("Arial");
      font.setPointSize(6);
      p.setFont(font);
      const QFontMetrics fm(font);
      const double axisBottom = std::max(LeftAxis().Mapping().minimum, LeftAxis().Mapping().maximum);
      for (const Model2DLabel& l : LayerLabels(map, axisBottom)) {
        const QString text = QString::fromStdString(l.Text);
        const int w = fm.horizontalAdvance(text), h = fm.height();
        const int left = static_cast<int>(std::nearbyint(l.Align < 0 ? l.X : l.Align > 0 ? l.X - w : l.X - w / 2.0));
        const QRect box(left, static_cast<int>(std::nearbyint(l.Y - h / 2.0)), w, h);
        p.fillRect(box, Qt::white);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, text);
      }
    } else {
      RenderSmoothCells(map, view);
    }
  } else {
    QPainter p(&CellPicture);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < ColumnCount; ++i)
      for (int j = 0; j < RowCount; ++j) DrawCell(p, map, i, j);
  }
  colorBarEnabled_ = true;
}

void TTModelSection2d::DrawCell(QPainter& p, const SectionPixels& map, int i, int j) {
  const int xL = map.XToPixel(XNodes[i]), xR = map.XToPixel(XNodes[i + 1]);
  const int yTL = map.DepthToPixel(NodeDepth(i, j)), yBL = map.DepthToPixel(NodeDepth(i, j + 1));
  const int yTR = map.DepthToPixel(NodeDepth(i + 1, j)), yBR = map.DepthToPixel(NodeDepth(i + 1, j + 1));
  const double v = CellValue(i, j);
  const QColor c = Color(ValueToColor(v));
  p.setBrush(c);
  if (ShowMesh) {
    p.setPen(QPen(Color(MeshColor), 0));
    p.drawPolygon(QPolygon({QPoint(xL, yTL), QPoint(xL, yBL), QPoint(xR, yBR), QPoint(xR, yTR)}));
  } else {
    // Neighbouring cells do not overlap; the last column and row reach the edge.
    const int lastCol = (i == ColumnCount - 1 || xR == xL) ? 1 : 0;
    const int lastRow = (j == RowCount - 1 || yBL == yTL) ? 1 : 0;
    p.setPen(QPen(c, 0));
    p.drawPolygon(QPolygon({QPoint(xL, yTL), QPoint(xL, yBL + lastRow - 1), QPoint(xR + lastCol - 1, yBR + lastRow - 1),
                            QPoint(xR + lastCol - 1, yTR)}));
    p.drawPoint(xL, yTL);
  }
  if (ShowBorders && yBL >= yTL && xR >= xL) {
    p.setPen(QPen(Color(BorderColor), 0));
    auto line = [&](int xa, int ya, int xb, int yb) {
      p.drawLine(xa, ya, xb, yb);
      p.drawPoint(xb, yb);
    };
    if (i == 0 || ContrastPercent(CellValue(i - 1, j), v) > ContrastThreshold) line(xL, yTL, xL, yBL);
    if (j == 0 || ContrastPercent(CellValue(i, j - 1), v) > ContrastThreshold) line(xL, yTL, xR, yTR);
    if (i == ColumnCount - 1) line(xR, yTR, xR, yBR);
  }
}

void TTModelSection2d::AfterDraw(QPainter& painter) {
  if (!colorBarEnabled_) return;
  const QRect plot = PlotRect();
  DrawColorBar(painter, plot.right() + BarGap, plot.top(), plot.height(), BarWidth);
}

void TTModelSection2d::DrawColorBar(QPainter& painter, int x, int top, int h, int w) {
  if (!ShowColorBar || h <= 0) return;
  FixLogMode();
  const arofintM& table = Palette.ColorTable;
  painter.save();
  if (!table.empty())
    for (int r = 0; r < h; ++r) {
      const int index = std::clamp(static_cast<int>(std::nearbyint(static_cast<double>(r) * ColorSteps / h)), 0,
                                   static_cast<int>(table.size()) - 1);
      painter.setPen(Color(table[index]));
      const int y = top + h - 1 - r;
      painter.drawLine(x, y, x + w, y);
    }
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(x, top, w, h));
  painter.setFont(BarFont);
  DrawScale(painter, x + w, top, h);
  QFont captionFont = BarFont;
  captionFont.setPointSizeF(BarFont.pointSizeF() + 2);
  painter.setFont(captionFont);
  painter.setPen(Qt::black);
  DrawHtmlText(painter, x, top - painter.fontMetrics().height() - 3, QString::fromStdString(ValueCaption));
  painter.restore();
}

void TTModelSection2d::DrawScale(QPainter& painter, int x, int top, int h) {
  const QFontMetrics fm = painter.fontMetrics();
  painter.fillRect(QRect(x + 1, top, 2 * fm.horizontalAdvance("123456789") + 6, h + 1), Qt::white);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(x, top, x, top + h);
  const int mode = LogMode;
  const double lo = ColorMin, hi = ColorMax, s = SignedLogScale;
  const bool stepped = Palette.Stepped && Palette.SteppedAllowed;
  const double th = fm.height();
  arofdoubleM ticks;
  if (mode == 0) {
    ticks = stepped ? ComputeLegendLabelValues(h, Palette.StepCount, fm.height(), lo, hi, false)
                    : LinearTicks(h, hi, lo, th);
  } else if (mode == 1) {
    if (stepped) {
      ticks = ComputeLegendLabelValues(h, Palette.StepCount, fm.height(), lo, hi, true);
    } else {
      ticks = LinearTicks(h, std::log10(hi), std::log10(lo), th);
      for (double& t : ticks) t = std::pow(10.0, t);
    }
  } else {
    ticks = LinearTicks(h, SignedLog(hi, s), SignedLog(lo, s), th);
    for (double& t : ticks) t = SignedLogInverse(t, s);
  }
  SnapTicks(ticks, mode == 1, mode != 0 ? 0.1 : 0.05);
  std::sort(ticks.begin(), ticks.end(), std::greater<double>());
  auto position = [&](double v) {
    double f = 0.0;
    if (mode == 0)
      f = (v - lo) / (hi - lo);
    else if (mode == 1)
      f = std::log10(v / lo) / std::log10(hi / lo);
    else
      f = (SignedLog(v, s) - SignedLog(lo, s)) / (SignedLog(hi, s) - SignedLog(lo, s));
    return std::isfinite(f) ? top + h - f * h : static_cast<double>(top + h);
  };
  const int half = static_cast<int>(std::nearbyint(fm.height() / 2.0));
  int lastBottom = -1000000;
  double previous = 0.0;
  for (size_t k = 0; k < ticks.size(); ++k) {
    const double yf = position(ticks[k]);
    const int y = static_cast<int>(std::nearbyint(yf));
    if (y < top - 1 || y > top + h + 1) continue;
    const bool edge = k == 0 || k + 1 == ticks.size();
    if (edge || (y - half > lastBottom && y + half < top + h)) {
      painter.drawText(QPoint(x + 6, y - half + fm.ascent()), QString::fromStdString(TickLabel(ticks[k])));
      lastBottom = y + half;
    }
    painter.drawLine(x, y, x + 4, y);
    if (k > 0) {
      const int m = static_cast<int>(std::nearbyint((previous + yf) / 2.0));
      painter.drawLine(x, m, x + 2, m);
    }
    previous = yf;
  }
}

int TTModelSection2d::HitZone(int x, int y) {
  const QRect P = PlotRect();
  const QRect I = P.intersected(pictureRect_);
  if (!I.isEmpty() && x > I.left() && x <= I.right() && y >= I.top() && y <= I.bottom()) return 1;
  if (x < P.left() && y >= P.top() && y <= P.bottom()) return 2;
  if (x >= P.left() && x <= P.right() && y > P.bottom()) return 3;
  if (ShowColorBar && x >= P.right() + BarGap && x <= P.right() + BarGap + BarWidth && y >= P.top() &&
      y <= P.bottom())
    return 4;
  if (y < (I.isEmpty() ? P.top() : I.top())) return 5;
  return 0;
}

void TTModelSection2d::UpdateHint(int x, int y) {
  switch (HitZone(x, y)) {
    case 1:
      if (Hint.contains("Use ")) Hint = "Use right-click for cells options";
      break;
    case 2:
      Hint = "Use right-click for vertical mesh options";
      break;
    case 3:
      Hint = "Use right-click for horizontal mesh options";
      break;
    case 4:
      Hint = "Use right-click for colorbar options";
      break;
    case 5:
      Hint = "Use right-click for zoom and common options";
      break;
    default:
      Hint.clear();
  }
  setToolTip(Hint);
}

void TTModelSection2d::MouseMoved(int x, int y) {
  if (Drawable()) UpdateHint(x, y);
}

QMenu* TTModelSection2d::ZonePopup(int x, int y) {
  if (!Drawable() || PlotRect().contains(x, y)) return nullptr;
  const int zone = HitZone(x, y);
  if (zone == 4) {
    const QList<QAction*> a = ColorBarMenu->actions();
    a[4]->setChecked(LogMode != 0);
    a[6]->setChecked(HistogramColors);
    a[7]->setChecked(SmoothMode);
    return ColorBarMenu;
  }
  if (zone == 5) {
    const QList<QAction*> a = CommonMenu->actions();
    a[0]->setChecked(ShowMesh);
    a[1]->setChecked(ShowBorders);
    a[3]->setChecked(ShowColorBar);
    a[4]->setChecked(AllowZoom);
    return CommonMenu;
  }
  return nullptr;
}

void TTModelSection2d::MousePressed(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
  UpdateHint(x, y);
  if (button != Qt::RightButton || mods != Qt::NoModifier) return;
  if (QMenu* menu = ZonePopup(x, y)) menu->popup(mapToGlobal(QPoint(x, y)));
}

void TTModelSection2d::ColorBarMenuClick(int item) {
  switch (item) {
    case 0:
      ShowSetup();
      break;
    case 1:
      ShowRangeDialog();
      break;
    case 2:
      AutomaticColorRange();
      RedrawImage();
      break;
    case 4:
      SetLogScale();
      RedrawImage();
      break;
    case 6:
      HistogramPalette(!HistogramColors);
      RedrawCells();
      break;
    case 7:
      SmoothMode = !SmoothMode;
      RedrawCells();
      break;
    default:
      break;
  }
}

void TTModelSection2d::CommonMenuClick(int item) {
  switch (item) {
    case 0:
      ShowMesh = !ShowMesh;
      break;
    case 1:
      ShowBorders = !ShowBorders;
      break;
    case 2:
      ShowSetup();
      break;
    case 3:
      ShowColorBar = !ShowColorBar;
      break;
    case 4:
      AllowZoom = !AllowZoom;
      AllowPanning = AllowZoom;
      break;
    case 5:
      ChartPrintPreview(*this);
      break;
    default:
      break;
  }
  RedrawCells();
}

void TTModelSection2d::ApplyRange(const QString& minimum, const QString& maximum) {
  double lo = StrToFloatOrMissing(minimum.toStdString(), false, 0, 0);
  double hi = StrToFloatOrMissing(maximum.toStdString(), false, 0, 0);
  if (lo == MissingValue) lo = ColorMin;
  if (hi == MissingValue) hi = ColorMax;
  if ((lo != ColorMin || hi != ColorMax) && lo <= hi) {
    ColorMin = lo;
    ColorMax = hi;
    RedrawImage();
  }
}

void TTModelSection2d::ShowRangeDialog() {
  QString lo = QString::fromStdString(FloatToStrFixed(ColorMin, 1, true));
  QString hi = QString::fromStdString(FloatToStrFixed(ColorMax, 1, true));
  if (AskRange) {
    if (AskRange(lo, hi)) ApplyRange(lo, hi);
    return;
  }
  QDialog dlg(this);
  dlg.setWindowTitle("Colorbar range");
  auto* form = new QFormLayout(&dlg);
  auto* minEdit = new QLineEdit(lo, &dlg);
  minEdit->setObjectName("min");
  auto* maxEdit = new QLineEdit(hi, &dlg);
  maxEdit->setObjectName("max");
  form->addRow("Set minimal value", minEdit);
  form->addRow("Set maximal value", maxEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  if (dlg.exec() == QDialog::Accepted) ApplyRange(minEdit->text(), maxEdit->text());
}

void TTModelSection2d::ShowSetup() {
  // One dialog, kept; it edits the section that opened it last. It belongs to
  // the window that opens it: this window stays on top of the others, and a
  // dialog of the main window would open behind it, unseen. So it moves to
  // each window that asks, and goes with the last one when that is closed (a
  // guarded pointer, not a dangling one; the next opening makes it anew).
  static QPointer<TSetupfrm> setup;
  QWidget* asker = window();
  if (!setup)
    setup = new TSetupfrm(asker);
  else if (setup->parentWidget() != asker)
    setup->setParent(asker, setup->windowFlags());
  setup->Section = this;
  setup->LoadFromSection(*this);
  if (setup->exec() == QDialog::Accepted) setup->Apply(*this);
  RedrawCells();
}

// ---------------------------------------------------------------------------
// TSetupfrm

TSetupfrm::TSetupfrm(QWidget* parent) : QDialog(parent) {
  setObjectName("Setupfrm");
  setWindowTitle("Model setup");
  setWindowFlag(Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  layout->addWidget(tabs);

  auto* colors = new QWidget;
  auto* other = new QGroupBox(" Other", colors);
  auto* colorForm = new QFormLayout(other);
  auto colorButton = [&](const char* label, const char* hint, int& color, bool inverted) {
    auto* b = new QPushButton(other);
    b->setToolTip(hint);
    connect(b, &QPushButton::clicked, this, [this, b, &color, inverted] { PickColor(b, color, inverted); });
    colorForm->addRow(label, b);
    return b;
  };
  MeshButton = colorButton("Mesh", "Basic mesh color", MeshColor, false);
  BorderButton = colorButton("Body border", "Color of borders between contrast cells. ", BorderColor, false);
  SelectionButton = colorButton("Selection", "Color of selection pattern.", SelectionColor, true);
  FixedButton = colorButton("Fixed", "Color of fixed pattern (if cell locked).", FixedColor, false);
  auto* colorsLayout = new QVBoxLayout(colors);
  colorsLayout->addWidget(other);
  PaletteButton = new QPushButton("Palette", colors);
  PaletteButton->setToolTip("Colorscale settings");
  connect(PaletteButton, &QPushButton::clicked, this, [this] { EditPalette(); });
  colorsLayout->addWidget(PaletteButton);
  tabs->addTab(colors, "Colors");

  auto* options = new QWidget;
  auto* optionsLayout = new QVBoxLayout(options);
  auto* margins = new QGroupBox("Box margins (pixels)", options);
  auto* marginForm = new QFormLayout(margins);
  const char* const marginLabels[4] = {"Left margin", "Top margin", "Right margin", "Bottom margin"};
  const char* const marginHints[4] = {
      "Left margin of image. Change it if some parts of of image doesn't fit in window.",
      "Top margin of image.Change it if some parts of of image doesn't fit in window.",
      "Right margin of image. Change it if some parts of of image doesn't fit in window.",
      "Bottom margin of image. Change it if some parts of of image doesn't fit in window."};
  for (int k = 0; k < 4; ++k) {
    MarginFields[k] = new QSpinBox(margins);
    MarginFields[k]->setRange(0, 100);
    MarginFields[k]->setToolTip(marginHints[k]);
    marginForm->addRow(marginLabels[k], MarginFields[k]);
  }
  optionsLayout->addWidget(margins);
  auto* percents = new QFormLayout;
  auto percent = [&](const char* label, const char* hint, int high) {
    auto* s = new QSpinBox(options);
    s->setRange(0, high);
    s->setToolTip(hint);
    percents->addRow(label, s);
    return s;
  };
  ObjectDifference = percent("Object difference, %",
                             "If contrast between cells more than defined value, thick line will be drawn.\r\n"
                             "Recommended for modeling mode.",
                             200);
  SelectionAdmissibility = percent("Selection admissibility, %",
                                   "For magic wand tool defines tolerance threshold of cells which goes to selection. ",
                                   200);
  Transparency = percent("Transparency", "Transparency of image in percents", 80);
  Alteration = new QSpinBox(options);
  Alteration->setRange(0, 1000);
  Alteration->hide();
  optionsLayout->addLayout(percents);
  auto* font = new QPushButton("Font", options);
  font->setToolTip("Colorscale font settings");
  connect(font, &QPushButton::clicked, this, [this] {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, BarFont, this);
    if (ok) BarFont = f;
  });
  optionsLayout->addWidget(font);
  tabs->addTab(options, "Options");

  auto* buttons = new QHBoxLayout;
  auto* apply = new QPushButton("Apply", this);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addStretch(1);
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(apply, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetupfrm::PaintButton(QPushButton* b, int color) {
  QPixmap swatch(32, 12);
  swatch.fill(Color(color));
  b->setIcon(QIcon(swatch));
}

void TSetupfrm::PickColor(QPushButton* b, int& color, bool offerInverted) {
  QColorDialog dlg(Color(color), this);
  if (offerInverted) dlg.setCustomColor(0, Qt::white);
  if (dlg.exec() != QDialog::Accepted) return;
  color = FromQColor(dlg.currentColor());
  PaintButton(b, color);
}

void TSetupfrm::LoadFromSection(const TTModelSection2d& s) {
  Transparency->setValue(s.TransparencyPercent);
  for (int k = 0; k < 4; ++k) MarginFields[k]->setValue(s.Margins[k]);
  MeshColor = s.MeshColor;
  BorderColor = s.BorderColor;
  SelectionColor = s.InvertedSelection ? kModel2DWhite : s.SelectionColor;
  FixedColor = s.FixedColor;
  ObjectDifference->setValue(s.ContrastThreshold);
  SelectionAdmissibility->setValue(s.WandTolerancePercent);
  Alteration->setValue(s.AlterationPercent);
  BarFont = s.BarFont;
  PaintButton(MeshButton, MeshColor);
  PaintButton(BorderButton, BorderColor);
  PaintButton(SelectionButton, SelectionColor);
  PaintButton(FixedButton, FixedColor);
}

void TSetupfrm::StoreToSection(TTModelSection2d& s) const {
  s.TransparencyPercent = Transparency->value();
  for (int k = 0; k < 4; ++k) s.Margins[k] = MarginFields[k]->value();
  s.MeshColor = MeshColor;
  s.BorderColor = BorderColor;
  s.InvertedSelection = SelectionColor == kModel2DWhite;
  s.SelectionColor = SelectionColor;
  s.FixedColor = FixedColor;
  s.ContrastThreshold = ObjectDifference->value();
  s.WandTolerancePercent = SelectionAdmissibility->value();
  s.AlterationPercent = Alteration->value();
  s.BarFont = BarFont;
}

void TSetupfrm::Apply(TTModelSection2d& s) {
  StoreToSection(s);
  s.RebuildColorTable();
  s.ApplyMargins();
  s.RedrawImage();
}

void TSetupfrm::EditPalette() {
  if (!Section) return;
  Tgradfrmsetup editor(this);
  editor.Palette = &Section->Palette;
  editor.LoadFromPalette();
  RunSectionEditor(editor);
  // The editor has changed the palette however it was closed: the section's
  // colour table follows now, not only on "Apply", so that the picture never
  // shows colours the palette no longer has.
  Section->RebuildColorTable();
  Section->RedrawImage();
}

// ---------------------------------------------------------------------------
// TImpform

TImpform::TImpform(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Impform");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TModelSection2d1 = new TTModelSection2d(this);
  TModelSection2d1->setObjectName("TModelSection2d1");
  layout->addWidget(TModelSection2d1);
  resize(578, 251);
  if (parent) move(parent->geometry().center() - rect().center());
  // Only the model's outline shows cells.
  TModelSection2d1->OnBeforePicture = [this](QPainter& painter) {
    if (Outline.size() < 3) return;
    QPolygonF polygon;
    for (const Complex& c : Outline)
      polygon << QPointF(TModelSection2d1->BottomAxis().ValueToPosition(c.Re),
                         TModelSection2d1->LeftAxis().ValueToPosition(c.Im));
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(polygon);
    painter.setClipPath(path, Qt::IntersectClip);
  };
  Registry().push_back(this);
}

TImpform::~TImpform() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<TImpform*>& TImpform::OpenWindows() { return Registry(); }

std::vector<TImpform*> OpenMod2DModel(const QString& fileName, QWidget* parent, std::string& message) {
  Mod2DGrid g;
  std::string error;
  if (!ReadMod2DGrid(fileName.toStdString(), g, &error)) {
    message = "Cannot read " + fileName.toStdString() + (error.empty() ? std::string() : ": " + error);
    return {};
  }
  ConvertMod2DUnits(g);
  if (!Mod2DValueBlocksComplete(g, message)) return {};
  const arofcomplexM outline = Mod2DOutline(g);
  std::vector<TImpform*> windows;
  for (int p = 0; p < g.ParamCount; ++p) {
    TImpform* w = NewWindow(parent, fileName);
    w->Outline = outline;
    TTModelSection2d& s = *w->TModelSection2d1;
    s.LeftAxis().LabelOffset = g.TopoShift;
    LoadMod2DParameter(s, g, p);
    s.PlaceExtent();
    windows.push_back(w);
  }
  for (TImpform* w : windows) w->show();
  return windows;
}

std::vector<TImpform*> OpenLayModel(const QString& fileName, QWidget* parent, std::string& message) {
  LayModel m;
  if (!ReadLayModel(fileName.toStdString(), m, &message)) return {};
  std::vector<TImpform*> windows;
  for (int slot = 0; slot < 6; ++slot) {
    if (m.SlotNames[slot].empty()) continue;
    TImpform* w = NewWindow(parent, fileName);
    TTModelSection2d& s = *w->TModelSection2d1;
    s.LeftAxis().LabelOffset = m.ReferenceElevation;
    LoadLayeredParameter(s, m.Layers, m.ReferenceElevation, m.BottomDepth, slot);
    s.PlaceExtent();
    windows.push_back(w);
  }
  if (windows.empty()) message = "The file holds no model parameters.";
  for (TImpform* w : windows) w->show();
  return windows;
}

std::vector<TImpform*> OpenImportedModel(const QString& fileName, QWidget* parent, std::string& message) {
  if (QFileInfo(fileName).suffix().toLower().contains("lay")) return OpenLayModel(fileName, parent, message);
  return OpenMod2DModel(fileName, parent, message);
}

void CloseImportedModelWindows() {
  const std::vector<TImpform*> windows = Registry();
  for (TImpform* w : windows) delete w;
}
