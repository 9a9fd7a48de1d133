#pragma once

#include <QDialog>
#include <QString>
#include <random>
#include <string>
#include <vector>

#include "inversion/born_line.h"

class TTeePreviewPanel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QProgressBar;
class QSlider;
class QSpinBox;
class QStatusBar;
class QToolButton;
class TPseudoSection;

// "1D model": the layer grid of the Born inversion. It has no buttons;
// closing it applies the values (the caller reads them back).
class Tfrmlset : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrmlset(QWidget* parent);
  QLineEdit* Edit1;     // min depth
  QLineEdit* Edit2;     // max depth
  QSpinBox* SpinEdit2;  // number of layers, 5..35
};

// "Born inversion module": runs the Born inversion over every station of the
// current line, shows apparent resistivity against time and the layer
// resistivities against depth as two sections, copies the models into the
// stations, exports them and sets the module's options.
class Tbrnappr : public QDialog {
  Q_OBJECT
 public:
  explicit Tbrnappr(QWidget* parent = nullptr);
  ~Tbrnappr() override;

  QToolButton* SpeedButton1;       // run; other mouse buttons: options menu
  QToolButton* SpeedButton4;       // layers settings
  QToolButton* SpeedButton5;       // print preview
  QToolButton* SpeedButton3;       // export
  QToolButton* SpeedButton2;       // build in
  QSlider* TrackBar1;              // smoothness of the solution
  TPseudoSection* PseudoSection1;  // apparent resistivity against time
  TPseudoSection* PseudoSection2;  // resistivity against depth
  QStatusBar* dfsStatusBar1;
  QLabel* StatusText;
  QProgressBar* Gauge;
  QLabel* StatusTail;
  QMenu* PopupMenu1;
  QAction* Forsmootheddata1;
  QAction* Controlledflatness1;
  QAction* Optimizecoefficient1;
  QAction* Setusercoefficient1;
  Tfrmlset* frmlset;

  // ---- the commands, apart from their dialogs ----
  void Run();
  void BuildIn();
  // Export after the save dialog: filter index 1 MOD1D, 2 XYZ resistivity, 3 XYZ
  // app.resistivity. Returns the name written (with its new extension), empty
  // when nothing was written; stopped, stoppedMessage says so.
  QString ExportTo(const QString& fileName, int filterIndex, std::string* stoppedMessage = nullptr);
  void OptimizeCoefficient();
  void SetUserCoefficient();
  // Takes the layer grid from the dialog's fields (bad depths are refused).
  void ApplyLayerSettings();
  void LayersSettings();
  void Export();
  void PrintPreview();
  // Both sections on a painter, each stretched over its part of the page.
  void PaintSections(QPainter& painter, const QRect& page);
  // The items of the printed page: both sections and a picture panel.
  void BuildPrintPage(TTeePreviewPanel& page);
  // Options menu for a mouse button other than the left one.
  void ShowOptionsMenu(const QPoint& globalPos);
  // Status text for the mouse position over a section.
  void ShowPosition(TPseudoSection* section);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillSections();
  std::mt19937_64 rng_;
};
