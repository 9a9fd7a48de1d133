#pragma once
// The axis editor: limits, scale, the signed-log options, rounded limits,
// axis behind, ruler and the title with a preview of its tagged text. Every
// control acts on the axis at once.

#include <QDialog>
#include <functional>
#include <string>

class Chart;
class ChartAxis;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TColorButton;

class AxisEditor : public QDialog {
  Q_OBJECT
 public:
  AxisEditor(Chart& chart, ChartAxis& axis, QWidget* parent = nullptr);

  QCheckBox* automatic;
  QLineEdit* minimum;
  QLineEdit* maximum;
  QCheckBox* logarithmic;
  QCheckBox* inverted;
  QGroupBox* linLog;  // "LinLog options", shown while "Logarithmic" is checked
  QSpinBox* decShift;
  QLineEdit* minDecade;
  QCheckBox* minDec;
  QCheckBox* roundedLimits;
  QCheckBox* axisBehind;
  QCheckBox* drawRuler;
  QLineEdit* valueFormat;     // the labels' value format, read only
  QPushButton* formatButton;  // "...": the "Numeric Format" dialog
  QLineEdit* title;
  QLabel* preview;
  QTabWidget* pages;       // "Scales", "Labels", "Title", "Ticks", "Grid"
  QLineEdit* increment;    // label step; 0 automatic
  QPushButton* labelsFont;
  QPushButton* titleFont;
  QCheckBox* ticksVisible;
  QSpinBox *tickLength, *tickInnerLength, *minorTickCount, *minorTickLength;
  QCheckBox* gridVisible;
  TColorButton* gridColor;
  QCheckBox* gridDotted;
  QCheckBox* minorGridVisible;
  // Opening a font dialog; tests replace it (true: the font was changed).
  std::function<bool(QFont&, QWidget*)> ChooseFont;

  // Takes a value format for the labels and repaints (what "..." does on OK).
  void ApplyValueFormat(const std::string& format);

  // Runs the editor shown by ShowAxisEditor in place of exec(); tests set it.
  static std::function<void(AxisEditor&)> ModalRun;

 private:
  void Refresh();
  void ApplyIfLog();
  Chart& chart_;
  ChartAxis& axis_;
};

// Modal axis editor; nothing happens when the axis is not one of the chart's.
// A caption, when given, replaces the one named after the axis's side (for
// axes that stand for something else, such as the axes of a 3D box).
void ShowAxisEditor(Chart& chart, ChartAxis& axis, const QString& caption = QString());
