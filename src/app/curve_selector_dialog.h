#pragma once

#include <QDialog>
#include <functional>

#include "chartkit/curve_set.h"
#include "import/curve_selection.h"

class Chart;
class ChartSeries;
class QAction;
class QCheckBox;
class QLineEdit;
class QPainter;
class QSlider;

// The "Curve selector": the repeated decays of one data point on log-log
// axes with a legend of check boxes, the result curve built from the curves
// shown, the smoothing controls and the fields of the data point. "Next data
// point" closes it with OK, "Average all" with Cancel.
class Tgxfrm : public QDialog {
 public:
  explicit Tgxfrm(QWidget* parent = nullptr);
  // Shows a selection; Store writes the user's choices back.
  void Load(const CurveSelection& Selection);
  void Store(CurveSelection& Selection) const;
  // Recomputes and redraws the result curve from the curves shown.
  void RebuildResultCurve();
  // The smoothing button: one smooth decay through the points shown.
  void SmoothSelectedCurves();
  Chart& ChartView() { return *chart_; }
  // The text beside the nearest-point marker (empty while none is shown).
  QString NearestPointText() const;
  // When set, called on the loaded window instead of running it modally
  // (tests); its result stands for the window's (true: "Next data point").
  static std::function<bool(Tgxfrm&)> ModalRun;
  // The readings and, last, the result curve.
  multigraph Curves;

 private:
  void ShowResult();
  // Puts the selection's readings into the curve set's series.
  void FillCurves();
  void ChartMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
  void ChartMouseMove(Qt::KeyboardModifiers mods, int x, int y);
  void Redraw();
  void DrawNearestLabel(QPainter& p);

  CurveSelection selection_;
  Chart* chart_;
  std::vector<ChartSeries*> curves_;
  ChartSeries* result_ = nullptr;
  QAction* shift_;
  QCheckBox *smooth_, *skip_;
  QLineEdit *edit1_, *edit2_, *edit3_, *edit4_;
  QSlider* trackBar_;
  int grabbedCurve_ = -1, grabbedPoint_ = -1;
  Qt::MouseButton grabButton_ = Qt::NoButton;
};

// The asker the main window installs: the selector, modal, over its owner.
class QtCurveSelectorAsker : public CurveSelectorAsker {
 public:
  explicit QtCurveSelectorAsker(QWidget* parent) : parent_(parent) {}
  bool Ask(CurveSelection& Selection) override;

 private:
  QWidget* parent_;
};
