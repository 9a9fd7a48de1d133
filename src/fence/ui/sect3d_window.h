#pragma once
// The "3D fence diagram" window: a table of rows beside a plan map of the
// lines and stations ("Lines"), the 3D view ("3D View") and the display
// settings and colour scale ("Options"). It holds the fence's rows and wires
// the user's commands to the geometry, the slice, the drawing, the exports
// and the video recorder.

#include <QDialog>
#include <QImage>
#include <functional>

#include "fence/fence_scene.h"

class Chart;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QSlider;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class TFenceView;
class Tvidfrm;
struct po;

class Tsect3dfrm : public QDialog {
  Q_OBJECT

 public:
  explicit Tsect3dfrm(QWidget* parent = nullptr);
  ~Tsect3dfrm() override;

  FenceScene Scene;
  bool ProjectMode = false;
  bool EqualScale = false;
  po* ProjectRef = nullptr;  // the project whose lines the rows show

  // The main window's command: rows from the project's lines, table,
  // parameter box, bounds, colour limits, line map and axes. False (nothing
  // done) when the project has no survey lines.
  bool OpenFromProject(po& project);

  void SetCurrentProjectMode();
  void RebuildAll();
  void ApplyAxisScales();
  void DrawLineMap();
  void UpdateColorLimits();
  void ChangeParameter(int index);
  void BuildSliceAndRepaint();
  void ApplyOptions();
  void SetSliceLevelText(const QString& text);
  void SpinSlice(bool down);
  void ToggleSlice();
  void ToggleEqualScale();
  void SetScaleText(const QString& text);
  void TrackBarMoved(int bar, int position);
  void SetRotation(bool on);
  void RotateStep();
  void CopySliceToMap();
  void RemoveSlicePicture();
  // Writes the export of a filter (1 slice XYZ, 2 XYZ database, 3 KML);
  // false with a message on failure.
  bool ExportFence(int filter, const QString& fileName, QString& message);
  void LoadMapPicture();
  void RemoveMapPicture();
  void RecordVideo();
  // "3D options": the view's turn, tilt, zoom, perspective and shift.
  void ShowViewOptions();
  // "Palette": the palette editor on the fence's palette with a histogram of
  // the rows' values; the view takes the edited colours.
  void EditPalette();
  // "Print preview": the sheet with the 3D view and the information table.
  // The program's print sheets install it here; without it nothing happens.
  static std::function<void(Tsect3dfrm&)> PrintPreviewSheet;
  void ShowPrintPreview();
  // "Build XY slices in surfer": the slice levels asked in the slice dialog,
  // each slice written to files and handed to the contouring program.
  void ExportSlicesToContouringProgram();
  class Tsrffrm* SliceDialog();
  void PasteTable(const QString& text);

  // Shows the window modally, maximised; tests replace the modal run.
  static std::function<void(Tsect3dfrm&)> ModalRun;
  void RunModal();

  TFenceView* View() const { return view_; }
  QTabWidget* Pages() const { return pages_; }
  QTableWidget* Table() const { return table_; }
  Chart* LineMap() const { return lineMap_; }
  QComboBox* ParameterBox() const { return comboBox1_; }
  QLineEdit* LevelEdit() const { return edit1_; }
  QLineEdit* ScaleEdit() const { return edit2_; }
  QLineEdit* MaxDepthEdit() const { return edit3_; }
  QToolButton* SliceButton() const { return speedButton9_; }
  QToolButton* ModeButton() const { return modeButton_; }
  QTimer* RotationTimer() const { return timer2_; }
  QMenu* PopupMenu() const { return popup_; }
  const QImage& SlicePicture() const { return slicePicture_; }
  bool SlicePictureShown() const { return !slicePicture_.isNull(); }
  QString VideoFileName;
  int CurrentRow = 1;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void BuildUi();
  void FillTable();
  void UpdateScaleControls();
  void ShowPopup();
  void ChooseExport();
  // Ctrl+C and Ctrl+V of the table; true when handled.
  bool TableShortCut(QKeyEvent* e);

  TFenceView* view_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTableWidget* table_ = nullptr;
  Chart* lineMap_ = nullptr;
  QComboBox* comboBox1_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QLineEdit* edit2_ = nullptr;
  QLineEdit* edit3_ = nullptr;
  QLineEdit* minEdit_ = nullptr;
  QLineEdit* maxEdit_ = nullptr;
  QCheckBox* autoColors_ = nullptr;
  QCheckBox* withoutTopo_ = nullptr;
  QCheckBox* columns_ = nullptr;
  QCheckBox* boreholes_ = nullptr;
  QToolButton* speedButton9_ = nullptr;
  QToolButton* speedButton10_ = nullptr;
  QToolButton* modeButton_ = nullptr;
  QToolButton* spinUp_ = nullptr;
  QToolButton* spinDown_ = nullptr;
  // Toolbar entries shown and hidden as a whole (a widget in a toolbar is
  // shown through its action).
  QAction* sliceActions_[4] = {nullptr, nullptr, nullptr, nullptr};
  QAction* scaleEditAction_ = nullptr;
  QAction* comboAction_ = nullptr;
  QSlider* trackBars_[3] = {nullptr, nullptr, nullptr};
  QTimer* timer2_ = nullptr;
  QMenu* popup_ = nullptr;
  QImage slicePicture_;
  double sliceBox_[4] = {0, 0, 0, 0};  // x min, y min, x max, y max of the picture
  QImage mapPicture_;
  double mapBox_[4] = {0, 0, 0, 0};
  bool filling_ = false;
  class Tsrffrm* sliceDialog_ = nullptr;
};

// The one fence window, made on first use with the main window as parent.
extern Tsect3dfrm* sect3dfrm;

// The main window's "3D fence diagram": nothing while the project has no
// survey lines; otherwise the rows are filled from the lines and the window
// is shown modally.
void Run3DFenceDiagram(QWidget* mainWindow, po& project);
