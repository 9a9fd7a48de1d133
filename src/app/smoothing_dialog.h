#pragma once
// "Smoothing settings": the dialog through which "Smooth data" runs. Each
// "Preview" smooths the line anew from the data as they were when the
// dialog opened (the calculated curves show those data meanwhile, for
// comparison); "Apply" keeps the last preview, any other way out brings the
// data back as they were.

#include <QDialog>
#include <functional>

#include "app/data_processing.h"
#include "core/project_state.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;

class Tsmfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tsmfrm(po& project, QWidget* parent = nullptr);

  QSlider* TrackBar1;        // "   Smoothness"
  QComboBox* ComboBox1;      // "   Data"
  QCheckBox* CheckBox1;      // "   2D smoothing"
  QCheckBox* CheckBox2;      // "   Shift segments"
  QCheckBox* CheckBox3;      // "Only current station"
  QCheckBox* CheckBox4;      // "with cross-zeros"
  QPushButton* PreviewButton;
  QPushButton* ApplyButton;

  // Sets the "2D smoothing" and "Data" controls for the project (steps of
  // the command before the dialog shows).
  void PrepareFor(const po& P);
  SmoothingOptions Options() const;
  // "Preview": smooths with the current options; false when stopped.
  bool PreviewClick();

 private:
  po& project_;
};

// The "Smooth data" command. Exec shows the dialog and returns its result
// (tests script it); by default the dialog runs modally. True when applied.
bool SmoothDataCommand(po& P, QWidget* parent, const std::function<int(Tsmfrm&)>& Exec = nullptr);
