/*
 * Runs a dialog that edits a palette belonging to the caller: it draws the palette as a bar with
 * tick markers and turns mouse actions on the bar and on a colour grid into changes of its ticks.
 * Mouse events on the bar arrive through an event filter, which stores the pointer position before
 * it handles a press. SelectedTick joins the two halves, since the bar chooses a tick and the grid
 * recolours it. Palette must be set before LoadFromPalette is called; without it the editing
 * methods return at once. Closing runs done, which writes the step settings back.
 */
#include "sections/ui/palette_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/chart_styles.h"
#include "core/prompt.h"
#include "sections/ui/section_common.h"

arofintM PaletteValueHistogram;

namespace {

int RoundedInt(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// The grid of 16 x 16 colours; a click picks one. The current cell (the
// colour last picked, or that of the tick last chosen on the bar) wears a
// frame, black over light colours and white over dark ones, so that it shows
// on every colour of the grid.
class Tgradfrmsetup::ColorGrid : public QWidget {
 public:
  static constexpr int Cell = 14;
  explicit ColorGrid(Tgradfrmsetup* editor) : QWidget(editor), editor_(editor) {
    setObjectName("AdvStringGrid1");
    setFixedSize(16 * Cell, 16 * Cell);
    setToolTip("Choose color from table for color ticks");
  }
  int Current = -1;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const arofintM& c = PaletteGridColors();
    for (int i = 0; i < 256; ++i)
      p.fillRect(QRect((i % 16) * Cell, (i / 16) * Cell, Cell - 1, Cell - 1), ToQColor(c[i]));
    if (Current < 0 || Current >= 256) return;
    const QColor under = ToQColor(c[Current]);
    p.setBrush(Qt::NoBrush);
    // lightness() is halfway between the strongest and the weakest channel, so pure yellow, at
    // about 127, gets a black frame and a dark blue of (0, 0, 128), at 64, a white one.
    p.setPen(QPen(under.lightness() > 110 ? Qt::black : Qt::white, 2));
    p.drawRect(QRect((Current % 16) * Cell + 1, (Current / 16) * Cell + 1, Cell - 3, Cell - 3));
  }
  void mousePressEvent(QMouseEvent* e) override {
    const int col = e->pos().x() / Cell, row = e->pos().y() / Cell;
    // Undoes the layout of paintEvent: a press at (45, 30) is column 3, row 2 and so cell 35.
    // Columns are tested on their own, because column 16 would otherwise pass for the first cell
    // of the next row.
    if (col >= 0 && col < 16 && row >= 0 && row < 16) editor_->PickColor(row * 16 + col);
  }

 private:
  Tgradfrmsetup* editor_;
};

// The table is built at the first call and shared afterwards, so the references handed out stay
// valid. Painting and PickColor index it from 0 to 255, so an edit must keep 256 entries.
const arofintM& PaletteGridColors() {
  static const arofintM colors = {
      0xFFFFFF, 0xFFFF00, 0xFF00FF, 0xFF0000, 0x00FFFF, 0x00FF00, 0x0000FF, 0x808080, 0xA4A0A0, 0xF0FBFF, 0x0E0E0E,
      0x1A1A1A, 0x262626, 0x323232, 0x3E3E3E, 0x4A4A4A, 0x565656, 0x626262, 0x6E6E6E, 0x7A7A7A, 0x868686, 0x929292,
      0x9E9E9E, 0xAAAAAA, 0xB6B6B6, 0xC2C2C2, 0xCECECE, 0xDADADA, 0xE6E6E6, 0xF2F2F2, 0x005050, 0x007373, 0x009696,
      0x00B9B9, 0x00DCDC, 0x00FFFF, 0x25FFFF, 0x48FFFF, 0x6BFFFF, 0x8EFFFF, 0xB1FFFF, 0xD4FFFF, 0x005032, 0x00734A,
      0x009662, 0x00B97A, 0x00DC92, 0x00FFAA, 0x25FFAA, 0x48FFB8, 0x6BFFC6, 0x8EFFD4, 0xB1FFE2, 0xD4FFF0, 0x005019,
      0x007325, 0x009631, 0x00B93D, 0x00DC49, 0x00FF55, 0x25FF57, 0x48FF73, 0x6BFF8F, 0x8EFFAB, 0xB1FFC7, 0xD4FFE3,
      0x005000, 0x007300, 0x009600, 0x00B900, 0x00DC00, 0x00FF00, 0x25FF25, 0x48FF48, 0x6BFF6B, 0x8EFF8E, 0xB1FFB1,
      0xD4FFD4, 0x195000, 0x257300, 0x319600, 0x3DB900, 0x49DC00, 0x55FF00, 0x57FF25, 0x73FF48, 0x8FFF6B, 0xABFF8E,
      0xC7FFB1, 0xE3FFD4, 0x325000, 0x4A7300, 0x629600, 0x7AB900, 0x92DC00, 0xAAFF00, 0xAAFF25, 0xB8FF48, 0xC6FF6B,
      0xD4FF8E, 0xE2FFB1, 0xF0FFD4, 0x505000, 0x737300, 0x969600, 0xB9B900, 0xDCDC00, 0xFFFF00, 0xFFFF25, 0xFFFF48,
      0xFFFF6B, 0xFFFF8E, 0xFFFFB1, 0xFFFFD4, 0x503200, 0x734A00, 0x966200, 0xB97A00, 0xDC9200, 0xFFAA00, 0xFFAA25,
      0xFFB848, 0xFFC66B, 0xFFD48E, 0xFFE2B1, 0xFFF0D4, 0x501900, 0x732500, 0x963100, 0xB93D00, 0xDC4900, 0xFF5500,
      0xFF5725, 0xFF7348, 0xFF8F6B, 0xFFAB8E, 0xFFC7B1, 0xFFE3D4, 0x500000, 0x730000, 0x960000, 0xB90000, 0xDC0000,
      0xFF0000, 0xFF2525, 0xFF4848, 0xFF6B6B, 0xFF8E8E, 0xFFB1B1, 0xFFD4D4, 0x500019, 0x730025, 0x960031, 0xB9003D,
      0xDC0049, 0xFF0055, 0xFF2557, 0xFF4873, 0xFF6B8F, 0xFF8EAB, 0xFFB1C7, 0xFFD4E3, 0x500032, 0x73004A, 0x960062,
      0xB9007A, 0xDC0092, 0xFF00AA, 0xFF25AA, 0xFF48B8, 0xFF6BC6, 0xFF8ED4, 0xFFB1E2, 0xFFD4F0, 0x500050, 0x730073,
      0x960096, 0xB900B9, 0xDC00DC, 0xFF00FF, 0xFF25FF, 0xFF48FF, 0xFF6BFF, 0xFF8EFF, 0xFFB1FF, 0xFFD4FF, 0x320050,
      0x4A0073, 0x620096, 0x7A00B9, 0x9200DC, 0xAA00FF, 0xAA25FF, 0xB848FF, 0xC66BFF, 0xD48EFF, 0xE2B1FF, 0xF0D4FF,
      0x190050, 0x250073, 0x310096, 0x3D00B9, 0x4900DC, 0x5500FF, 0x5725FF, 0x7348FF, 0x8F6BFF, 0xAB8EFF, 0xC7B1FF,
      0xE3D4FF, 0x000050, 0x000073, 0x000096, 0x0000B9, 0x0000DC, 0x0000FF, 0x2525FF, 0x4848FF, 0x6B6BFF, 0x8E8EFF,
      0xB1B1FF, 0xD4D4FF, 0x001950, 0x002573, 0x003196, 0x003DB9, 0x0049DC, 0x0055FF, 0x2557FF, 0x4873FF, 0x6B8FFF,
      0x8EABFF, 0xB1C7FF, 0xD4E3FF, 0x003250, 0x004A73, 0x006296, 0x007AB9, 0x0092DC, 0x00AAFF, 0x25AAFF, 0x48B8FF,
      0x6BC6FF, 0x8ED4FF, 0xB1E2FF, 0xD4F0FF, 0xF0CAA6, 0xC0DCC0, 0xC0C0C0, 0x808000, 0x800080, 0x800000, 0x008080,
      0x008000, 0x000080, 0x000000};
  return colors;
}

Tgradfrmsetup::Tgradfrmsetup(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Color palette");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  ComboBox1 = new QComboBox(this);
  ComboBox1->setToolTip("Set of predefined color palettes");
  ComboBox1->addItems({"Rainbow", "Inverse rainbow", "Gray scale", "R-W-B", "B-W-R", "Standard", "Res2dinv",
                       "WinGlink"});
  ComboBox1->setCurrentIndex(DefaultPaletteIndex);
  CheckBox1 = new QCheckBox("Continuous", this);
  CheckBox1->setToolTip("Interpolated or stepped palette");
  Label1 = new QLabel("N step", this);
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setRange(4, 50);
  SpinEdit1->setToolTip("Number of steps of stepped palette");
  auto* open = new QPushButton("Open", this);
  auto* save = new QPushButton("Save", this);
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, CheckBox1, Label1, SpinEdit1, open, save})
    top->addWidget(w);
  layout->addLayout(top);
  // The value axis spans 3 % to 97 % of its chart; a chart 4 pixels wider
  // than the bar, 2 pixels left of it, puts that span exactly under the
  // colours of the bar (its pixels 10 .. width - 10).
  barBox_ = new QWidget(this);
  barBox_->setFixedSize(BarWidth + 4, BarHeight);
  Image1 = new QLabel(barBox_);
  Image1->setGeometry(2, 0, BarWidth, BarHeight);
  Image1->setToolTip("Use ctrl+click on colorscale to add or remove color ticks.");
  Image1->setMouseTracking(true);
  Image1->installEventFilter(this);
  Chart1 = new Chart(barBox_);
  Chart1->setObjectName("Chart1");
  Chart1->setGeometry(0, BarHeight, BarWidth + 4, AxisHeight);
  Chart1->MarginLeft = Chart1->MarginRight = 3;
  Chart1->MarginTop = Chart1->MarginBottom = 0;
  Chart1->Legend.Visible = false;
  Chart1->Title.Visible = false;
  Chart1->AllowZoom = Chart1->AllowPanning = false;
  Chart1->PlotColor = kColorNone;
  for (AxisSide side : {AxisSide::Left, AxisSide::Right, AxisSide::Top}) Chart1->Axis(side).Visible = false;
  Chart1->hide();
  layout->addWidget(barBox_);
  AdvStringGrid1 = new ColorGrid(this);
  layout->addWidget(AdvStringGrid1);
  // activated is sent for a choice by the user and not for setCurrentIndex, so setting the box
  // from code leaves the palette alone.
  connect(ComboBox1, &QComboBox::activated, this, [this](int i) { ChoosePredefined(i); });
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { SetContinuous(on); });
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int v) {
    // setValue in LoadFromPalette ends up here too when the shown number changes, so a StepCount
    // of 80 is then stored as 50.
    if (!Palette) return;
    Palette->StepCount = v;
    Redraw();
  });
  connect(open, &QPushButton::clicked, this, [this] {
    const SectionFileChoice c = SectionFileDialog(false, "Color palette", {"Color scale files (*.csf *.clr)"});
    std::string message;
    if (!c.File.isEmpty() && !LoadPalette(c.File.toStdString(), &message)) CurrentPrompt().ShowMessage(message);
  });
  connect(save, &QPushButton::clicked, this, [this] {
    const SectionFileChoice c = SectionFileDialog(true, "Color palette", {"Color scale files (*.csf)"});
    std::string message;
    if (!c.File.isEmpty() && !SavePalette(WithExtension(c.File.toStdString(), ".csf"), &message))
      CurrentPrompt().ShowMessage(message);
  });
}

void Tgradfrmsetup::LoadFromPalette() {
  if (!Palette) return;
  Palette->NormalizePositions();
  SelectedTick = 0;
  const bool allowed = Palette->SteppedAllowed;
  CheckBox1->setVisible(allowed);
  SpinEdit1->setValue(std::clamp(Palette->StepCount, 4, 50));
  CheckBox1->setChecked(!allowed || !Palette->Stepped);
  // setChecked reports only a change of state. The direct call covers a box that already stood
  // right, which would otherwise leave the step controls and the preview of the former palette on
  // show.
  SetContinuous(CheckBox1->isChecked());
}

void Tgradfrmsetup::ShowValueAxis(double minimum, double maximum, bool logarithmic) {
  // Written as !(maximum > minimum) so that a NaN is refused as well. A logarithmic axis also
  // needs a minimum above 0: 0 to 100 is turned away and the axis stays as it was.
  if (!(maximum > minimum) || (logarithmic && !(minimum > 0))) return;
  ChartAxis& axis = Chart1->BottomAxis();
  axis.SetLogarithmic(logarithmic);
  axis.SetMinMax(minimum, maximum);
  barBox_->setFixedSize(BarWidth + 4, BarHeight + AxisHeight);
  Chart1->show();
  Chart1->Repaint();
}

void Tgradfrmsetup::SetContinuous(bool continuous) {
  if (!Palette) return;
  Palette->Stepped = !continuous;
  const bool steps = !continuous && Palette->SteppedAllowed;
  SpinEdit1->setVisible(steps);
  Label1->setVisible(steps);
  Redraw();
}

QImage Tgradfrmsetup::DrawPreview() const {
  const int W = BarWidth, H = BarHeight;
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::white);
  if (!Palette || Palette->Colors.empty()) return img;
  TGradPalette& p = *Palette;
  // The method is const but reaches the palette through the pointer, so this call acts on the
  // caller's own palette and not on a copy.
  p.NormalizePositions();
  arofintM bar;
  if (!p.Stepped) {
    InterpolatePaletteColors(W - 20, p.Colors, p.Positions, bar);
  } else {
    const int s = std::max(1, p.StepCount);
    arofintM t;
    InterpolatePaletteColors(s, p.Colors, p.Positions, t);
    bar.resize(W - 20);
    // Each of the s steps is (W - 20) / s columns wide, and the 0.5 moves the rounding from the
    // middle of a step to its edges. With 4 steps of 100 columns, i = 150 gives 1.5 - 0.5 = 1 and
    // takes t[1]; i = 0 gives -0.5, which rounds to 0.
    for (int i = 0; i < W - 20; ++i)
      bar[i] = t[std::clamp(RoundedInt(i / ((W - 20.0) / s) - 0.5), 0, s)];
  }
  QPainter painter(&img);
  for (int x = 10; x <= W - 11; ++x) {
    painter.setPen(ToQColor(bar[std::min<size_t>(x - 10, bar.size() - 1)]));
    painter.drawLine(x, 10, x, H);
  }
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(10, 10, W - 20, H - 10);
  for (int i = 0; i < static_cast<int>(p.Positions.size()); ++i) {
    // The marker's point touches the top of the colours at y = 10: a tick at 50 % stands at 400 *
    // 0.5 + 10 = 210. BarMouseMove holds the inverse of this formula.
    const int x = RoundedInt((W - 20) * p.Positions[i] / 100.0 + 10);
    const QPoint pts[] = {{x, 10}, {x - 3, 7}, {x - 4, 1}, {x + 4, 1}, {x + 3, 7}};
    painter.setBrush(QColor(192, 192, 192));
    painter.setPen(i == SelectedTick ? Qt::red : Qt::gray);
    painter.drawPolygon(pts, 5);
  }
  const arofintM& h = PaletteValueHistogram;
  if (h.size() >= 12) {
    const auto [lo, hi] = std::minmax_element(h.begin(), h.end());
    // Equal counts throughout would divide by zero below. Otherwise the curve fills the lower half
    // of the bar: the smallest count lies at y = 58 and the largest at y = 28.
    if (*hi > *lo) {
      QPolygon line;
      const int m = static_cast<int>(h.size());
      for (int j = 0; j < m; ++j)
        line << QPoint(RoundedInt((W - 20) * (j + 0.5) / m + 10),
                       RoundedInt(H - 2 - H / 2.0 * (h[j] - *lo) / static_cast<double>(*hi - *lo)));
      painter.setPen(QColor(192, 192, 192));
      painter.drawPolyline(line);
    }
  }
  return img;
}

void Tgradfrmsetup::Redraw() { Image1->setPixmap(QPixmap::fromImage(DrawPreview())); }

void Tgradfrmsetup::BarMouseMove(int x, int y) {
  pointerPercent_ = (x - 10.0) / (BarWidth - 20.0) * 100.0;
  pointerY_ = y;
  // A drag to 0, 100 or beyond is ignored, so an inner tick cannot leave the span held by the end
  // ticks. The pointer position is stored before this test, since a press needs it without any
  // drag.
  if (!Palette || DraggedTick == -1 || !(pointerPercent_ > 0.0 && pointerPercent_ < 100.0)) return;
  Palette->Positions[DraggedTick] = pointerPercent_;
  // Both indices go along because dragging a tick past its neighbour changes the order of the
  // arrays that they point into.
  SortPaletteTicks(*Palette, SelectedTick, DraggedTick);
  Redraw();
}

void Tgradfrmsetup::BarMousePress(Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  // Presses count only in the strip of markers above the colours. pointerY_ starts at 100, so a
  // press before any stored move does nothing.
  if (!Palette || pointerY_ >= 10) return;
  TGradPalette& p = *Palette;
  const double x = pointerPercent_;
  const int n = static_cast<int>(p.Positions.size());
  int hit = -1;
  double best = 1e30;
  for (int i = 0; i < n; ++i)
    if (std::fabs(p.Positions[i] - x) < best) {
      best = std::fabs(p.Positions[i] - x);
      hit = i;
    }
  // Turns the distance from percent into bar pixels, 1 % being 4 pixels, and drops a tick 5 or
  // more pixels away: 1 % off is a hit, 1.25 % off is a miss.
  if (hit >= 0 && best / 100.0 * (BarWidth - 20) >= 5) hit = -1;
  const bool inside = x >= 0.0 && x <= 100.0;
  // The first and last ticks bound the palette; they can be selected and recoloured, but neither
  // dragged nor removed.
  const bool inner = hit > 0 && hit < n - 1;
  int chosen = hit;
  if ((mods & Qt::ControlModifier) && inside) {
    if (hit < 0) {
      // The colour is taken from the palette as it stands before the tick goes in. Colors and
      // Positions must grow together, since one index serves both.
      p.Colors.push_back(PaletteColorAt(p, x));
      p.Positions.push_back(x);
      SelectedTick = static_cast<int>(p.Colors.size()) - 1;
      int none = -1;
      SortPaletteTicks(p, SelectedTick, none);
      chosen = SelectedTick;
    } else if (inner) {
      p.Colors.erase(p.Colors.begin() + hit);
      p.Positions.erase(p.Positions.begin() + hit);
      SelectedTick = hit;
      int none = -1;
      SortPaletteTicks(p, SelectedTick, none);
      // The tick pressed on is gone, so the selection step below is skipped; SelectedTick now
      // holds the index of the tick that followed it.
      chosen = -1;
    }
  } else if (button == Qt::LeftButton && inside && inner) {
    DraggedTick = hit;
  }
  if (chosen >= 0) {
    SelectedTick = chosen;
    // The grid shows where the chosen tick's colour is, when it is one of its own.
    const arofintM& grid = PaletteGridColors();
    // Some colours occur twice and find stops at the first: 0x00FFFF is in cells 4 and 35, so a
    // tick coloured from 35 is framed at 4 when chosen again.
    const auto at = std::find(grid.begin(), grid.end(), p.Colors[chosen]);
    if (at != grid.end()) SetGridCell(static_cast<int>(at - grid.begin()));
  }
  Redraw();
}

int Tgradfrmsetup::GridCell() const { return AdvStringGrid1->Current; }

QRect Tgradfrmsetup::GridCellRect(int index) const {
  return QRect((index % 16) * ColorGrid::Cell, (index / 16) * ColorGrid::Cell, ColorGrid::Cell - 1,
               ColorGrid::Cell - 1);
}

void Tgradfrmsetup::SetGridCell(int index) {
  if (index < -1 || index >= 256 || index == AdvStringGrid1->Current) return;
  AdvStringGrid1->Current = index;
  AdvStringGrid1->update();
}

void Tgradfrmsetup::BarMouseRelease() { DraggedTick = -1; }

void Tgradfrmsetup::PickColor(int index) {
  if (!Palette || index < 0 || index >= 256 || SelectedTick < 0 ||
      SelectedTick >= static_cast<int>(Palette->Colors.size()))
    return;
  Palette->Colors[SelectedTick] = PaletteGridColors()[index];
  SetGridCell(index);
  Redraw();
}

void Tgradfrmsetup::DeleteSelectedTick() {
  if (!Palette) return;
  const int n = static_cast<int>(Palette->Colors.size());
  // The end ticks stay. After the removal the same index means the tick that followed, so with
  // five ticks deleting 2 selects the former 3.
  if (SelectedTick <= 0 || SelectedTick >= n - 1) return;
  Palette->Colors.erase(Palette->Colors.begin() + SelectedTick);
  Palette->Positions.erase(Palette->Positions.begin() + SelectedTick);
  int none = -1;
  SortPaletteTicks(*Palette, SelectedTick, none);
  Redraw();
}

void Tgradfrmsetup::ChoosePredefined(int index) {
  if (!Palette) return;
  SetPredefinedPalette(*Palette, index);
  SelectedTick = 0;
  Redraw();
}

bool Tgradfrmsetup::LoadPalette(const std::string& fileName, std::string* message) {
  if (!Palette || !LoadPaletteFile(fileName, *Palette, message)) return false;
  Palette->NormalizePositions();
  SelectedTick = 0;
  Redraw();
  return true;
}

bool Tgradfrmsetup::SavePalette(const std::string& fileName, std::string* message) {
  return Palette && SavePaletteCsf(fileName, *Palette, message);
}

void Tgradfrmsetup::FinishEditing() {
  if (!Palette) return;
  Palette->Stepped = !CheckBox1->isChecked() && Palette->SteppedAllowed;
  Palette->StepCount = SpinEdit1->value();
  Palette->GetColorTable(200);
}

void Tgradfrmsetup::done(int result) {
  // Runs before the base class, which hides the dialog and reports the result, so that whoever
  // waits for it finds the palette finished.
  FinishEditing();
  QDialog::done(result);
}

void Tgradfrmsetup::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete) {
    DeleteSelectedTick();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool Tgradfrmsetup::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Image1) {
    if (e->type() == QEvent::MouseMove) {
      const auto* m = static_cast<QMouseEvent*>(e);
      BarMouseMove(m->pos().x(), m->pos().y());
    } else if (e->type() == QEvent::MouseButtonPress) {
      const auto* m = static_cast<QMouseEvent*>(e);
      // BarMousePress takes no position of its own, so the press has to be stored first or it
      // would act on an older place.
      BarMouseMove(m->pos().x(), m->pos().y());
      BarMousePress(m->button(), m->modifiers());
    } else if (e->type() == QEvent::MouseButtonRelease) {
      BarMouseRelease();
    }
  }
  return QDialog::eventFilter(watched, e);
}
