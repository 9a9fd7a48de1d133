/*
 * Shows a set of repeated readings with their combined result on a log-log chart and lets the user
 * choose, edit and smooth them before handing the selection back. Ask drives the sequence: Load
 * copies the selection in, the modal loop runs, and Store copies it out. In between, selection_ is
 * the working copy, and the chart series are a display filled from it. Entry c of curves_ belongs
 * to selection_.Curves[c], and the result has a series of its own after them. Load has to come
 * before any drawing of the result, because it leads to FillCurves, which sets result_.
 */
#include "app/curve_selector_dialog.h"

#include <QAction>
#include <QFontMetrics>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "chartkit/chart.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "uikit/widget_text.h"


// Optional replacement for exec(). When it is set, Ask passes it the loaded dialog and takes its
// return value as the answer; when it is empty, the normal modal loop runs.
std::function<bool(Tgxfrm&)> Tgxfrm::ModalRun;

namespace {


// Used for both axes. On a logarithmic value axis, multiplying a stretch of a curve by one factor
// moves it up or down without changing its shape, which is what the Shift drag in ChartMouseMove
// does.
void LogAxis(ChartAxis& a) {
  a.Automatic = a.AutomaticMinimum = a.AutomaticMaximum = true;
  a.SetLogarithmic(true);
  a.StartPosition = 5;
  a.EndPosition = 95;
  a.RoundedLimits = true;
  a.Grid.Visible = true;
  a.Grid.Color = ChartRgb(192, 192, 192);
}

}  // namespace

Tgxfrm::Tgxfrm(QWidget* parent) : QDialog(parent) {
  setObjectName("gxfrm");
  setWindowTitle("Curve selector");
  resize(900, 600);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  QAction* next = bar->addAction("Next data point");
  next->setObjectName("NextDataPoint");
  // The two toolbar actions are the dialog's two answers: accept makes Ask return true and reject
  // makes it return false. Escape also ends a QDialog through reject, so it gives the same answer
  // as "Average all".
  connect(next, &QAction::triggered, this, &QDialog::accept);
  QAction* all = bar->addAction("Average all");
  all->setObjectName("AverageAll");
  connect(all, &QAction::triggered, this, &QDialog::reject);
  shift_ = bar->addAction("Shift");
  shift_->setObjectName("Shift");
  shift_->setCheckable(true);
  layout->addWidget(bar);

  auto* body = new QHBoxLayout;
  chart_ = new Chart(this);
  chart_->Legend.CheckBoxes = true;
  // Many repeated readings make a legend longer than the chart.
  chart_->Legend.ScrollBar.Visible = true;
  chart_->Legend.ScrollBar.Pen.Color = ChartRgb(100, 100, 100);
  // The marker shows which curve a point belongs to before it is edited.
  chart_->NearestPoint.Active = true;
  chart_->NearestPoint.Size = 5;
  // Zooming and panning are turned off because mouse drags on this chart move data points.
  chart_->AllowZoom = false;
  chart_->AllowPanning = false;
  LogAxis(chart_->BottomAxis());
  LogAxis(chart_->LeftAxis());
  chart_->TopAxis().Visible = chart_->RightAxis().Visible = false;
  chart_->BottomAxis().TitleCaption = "t,s";
  // The curves are decays whatever the open project holds (its captions may
  // still be those of frequency-domain data): the time-domain signal label.
  chart_->LeftAxis().TitleCaption = "<font name=arial>U<font name=arial size=-3>";
  Curves.chart = chart_;
  Curves.SetDefaults();
  // Assigned after SetDefaults, so setting the defaults cannot call it before there are curves to
  // fill. After a later change of setup, the series pointers are collected again and the points
  // put back.
  Curves.OnSetupChanged = [this] {
    FillCurves();
    ShowResult();
  };
  chart_->OnLegendToggle = [this](Chart&) {
    // Copies the legend's check marks into the selection, from which the result is then computed
    // again. The result's own series is not in curves_, so its check mark changes no reading.
    for (size_t c = 0; c < curves_.size(); ++c) selection_.Curves[c].Shown = curves_[c]->Active();
    RebuildResultCurve();
  };
  chart_->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { ChartMouseDown(b, m, x, y); };
  chart_->OnMouseMove = [this](Qt::KeyboardModifiers m, int x, int y) { ChartMouseMove(m, x, y); };
  chart_->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    // The result is recomputed once, when the button is released, and not for each mouse move. The
    // grab is cleared afterwards so that later moves edit nothing.
    if (grabbedCurve_ >= 0) RebuildResultCurve();
    grabbedCurve_ = grabbedPoint_ = -1;
  };
  // Points marked not used: a diagonal cross over the point.
  chart_->OnAfterDraw = [this](QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    for (size_t c = 0; c < curves_.size(); ++c) {
      const SelectorCurve& curve = selection_.Curves[c];
      if (!curve.Shown) continue;
      for (size_t k = 0; k < curve.Used.size() && k < curve.X.size(); ++k) {
        // Missing values have no place on the axes, so they get no cross even when marked not
        // used.
        if (curve.Used[k] != 0 || curve.Y[k] == MissingValue) continue;
        const int x = chart_->BottomAxis().CalcPosValue(curve.X[k]), y = chart_->LeftAxis().CalcPosValue(curve.Y[k]);
        p.drawLine(x - 4, y - 4, x + 4, y + 4);
        p.drawLine(x - 4, y + 4, x + 4, y - 4);
      }
    }
    DrawNearestLabel(p);
  };
  body->addWidget(chart_, 1);

  auto* panel = new QWidget(this);
  panel->setToolTip("Select used data in legend or edit curves");
  auto* side = new QVBoxLayout(panel);
  auto* smoothButton = new QPushButton("Smooth curves", panel);
  smoothButton->setObjectName("SmoothButton");
  auto* menu = new QMenu(smoothButton);
  QAction* linlog = menu->addAction("Linlog smoothing");
  linlog->setCheckable(true);
  QAction* logSmoothing = menu->addAction("Log smoothing");
  logSmoothing->setCheckable(true);
  logSmoothing->setVisible(false);
  smoothButton->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(smoothButton, &QPushButton::customContextMenuRequested, this,
          [menu, smoothButton](const QPoint& at) { menu->popup(smoothButton->mapToGlobal(at)); });
  connect(smoothButton, &QPushButton::clicked, this, [this] { SmoothSelectedCurves(); });
  side->addWidget(smoothButton);
  const auto edit = [&](const char* label, const char* name, const char* hint = nullptr) {
    side->addWidget(new QLabel(label, panel));
    auto* e = new QLineEdit("0", panel);
    e->setObjectName(name);
    if (hint) e->setToolTip(hint);
    side->addWidget(e);
    return e;
  };
  edit1_ = edit("X - coordinate ", "Edit1", "X - coordinate ");
  edit2_ = edit("Y coordinate", "Edit2");
  edit3_ = edit("Elevation", "Edit3");
  edit4_ = edit("Sounding name", "Edit4");
  smooth_ = new QCheckBox("smooth", panel);
  smooth_->setObjectName("CheckBox1");
  // Connected to clicked, which setChecked does not emit. Load can therefore set the box without
  // recomputing the result that came with the selection.
  connect(smooth_, &QCheckBox::clicked, this, [this] { RebuildResultCurve(); });
  skip_ = new QCheckBox("skip", panel);
  skip_->setObjectName("CheckBox2");
  trackBar_ = new QSlider(Qt::Horizontal, panel);
  trackBar_->setObjectName("TrackBar1");
  // The slider clamps to this range: a SmoothPosition of 12 passed to Load would show as 10, and
  // Store would return 10.
  trackBar_->setRange(0, 10);
  trackBar_->setValue(5);
  side->addWidget(smooth_);
  side->addWidget(skip_);
  side->addWidget(trackBar_);
  side->addStretch(1);
  body->addWidget(panel);
  layout->addLayout(body, 1);
}

void Tgxfrm::Load(const CurveSelection& s) {
  selection_ = s;
  chart_->Title.Text = QText(s.Title);
  // One series of the curve set per reading and the last for the result, so
  // "Graphics setup" (Shift + right click on a curve) styles them together.
  Curves.Count = static_cast<int>(s.Curves.size()) + 1;
  Curves.Rebuild();
  FillCurves();
  smooth_->setChecked(s.Smooth);
  skip_->setChecked(s.Skip);
  trackBar_->setValue(s.SmoothPosition);
  edit1_->setText(QText(s.Edit1));
  edit2_->setText(QText(s.Edit2));
  edit3_->setText(QText(s.Edit3));
  edit4_->setText(QText(s.Edit4));
  ShowResult();
}

void Tgxfrm::FillCurves() {
  curves_.clear();
  const size_t n = selection_.Curves.size();
  // The set must hold one series per reading plus the result. With 3 readings that is 4 series: 0
  // to 2 for the readings and 3 for the result. With any other count the indices below would not
  // match, so curves_ is left empty.
  if (Curves.Series.size() != n + 1) return;
  for (size_t c = 0; c < n; ++c) {
    const SelectorCurve& curve = selection_.Curves[c];
    ChartSeries* series = Curves.Series[c];
    series->Clear();
    series->Title = QText(curve.Title);
    for (size_t k = 0; k < curve.X.size() && k < curve.Y.size(); ++k)
      if (curve.Y[k] != MissingValue) series->AddXY(curve.X[k], curve.Y[k]);
    series->SetActive(curve.Shown);
    curves_.push_back(series);
  }
  result_ = Curves.Series[n];
  result_->Title = "result";
  // Title and width are set again at each fill, so the result stays thicker than a common style
  // would make it.
  result_->Pen.Width = 3;
}

// Starts from the edited working copy and then overwrites the fields that live in the widgets, so
// Skip and the four texts reach the caller only through here.
void Tgxfrm::Store(CurveSelection& s) const {
  s = selection_;
  s.Smooth = smooth_->isChecked();
  s.Skip = skip_->isChecked();
  s.SmoothPosition = trackBar_->value();
  s.Edit1 = edit1_->text().toStdString();
  s.Edit2 = edit2_->text().toStdString();
  s.Edit3 = edit3_->text().toStdString();
  s.Edit4 = edit4_->text().toStdString();
}

// Beside the nearest-point marker: the curve's name, the time and the value.
void Tgxfrm::DrawNearestLabel(QPainter& p) {
  const ChartSeries* s = chart_->NearestSeries();
  const int i = chart_->NearestIndex();
  // The index is checked against the current count because the series are cleared and refilled
  // while the dialog is open.
  if (!chart_->NearestPoint.Active || !s || i < 0 || i >= s->Count()) return;
  const QString text = NearestPointText();
  const QPoint at(chart_->BottomAxis().CalcPosValue(s->XValue(i)), chart_->LeftAxis().CalcPosValue(s->YValue(i)));
  const QFontMetrics fm(p.font());
  // With a font height of 14 the box starts 20 pixels above the point and is 16 high, which leaves
  // about 4 pixels between it and the point.
  QRect box(at + QPoint(8, -fm.height() - 6), QSize(fm.horizontalAdvance(text) + 6, fm.height() + 2));
  // Kept inside the plot: to the left of the point near the right edge,
  // below it near the top.
  const QRect plot = chart_->PlotRect();
  if (box.right() > plot.right()) box.moveRight(at.x() - 8);
  if (box.top() < plot.top()) box.moveTop(at.y() + 8);
  p.setPen(QPen(Qt::gray, 1));
  p.setBrush(QColor(255, 255, 225));
  p.drawRect(box);
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignCenter, text);
}

QString Tgxfrm::NearestPointText() const {
  const ChartSeries* s = chart_->NearestSeries();
  const int i = chart_->NearestIndex();
  if (!s || i < 0 || i >= s->Count()) return {};
  return s->Title + ": t = " + QText(FloatToStrGeneral(s->XValue(i), 4)) + " s, " +
         QText(FloatToStrGeneral(s->YValue(i), 4));
}

void Tgxfrm::ShowResult() {
  result_->Clear();
  // ResultX and ResultY are parallel arrays; ResultY must be at least as long as ResultX.
  for (size_t k = 0; k < selection_.ResultX.size(); ++k)
    if (selection_.ResultY[k] != MissingValue) result_->AddXY(selection_.ResultX[k], selection_.ResultY[k]);
  Redraw();
}

void Tgxfrm::Redraw() {
  chart_->AdjustAllRanges();
  chart_->Repaint();
}

// The leading :: selects the free function that works on a selection; the member of the same name
// would hide it. The check box is read first so that the calculation uses its current state.
void Tgxfrm::RebuildResultCurve() {
  selection_.Smooth = smooth_->isChecked();
  ::RebuildResultCurve(selection_);
  ShowResult();
}

void Tgxfrm::SmoothSelectedCurves() {
  selection_.SmoothPosition = trackBar_->value();
  ::SmoothSelectedCurves(selection_);
  ShowResult();
}

void Tgxfrm::ChartMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
  grabbedCurve_ = grabbedPoint_ = -1;
  const ChartPart part = chart_->PartAt(QPoint(x, y));
  // The result is computed, so it cannot be grabbed. Clicks with the Shift key are left for the
  // graphics setup.
  if (!part.series || part.index < 0 || part.series == result_ || (mods & Qt::ShiftModifier)) return;
  int c = -1;
  for (size_t k = 0; k < curves_.size(); ++k)
    if (curves_[k] == part.series) c = static_cast<int>(k);
  if (c < 0) return;
  SelectorCurve& curve = selection_.Curves[static_cast<size_t>(c)];
  // The series holds the curve's valid points only: find the point by its x.
  const double px = part.series->XValue(part.index);
  // Starts at the array size as a "not found" mark. Series and curve indices differ once a value
  // is missing: with Y of 5, missing, 3, the point 3 has index 1 in the series but 2 in the curve.
  // Exact comparison works because the series got its x values from this same array.
  size_t point = curve.X.size();
  for (size_t k = 0; k < curve.X.size(); ++k)
    if (curve.X[k] == px) point = k;
  if (point == curve.X.size()) return;
  if (mods & Qt::AltModifier) {
    if (button == Qt::LeftButton) {
      curve.Used[point] = curve.Used[point] == 0 ? 1 : 0;
    } else if (button == Qt::RightButton) {
      chart_->ToggleSeries(*part.series);
      return;
    }
    Redraw();
    return;
  }
  // With Ctrl, the left button flips the sign of the whole curve and any other button only that of
  // the clicked point. Missing values are left alone, so later tests still recognise them.
  if (mods & Qt::ControlModifier) {
    if (button == Qt::LeftButton)
      for (double& v : curve.Y) v = v == MissingValue ? v : -v;
    else
      curve.Y[point] = curve.Y[point] == MissingValue ? MissingValue : -curve.Y[point];
    Load(CurveSelection(selection_));
    RebuildResultCurve();
    return;
  }
  grabbedCurve_ = c;
  grabbedPoint_ = static_cast<int>(point);
  grabButton_ = button;
}

void Tgxfrm::ChartMouseMove(Qt::KeyboardModifiers, int, int y) {
  if (grabbedCurve_ < 0) return;
  SelectorCurve& curve = selection_.Curves[static_cast<size_t>(grabbedCurve_)];
  const size_t g = static_cast<size_t>(grabbedPoint_);
  const double value = chart_->LeftAxis().CalcPosPoint(y);
  // A zero would make the factor below zero and wipe out every value it multiplies, so such
  // positions are ignored along with infinite and undefined ones.
  if (!std::isfinite(value) || value == 0) return;
  if (!shift_->isChecked()) {
    curve.Y[g] = value;
  } else if (curve.Y[g] != MissingValue && curve.Y[g] != 0) {
    // Shift: the part of the curve before (left button) or after (right
    // button) the grabbed point moves with it.
    const double f = value / curve.Y[g];
    // For example, with Y of 8, 4, 2 and the middle point dragged to 6, the factor is 1.5. The
    // left button gives 12, 6, 2 and the right button 8, 6, 3. The factor is taken before the loop
    // because the loop changes the grabbed value too.
    const size_t from = grabButton_ == Qt::LeftButton ? 0 : g;
    const size_t to = grabButton_ == Qt::LeftButton ? g : curve.Y.size() - 1;
    for (size_t k = from; k <= to; ++k)
      if (curve.Y[k] != MissingValue) curve.Y[k] *= f;
  }
  ChartSeries* s = curves_[static_cast<size_t>(grabbedCurve_)];
  s->Clear();
  for (size_t k = 0; k < curve.X.size(); ++k)
    if (curve.Y[k] != MissingValue) s->AddXY(curve.X[k], curve.Y[k]);
  // Repaints without Redraw, so AdjustAllRanges is not called during the drag; it follows on
  // release, through ShowResult.
  chart_->Repaint();
}

bool QtCurveSelectorAsker::Ask(CurveSelection& Selection) {
  Tgxfrm dialog(parent_);
  dialog.Load(Selection);
  const bool ok = Tgxfrm::ModalRun ? Tgxfrm::ModalRun(dialog) : dialog.exec() == QDialog::Accepted;
  // Runs after either answer, so the edits reach the caller even when Ask returns false.
  dialog.Store(Selection);
  return ok;
}
