#pragma once
// "Picture settings": how a chart is saved as a picture, either as shown on
// the screen ("Automatic") or resized so that its bottom and left axes have
// given scales (axis units per centimetre of paper) at a given resolution,
// with every font enlarged for the occasion.

#include <QDialog>
#include <QString>
#include <functional>

class Chart;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class Tprntset : public QDialog {
  Q_OBJECT

 public:
  explicit Tprntset(QWidget* parent = nullptr);

  QLineEdit* Edit1;     // vertical scale: left-axis units per centimetre
  QLineEdit* Edit2;     // horizontal scale: bottom-axis units per centimetre
  QLineEdit* Edit3;     // resolution, dots per inch
  QSpinBox* SpinEdit1;  // points added to every font while saving
  QCheckBox* CheckBox1; // "Automatic"
  QPushButton* BitBtn1; // "Ok"

  // The picture size a scaled export of chart gets at its present layout:
  // the axis runs take the lengths the scales ask for, everything around
  // them keeps its pixel size. False when a setting is not a positive number
  // or an axis has no range.
  bool ScaledPictureSize(Chart& chart, double& width, double& height) const;

  // Saves chart to FileName: PNG when the extension contains "png", else a
  // Windows bitmap (the extension becomes ".bmp"). The file name written is
  // returned in Written. False when a setting is not a number or the file
  // cannot be written; the chart's fonts are back as before in every case.
  bool SaveChartPicture(const QString& FileName, Chart& chart, QString* Written = nullptr);
  // Writes the resolution of Edit3 into a saved Windows bitmap file.
  bool PatchBmpResolution(const QString& FileName) const;

  double Dpi() const;
  double VerticalScale() const;
  double HorizontalScale() const;
};

// The one instance of the program (created on first use).
Tprntset& prntset();

// Extra fonts of a chart kind that the enlargement of a scaled export covers
// too (the model section's label fonts); called with +a before and -a after.
extern std::function<void(Chart&, int)> EnlargeExtraChartFonts;

// Adds delta points to every font of the chart: axis labels and titles, the
// chart title, the legend and the marks of every series.
void EnlargeChartFonts(Chart& chart, int delta);
