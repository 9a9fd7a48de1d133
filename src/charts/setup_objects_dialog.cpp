#include "charts/setup_objects_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "chartkit/curve_set.h"
#include "chartkit/graphics_setup_dialog.h"
#include "charts/model_chart.h"
#include "charts/multi_curve_plot.h"
#include "charts/profile_chart.h"
#include "charts/three_window.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "charts/view_texts.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "sections/ui/model_section.h"
#include "sections/ui/level_editor.h"
#include "sections/ui/palette_editor.h"
#include "sections/ui/pseudo_section.h"

std::function<int(QDialog&)> RunSectionEditor = [](QDialog& d) { return d.exec(); };

// "Edit levels" works on a copy of the section's levels and its own two
// palettes; what the dialog shows when it closes becomes the section's.
std::function<bool(TPseudoSection&, QWidget*)> EditPseudoSectionLevels = [](TPseudoSection& s, QWidget* parent) {
  Tcontsetfrm d(parent);
  d.Set.NumLevels = static_cast<int>(s.Levels.size());
  d.Set.Levels = s.Levels;
  d.Set.FillColors = s.FillColors;
  d.Set.IsoColors = s.IsoColors;
  d.Set.LevelVisible = s.LevelVisible;
  d.FillPalette = &s.FillPalette;
  d.IsoPalette = &s.IsolinePalette;
  ContourLogScale = s.LogScale;
  // The values of the section's points, for the palette editor's histogram
  // (vertex 0 of the triangulation is no data point).
  ContourValues.clear();
  for (int i = 1; i < s.PointCount && i < static_cast<int>(s.Vertices.size()); ++i)
    ContourValues.push_back(s.Vertices[i].Value);
  d.FillLevelsGrid();
  RunSectionEditor(d);
  ContourValues.clear();
  s.NumLevels = d.Set.NumLevels;
  s.Levels = d.Set.Levels;
  s.FillColors = d.Set.FillColors;
  s.IsoColors = d.Set.IsoColors;
  s.LevelVisible = d.Set.LevelVisible;
  if (d.Changed) s.LevelsFixed = true;
  s.RenderImage();
  return d.Changed;
};

// The palette editor edits the model section's palette in place.
std::function<bool(TModelSection&, QWidget*)> EditModelSectionPalette = [](TModelSection& m, QWidget* parent) {
  Tgradfrmsetup d(parent);
  d.Palette = &m.Palette;
  // Under the bar: the section's colour range and how its values spread over it.
  PaletteValueHistogram = m.ValueHistogram(50);
  d.ShowValueAxis(m.ColorMin, m.ColorMax, m.LogScale);
  d.LoadFromPalette();
  const bool accepted = RunSectionEditor(d) == QDialog::Accepted;
  PaletteValueHistogram.clear();
  return accepted;
};
std::function<void(TSetupObjectsForm&)> ChartSetupHook;

namespace {

QSpinBox* MarginBox() {
  auto* b = new QSpinBox;
  b->setRange(0, 100);
  return b;
}

QString LimitText(double v) { return IsMissing(v) ? "*" : QString::fromStdString(FloatToStrFixed(v, 0, true)); }
double LimitValue(const QLineEdit* e) { return StrToFloatOrMissing(e->text().toStdString(), false, 0, 0); }

QComboBox* LabelStyleBox(const char* last) {
  auto* c = new QComboBox;
  c->addItems({"Left points", "All points", "Right points", last});
  c->setToolTip("Where marks should be draw");
  return c;
}

QWidget* MarginGroup(QSpinBox* l, QSpinBox* t, QSpinBox* r, QSpinBox* b, QGroupBox** group = nullptr) {
  auto* g = new QGroupBox("Box margins (pixels)");
  auto* f = new QFormLayout(g);
  f->addRow("  Left margin", l);
  f->addRow("  Top margin", t);
  f->addRow("  Right margin", r);
  f->addRow("  Bottom margin", b);
  if (group) *group = g;
  return g;
}

}  // namespace

TSetupObjectsForm::TSetupObjectsForm(po& project, QWidget* parent) : QDialog(parent), project_(project) {
  setWindowFlag(Qt::Tool);
  ChooseFont = [](QFont& font, QWidget* owner) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, owner);
    if (ok) font = f;
    return ok;
  };
  auto* top = new QVBoxLayout(this);
  TabbedNotebook1 = new QTabWidget;
  top->addWidget(TabbedNotebook1);

  // Pseudo-section.
  TabSheet1 = new QWidget;
  {
    auto* v = new QVBoxLayout(TabSheet1);
    PSLeftval = MarginBox();
    PStopval = MarginBox();
    PSRightval = MarginBox();
    PSBottomval = MarginBox();
    v->addWidget(MarginGroup(PSLeftval, PStopval, PSRightval, PSBottomval));
    PSLimitsGroup = new QGroupBox("User data limits");
    auto* lf = new QFormLayout(PSLimitsGroup);
    PSuseExternal = new QCheckBox;
    PSuseExternal->setToolTip("Check it ON if minimum and maximum will be user defined");
    PSExtMin = new QLineEdit;
    PSExtMin->setToolTip("Sets minimal isoline value ");
    PSExtMax = new QLineEdit;
    PSExtMax->setToolTip("Sets maximal isoline value ");
    lf->addRow("  User limits", PSuseExternal);
    lf->addRow("  Min", PSExtMin);
    lf->addRow("  Max", PSExtMax);
    v->addWidget(PSLimitsGroup);
    BitBtn6 = new QPushButton("Colorbar font ");
    BitBtn6->setToolTip("Colorscale font settings");
    v->addWidget(BitBtn6);
    auto* cs = new QGroupBox("ColorScale");
    auto* cf = new QFormLayout(cs);
    PSLevNum = new QSpinBox;
    PSLevNum->setRange(2, 1000);
    PSLevNum->setToolTip("Number of contours");
    PSLinesVisible = new QCheckBox;
    PSLinesVisible->setToolTip("This turns on or off the contour ");
    CheckBox2 = new QCheckBox;
    CheckBox2->setToolTip("This turns on or off the labels\non  isolines.");
    BitBtn4 = new QPushButton("Settings");
    BitBtn4->setToolTip("Colorscale settings");
    CheckBox1 = new QCheckBox("Fixed");
    CheckBox1->setToolTip("Lock colorscale graphic settings");
    cf->addRow("  Contours", PSLevNum);
    cf->addRow("  Isolines", PSLinesVisible);
    cf->addRow("  Labels", CheckBox2);
    cf->addRow(BitBtn4, CheckBox1);
    v->addWidget(cs);
  }
  TabbedNotebook1->addTab(TabSheet1, "Pseudo-section");

  // Model section.
  TabSheet2 = new QWidget;
  {
    auto* v = new QVBoxLayout(TabSheet2);
    MSLeft = MarginBox();
    MSTop = MarginBox();
    MSRight = MarginBox();
    MSBottom = MarginBox();
    v->addWidget(MarginGroup(MSLeft, MSTop, MSRight, MSBottom));
    auto* lg = new QGroupBox("User data limits");
    auto* lf = new QFormLayout(lg);
    MSuseext = new QCheckBox;
    MSuseext->setToolTip("Check it ON if minimum and maximum will be user defined");
    MSextmin = new QLineEdit;
    MSextmin->setToolTip("Sets minimal colorscale value ");
    MSextmax = new QLineEdit;
    MSextmax->setToolTip("Sets maximal colorscale value ");
    lf->addRow("  User limits", MSuseext);
    lf->addRow("  Min", MSextmin);
    lf->addRow("  Max", MSextmax);
    v->addWidget(lg);
    auto* fg = new QGroupBox("From Pseudo-section");
    auto* ff = new QFormLayout(fg);
    MSCommonCB = new QCheckBox;
    MSCommonCB->setToolTip("Use pseudosections colorscale");
    MSCommonSizes = new QCheckBox;
    MSCommonSizes->setToolTip("Use pseudosections margins");
    ff->addRow("  ColorBar", MSCommonCB);
    ff->addRow("  Box margins", MSCommonSizes);
    v->addWidget(fg);
    CheckBox3 = new QCheckBox("  Draw border");
    CheckBox3->setToolTip("Draw border if colors of layers different");
    v->addWidget(CheckBox3);
    auto* row = new QHBoxLayout;
    BitBtn1 = new QPushButton("Palette");
    BitBtn1->setToolTip("Colorscale settings");
    BitBtn2 = new QPushButton("Marks font ");
    BitBtn2->setToolTip("Marks font settings");
    BitBtn3 = new QPushButton("ColorBar font ");
    BitBtn3->setToolTip("Colorscale font settings");
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    row->addWidget(BitBtn3);
    v->addLayout(row);
    MSNumLevels = new QSpinBox(TabSheet2);
    MSNumLevels->setRange(1, 1000);
    MSNumLevels->hide();
  }
  TabbedNotebook1->addTab(TabSheet2, "Model-section");

  // Profile plot.
  TabSheet3 = new QWidget;
  {
    auto* f = new QFormLayout(TabSheet3);
    pplabelstyle = LabelStyleBox("No marks");
    f->addRow("  Mark style", pplabelstyle);
    BitBtn7 = new QPushButton("Observed ");
    BitBtn7->setToolTip("Observed graphics settings");
    BitBtn8 = new QPushButton("Calculated ");
    BitBtn8->setToolTip("Calculated graphics settings");
    f->addRow(BitBtn7, BitBtn8);
  }
  TabbedNotebook1->addTab(TabSheet3, "Profile plot");

  // Station chart and curve plot.
  TabSheet4 = new QWidget;
  {
    auto* f = new QFormLayout(TabSheet4);
    MCLabelStyle = LabelStyleBox("None");
    f->addRow("  Mark style", MCLabelStyle);
    MCMargin = new QSpinBox;
    MCMargin->setRange(0, 1000);
    MCMargin->setToolTip("Set shift in percent if several same type curves plotted ");
    f->addRow("  Curves shift (%)", MCMargin);
  }
  TabbedNotebook1->addTab(TabSheet4, "Curve&&Model plot");

  auto* buttons = new QHBoxLayout;
  abcPicBtn1 = new QPushButton("Apply");
  abcPicBtn2 = new QPushButton("Close");
  buttons->addStretch();
  buttons->addWidget(abcPicBtn1);
  buttons->addWidget(abcPicBtn2);
  top->addLayout(buttons);

  connect(abcPicBtn1, &QPushButton::clicked, this, [this] { Apply(); });
  connect(abcPicBtn2, &QPushButton::clicked, this, [this] {
    Apply();
    close();
  });
  connect(PSuseExternal, &QCheckBox::toggled, this, [this] { UpdatePseudoEnabling(); });
  connect(PSLinesVisible, &QCheckBox::toggled, this, [this] { UpdatePseudoEnabling(); });
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
    if (loading_) return;
    SetFixed(on);
  });
  // Typing a new number of contours lets the levels follow again.
  connect(PSLevNum, &QSpinBox::valueChanged, this, [this] {
    if (loading_ || !PSLevNum->hasFocus()) return;
    SetFixed(false);
  });
  connect(MSuseext, &QCheckBox::toggled, this, [this] { UpdateSectionEnabling(); });
  connect(MSCommonCB, &QCheckBox::toggled, this, [this] { UpdateSectionEnabling(); });
  connect(MSCommonSizes, &QCheckBox::toggled, this, [this] { UpdateSectionEnabling(); });
  connect(BitBtn6, &QPushButton::clicked, this, [this] {
    if (auto* s = dynamic_cast<TPseudoSection*>(Loaded)) EditFont(s->AxisFont, BitBtn6);
  });
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    if (auto* s = dynamic_cast<TModelSection*>(Loaded)) EditFont(s->MarksFont, BitBtn2);
  });
  connect(BitBtn3, &QPushButton::clicked, this, [this] {
    if (auto* s = dynamic_cast<TModelSection*>(Loaded)) EditFont(s->AxisFont, BitBtn3);
  });
  connect(BitBtn7, &QPushButton::clicked, this, [this] {
    if (auto* c = dynamic_cast<TProfileChart*>(Loaded)) {
      TsetMG d(&c->ObservedFamily, this);
      d.LoadFromMultigraph();
      d.exec();
    }
  });
  connect(BitBtn8, &QPushButton::clicked, this, [this] {
    if (auto* c = dynamic_cast<TProfileChart*>(Loaded)) {
      TsetMG d(&c->CalculatedFamily, this);
      d.LoadFromMultigraph();
      d.exec();
    }
  });
  connect(BitBtn4, &QPushButton::clicked, this, [this] {
    auto* s = dynamic_cast<TPseudoSection*>(Loaded);
    if (!s || !EditPseudoSectionLevels) return;
    if (PSLevNum->value() != static_cast<int>(s->Levels.size())) {
      s->NumLevels = PSLevNum->value();
      s->ComputeLevels();
    }
    s->UseUserLimits = true;
    SetFixed(true);
    if (EditPseudoSectionLevels(*s, this) && !s->Levels.empty()) {
      PSuseExternal->setChecked(true);
      PSExtMin->setText(LimitText(s->Levels.front()));
      PSExtMax->setText(LimitText(s->Levels.back()));
    }
    loading_ = true;
    PSLevNum->setValue(s->NumLevels);
    loading_ = false;
    SetFixed(true);
  });
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    auto* m = dynamic_cast<TModelSection*>(Loaded);
    if (!m || !EditModelSectionPalette) return;
    EditModelSectionPalette(*m, this);
    m->NumLevels = std::max(1, m->Palette.StepCount - 1);
    MSNumLevels->setValue(m->NumLevels);
  });
  // The pages change only while a chart is loaded: the user sees its page alone.
  connect(TabbedNotebook1, &QTabWidget::currentChanged, this, [this](int index) {
    if (loading_ || Kind < 0) return;
    const int want = Kind == 0 ? 0 : Kind == 1 ? 1 : Kind == 4 ? 2 : 3;
    if (index != want) TabbedNotebook1->setCurrentIndex(want);
  });
}

void TSetupObjectsForm::SetFixed(bool fixed) {
  const bool was = loading_;
  loading_ = true;
  CheckBox1->setChecked(fixed);
  loading_ = was;
  if (auto* s = dynamic_cast<TPseudoSection*>(Loaded)) s->LevelsFixed = fixed;
  if (fixed) PSuseExternal->setChecked(true);
  UpdatePseudoEnabling();
}

void TSetupObjectsForm::UpdatePseudoEnabling() {
  const bool fixed = CheckBox1->isChecked();
  PSLimitsGroup->setEnabled(!fixed);
  PSuseExternal->setEnabled(!fixed);
  PSExtMin->setEnabled(PSuseExternal->isChecked());
  PSExtMax->setEnabled(PSuseExternal->isChecked());
  CheckBox2->setEnabled(PSLinesVisible->isChecked());
}

void TSetupObjectsForm::UpdateSectionEnabling() {
  const bool joined = MSCommonCB->isChecked();
  MSNumLevels->setEnabled(!joined);
  MSuseext->setEnabled(!joined);
  BitBtn1->setEnabled(!joined && EditModelSectionPalette != nullptr);
  MSextmin->setEnabled(!joined && MSuseext->isChecked());
  MSextmax->setEnabled(!joined && MSuseext->isChecked());
  for (QSpinBox* b : {MSLeft, MSTop, MSRight, MSBottom}) b->setEnabled(!MSCommonSizes->isChecked());
}

void TSetupObjectsForm::EditFont(ChartFont& font, QPushButton* button) {
  QFont f = font.ToQFont();
  if (!ChooseFont || !ChooseFont(f, this)) return;
  SetChartFontFrom(f, font);
  button->setFont(font.ToQFont());
}

void TSetupObjectsForm::LoadFromChart(Chart* chart) {
  loading_ = true;
  Kind = -1;
  Loaded = chart;
  int page = -1;
  if (auto* c = dynamic_cast<TModelChart*>(chart)) {
    Kind = PaneStationChart;
    page = 3;
    MCLabelStyle->setCurrentIndex(c->LabelStyle);
    MCMargin->setEnabled(false);
  } else if (auto* c = dynamic_cast<TMultiCurvePlot*>(chart)) {
    Kind = PaneCurvePlot;
    page = 3;
    MCLabelStyle->setCurrentIndex(c->LabelStyle);
    MCMargin->setEnabled(true);
    MCMargin->setValue(c->CurveShiftPercent);
  } else if (auto* m = dynamic_cast<TModelSection*>(chart)) {
    Kind = PaneModelSection;
    page = 1;
    BitBtn2->setFont(m->MarksFont.ToQFont());
    BitBtn3->setFont(m->AxisFont.ToQFont());
    CheckBox3->setChecked(m->DrawBorder);
    MSLeft->setValue(m->MarginPixels(0));
    MSTop->setValue(m->MarginPixels(2));
    MSRight->setValue(m->MarginPixels(1));
    MSBottom->setValue(m->MarginPixels(3));
    MSCommonSizes->setChecked(m->SharedMargins);
    MSCommonCB->setChecked(m->JoinedLevelScale);
    MSNumLevels->setValue(m->NumLevels);
    MSuseext->setChecked(m->UseUserLimits);
    MSextmin->setText(LimitText(m->UserMin));
    MSextmax->setText(LimitText(m->UserMax));
    UpdateSectionEnabling();
  } else if (auto* s = dynamic_cast<TPseudoSection*>(chart)) {
    Kind = PanePseudoSection;
    page = 0;
    BitBtn6->setFont(s->AxisFont.ToQFont());
    PSLeftval->setValue(s->MarginPixels(0));
    PStopval->setValue(s->MarginPixels(2));
    PSRightval->setValue(s->MarginPixels(1));
    PSBottomval->setValue(s->MarginPixels(3));
    PSLevNum->setValue(s->NumLevels);
    PSLinesVisible->setChecked(s->LinesVisible);
    PSuseExternal->setChecked(s->UseUserLimits);
    PSExtMin->setText(LimitText(s->UserMin));
    PSExtMax->setText(LimitText(s->UserMax));
    CheckBox2->setVisible(!s->PointsOnly);
    CheckBox2->setChecked(s->IsolineLabelsVisible);
    CheckBox1->setChecked(s->LevelsFixed);
    if (s->LevelsFixed) PSuseExternal->setChecked(true);
    BitBtn4->setEnabled(EditPseudoSectionLevels != nullptr);
    UpdatePseudoEnabling();
  } else if (auto* p = dynamic_cast<TProfileChart*>(chart)) {
    Kind = PaneProfile;
    page = 2;
    pplabelstyle->setCurrentIndex(p->LabelStyle);
  }
  for (int i = 0; i < TabbedNotebook1->count(); ++i) TabbedNotebook1->setTabVisible(i, i == page);
  if (page >= 0) TabbedNotebook1->setCurrentIndex(page);
  if (Kind >= 0) setWindowTitle(PaneKindNames[Kind] + " setup");
  loading_ = false;
}

void TSetupObjectsForm::ApplyToCharts() {
  po& P = project_;
  switch (Kind) {
    case PaneStationChart: {
      for (int i = 0; i < 3; ++i) {
        TModelChart* c = P.ModelCharts[i];
        if (!c) continue;
        c->LabelStyle = MCLabelStyle->currentIndex();
        if (i < P.ModelChartCount) c->RebuildCurves();
      }
      if (P.ModelCharts[0]) {
        P.ModelCharts[0]->ScaleAxis(1);
        P.ModelCharts[0]->ScaleAxis(2);
      }
      break;
    }
    case PaneCurvePlot: {
      for (int i = 0; i < 3; ++i) {
        TMultiCurvePlot* c = P.CurvePlots[i];
        if (!c) continue;
        c->LabelStyle = MCLabelStyle->currentIndex();
        c->CurveShiftPercent = MCMargin->value();
        // Only the plots in use are filled again; hidden ones fill when shown.
        if (i >= P.CurvePlotCount) continue;
        c->SetStation(c->Station, true);
        for (int kind : CurvePlotKinds)
          if (kind >= 0) {
            c->FillObservedCurves(kind);
            c->FillCalculatedCurves(kind, true);
          }
      }
      if (TMultiCurvePlot* c = P.CurvePlots[0]) {
        for (int k = 0; k < 2; ++k)
          if (CurvePlotKinds[k] >= 0) c->ScaleAxis(k + 1);
        c->ScaleAxis(0);
      }
      break;
    }
    case PaneModelSection: {
      auto* m = dynamic_cast<TModelSection*>(Loaded);
      if (!m) break;
      m->DrawBorder = CheckBox3->isChecked();
      m->SetMarginPixels(MSLeft->value(), MSRight->value(), MSTop->value(), MSBottom->value());
      m->SharedMargins = MSCommonSizes->isChecked();
      m->JoinedLevelScale = MSCommonCB->isChecked();
      m->NumLevels = std::max(1, m->Palette.StepCount - 1);
      m->UseUserLimits = MSuseext->isChecked();
      m->UserMin = LimitValue(MSextmin);
      m->UserMax = LimitValue(MSextmax);
      m->LayoutSection();
      m->ComputeLevels();
      m->ResizeImage();
      m->ClearImage();
      m->DrawAllCells();
      m->ResizeImage();
      m->Repaint();
      break;
    }
    case PanePseudoSection: {
      auto* s = dynamic_cast<TPseudoSection*>(Loaded);
      if (!s) break;
      s->SetMarginPixels(PSLeftval->value(), PSRightval->value(), PStopval->value(), PSBottomval->value());
      s->NumLevels = PSLevNum->value();
      s->LinesVisible = PSLinesVisible->isChecked();
      s->UseUserLimits = PSuseExternal->isChecked();
      s->UserMin = LimitValue(PSExtMin);
      s->UserMax = LimitValue(PSExtMax);
      s->IsolineLabelsVisible = CheckBox2->isChecked();
      if (s->DataIndex >= 0) FillPseudoSection(P, s->DataIndex, -1, s->CurveMode);
      s->Repaint();
      break;
    }
    case PaneProfile: {
      auto* c = dynamic_cast<TProfileChart*>(Loaded);
      if (!c) break;
      c->LabelStyle = pplabelstyle->currentIndex();
      c->Rebuild();
      break;
    }
    default:
      break;
  }
}

void TSetupObjectsForm::Apply() {
  ApplyToCharts();
  LoadFromChart(Loaded);
}

void TSetupObjectsForm::closeEvent(QCloseEvent* e) {
  CaptureViewSettings(project_);
  QDialog::closeEvent(e);
}

void EnlargeModelSectionFonts(Chart& chart, int delta) {
  if (auto* m = dynamic_cast<TModelSection*>(&chart)) {
    m->MarksFont.Size += delta;
    m->AxisFont.Size += delta;
  }
}

void ShowChartSetup(po& P, Chart* chart) {
  if (!chart) return;
  static TSetupObjectsForm* dialog = nullptr;
  static po* owner = nullptr;
  if (!dialog || owner != &P) {
    delete dialog;
    dialog = new TSetupObjectsForm(P);
    owner = &P;
  }
  dialog->LoadFromChart(chart);
  if (ChartSetupHook) {
    ChartSetupHook(*dialog);
    return;
  }
  dialog->exec();
}
