/*
 * Turns the stored models of one station into step curves of a chosen parameter against depth. The
 * constructor builds the chart and five series that stay for the window's life; ShowBufferedModels
 * clears and refills them from the Station copy, with BufferModelSteps making the points. The
 * combo box index is set before its signal is connected, so nothing is drawn during construction:
 * Station has to be filled first and ShowBufferedModels called once for the first picture.
 */
#include "charts/buffer_models_window.h"

#include <QComboBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "chartkit/chart.h"

namespace {
constexpr int kShownModels = 5;
// Depth drawn for a stored half-space when no other model gives one.
constexpr double kHalfSpaceDepth = 1.0;
}  // namespace

void BufferModelSteps(const arofdoubleM& Values, const arofdoubleM& Thickness, double HalfSpaceBottom,
                      arofdoubleM& X, arofdoubleM& Y) {
  X.clear();
  Y.clear();
  if (Values.empty()) return;
  if (Thickness.empty()) {
    X = {Values[0], Values[0]};
    Y = {0.0, HalfSpaceBottom};
    return;
  }
  // A layered model has one value more than it has thicknesses, the last being the half-space;
  // surplus entries on either side are ignored.
  const size_t layers = std::min(Values.size(), Thickness.size() + 1);
  double d = 0;
  // Values {10, 50, 200} with thicknesses {2, 3} give (10,0) (10,2) (50,2) (50,5) (200,5) (200,8):
  // the half-space borrows the last thickness, 3.
  for (size_t j = 0; j < layers; ++j) {
    X.push_back(Values[j]);
    Y.push_back(d);
    d += Thickness[std::min(j, Thickness.size() - 1)];
    X.push_back(Values[j]);
    Y.push_back(d);
  }
}

Tbufffrm::Tbufffrm(QWidget* parent) : QDialog(parent) {
  setObjectName("Tbufffrm");
  setWindowTitle("Models from buffer");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  for (const char* name : ParamNames) ComboBox1->addItem(name);
  ComboBox1->setCurrentIndex(0);
  ToolBar1->addWidget(ComboBox1);
  Chart1 = new Chart(this);
  Chart1->setObjectName("Chart1");
  layout->addWidget(ToolBar1);
  layout->addWidget(Chart1, 1);
  resize(560, 600);

  Chart1->Legend.Visible = true;
  Chart1->Legend.CheckBoxes = true;
  // Only the value (bottom) and depth (left) axes carry curves.
  Chart1->TopAxis().Visible = Chart1->RightAxis().Visible = false;
  for (AxisSide side : {AxisSide::Left, AxisSide::Bottom}) {
    ChartAxis& a = Chart1->Axis(side);
    a.ResetLogFormat = true;
    a.Automatic = a.AutomaticMinimum = a.AutomaticMaximum = true;
  }
  ChartAxis& depth = Chart1->LeftAxis();
  depth.Inverted = true;
  depth.TitleCaption = "z,m";
  depth.MinorTickCount = 8;
  depth.SetLogarithmic(true);

  const ChartColor colors[kShownModels] = {ChartRgb(255, 0, 0), ChartRgb(0, 0, 255), ChartRgb(61, 239, 16),
                                           ChartRgb(64, 0, 0), ChartRgb(255, 255, 128)};
  for (int i = 0; i < kShownModels; ++i) {
    ChartSeries* s = Chart1->AddSeries(SeriesKind::Line);
    s->SeriesColor = colors[i];
    s->Pointer.Visible = false;
    s->HorizAxis = AxisSide::Bottom;
    s->VertAxis = AxisSide::Left;
    Series[i] = s;
  }
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ShowBufferedModels(); });
}

void Tbufffrm::ShowBufferedModels() {
  const int k = ComboBox1->currentIndex();
  // An empty combo box reports index -1, which must not reach the parameter arrays.
  if (k < 0 || k >= ParamKindCount) return;
  ChartAxis& value = Chart1->BottomAxis();
  value.SetLogarithmic(!ParamLinearScale[k]);
  value.MinorTickCount = 8;
  // A stored half-space alone reaches as deep as the deepest layered model.
  double deepest = 0;
  for (int i = 0; i < kShownModels; ++i) {
    double d = 0;
    for (double h : Station.Models[i].Thickness) d += h;
    // Adds the borrowed half-space thickness as BufferModelSteps does, so that a lone half-space
    // ends level with the deepest curve: {2, 3} counts as 8, not 5.
    if (!Station.Models[i].Thickness.empty()) d += Station.Models[i].Thickness.back();
    deepest = std::max(deepest, d);
  }
  arofdoubleM x, y;
  for (int i = 0; i < kShownModels; ++i) {
    const modrec& m = Station.Models[i];
    ChartSeries* s = Series[i];
    s->Clear();
    s->Title = QString::fromStdString(m.Name);
    if (!m.Params[k].empty()) {
      BufferModelSteps(m.Params[k], m.Thickness, deepest > 0 ? deepest : kHalfSpaceDepth, x, y);
      for (size_t j = 0; j < x.size(); ++j) s->AddXY(x[j], y[j]);
    }
    // A slot without values for this parameter leaves its series empty, and so out of the legend.
    s->ShowInLegend = s->Count() > 0;
  }
  Chart1->AdjustAllRanges();
  Chart1->Repaint();
}
