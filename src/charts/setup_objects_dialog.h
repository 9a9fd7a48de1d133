#pragma once

class QDialog;
// The chart settings dialog of the chart windows: one page per chart kind
// (pseudo-section, model section, profile plot, station chart and curve
// plot); it shows only the page of the chart it was loaded from and writes
// the values back into every chart of that kind of the layout (station charts
// and curve plots) or into the chart itself (sections, profile plot).
// Closing it keeps the look of the charts as view texts.

#include <QDialog>
#include <functional>

#include "chartkit/chart_styles.h"
#include "core/project_state.h"

class Chart;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TModelChart;
class TModelSection;
class TMultiCurvePlot;
class TProfileChart;
class TPseudoSection;

class TSetupObjectsForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSetupObjectsForm(po& project, QWidget* parent = nullptr);

  QPushButton* abcPicBtn1;  // "Apply"
  QPushButton* abcPicBtn2;  // "Close"
  QTabWidget* TabbedNotebook1;
  QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;
  // Pseudo-section.
  QSpinBox *PSLeftval, *PStopval, *PSRightval, *PSBottomval;
  QGroupBox* PSLimitsGroup;
  QCheckBox* PSuseExternal;
  QLineEdit *PSExtMin, *PSExtMax;
  QPushButton* BitBtn6;  // "Colorbar font "
  QSpinBox* PSLevNum;
  QCheckBox* PSLinesVisible;
  QCheckBox* CheckBox2;  // isoline labels
  QPushButton* BitBtn4;  // "Settings"
  QCheckBox* CheckBox1;  // "Fixed"
  // Model section.
  QSpinBox *MSLeft, *MSTop, *MSRight, *MSBottom;
  QCheckBox* MSuseext;
  QLineEdit *MSextmin, *MSextmax;
  QCheckBox *MSCommonCB, *MSCommonSizes, *CheckBox3;
  QPushButton *BitBtn1, *BitBtn2, *BitBtn3;  // "Palette", "Marks font ", "ColorBar font "
  QSpinBox* MSNumLevels;                     // hidden
  // Profile plot.
  QComboBox* pplabelstyle;
  QPushButton *BitBtn7, *BitBtn8;  // "Observed ", "Calculated "
  // Station chart and curve plot.
  QComboBox* MCLabelStyle;
  QSpinBox* MCMargin;

  // -1 none, then the pane kinds: 0 pseudo-section, 1 model section,
  // 2 curve plot, 3 station chart, 4 profile plot.
  int Kind = -1;
  Chart* Loaded = nullptr;

  void LoadFromChart(Chart* chart);
  void ApplyToCharts();
  void Apply();  // "Apply": write back, then load again from the same chart

  // Opening a font dialog; tests replace it (true: the font was changed).
  std::function<bool(QFont&, QWidget*)> ChooseFont;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void UpdatePseudoEnabling();
  void UpdateSectionEnabling();
  void SetFixed(bool fixed);
  void EditFont(ChartFont& font, QPushButton* button);
  po& project_;
  bool loading_ = false;
};

// The levels editor of a pseudo-section and the palette editor of a model
// section, opened by the buttons "Settings" and "Palette" (disabled when a
// hook is emptied). The levels hook returns true when the user changed the
// levels.
extern std::function<bool(TPseudoSection&, QWidget*)> EditPseudoSectionLevels;
extern std::function<bool(TModelSection&, QWidget*)> EditModelSectionPalette;
// How the two editors are shown (modal); tests answer them here.
extern std::function<int(QDialog&)> RunSectionEditor;

// The model section's two label fonts for a scaled picture export (the
// program installs it as EnlargeExtraChartFonts).
void EnlargeModelSectionFonts(Chart& chart, int delta);

// Opens the settings dialog for chart, modal (the one dialog of the program,
// created on first use). Tests set ChartSetupHook to see the dialog instead.
void ShowChartSetup(po& P, Chart* chart);
extern std::function<void(TSetupObjectsForm&)> ChartSetupHook;
