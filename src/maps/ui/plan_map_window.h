#pragma once
// The plan map ("Plane XY"): one quantity of all stations of the project in
// the X-Y plane, contoured or as coloured points, with short station labels,
// boreholes, and a background picture, aerial photograph or shaded relief
// under it. It reads the project and changes nothing in it.

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/project_state.h"
#include "maps/plan_map.h"
#include "maps/ui/survey_lines_window.h"

class ChartSettingsStore;
class ChartSeries;
class QComboBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolButton;
class PseudoSectionHost;
class TPseudoSection;

class Tplfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tplfrm(QWidget* parent = nullptr);
  ~Tplfrm() override;

  // The project shown (the program's one by default).
  po* Proj = &Project;
  // Where the map keeps its settings ("plotxy", "planedataax"); none: nothing is kept.
  ChartSettingsStore* SettingsStore = nullptr;
  // The hover text of the map (for the main window's status bar).
  std::function<void(const QString&)> OnStatusText;

  // Window state kept for the whole run.
  double PlanWindowSize = 0.0;      // "Window size": depth window averaged by model slices
  double PlanCutCoefficient = 0.0;  // "Cutting coefficient": asked and shown; the map does not use it
  int PlanPointSize = 5;            // pointer size of the points map, 2..100
  bool PlanPointsMode = false;      // false: contour map; true: points map
  PlanLabelWindow Labels;
  int SliceMode = 0;  // model slice: 0 depth from the surface, 1 absolute level, 2 one layer

  TPseudoSection* PseudoSection1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;  // model slice
  QToolButton* SpeedButton2 = nullptr;  // data slice
  QToolButton* SpeedButton3 = nullptr;  // topography
  QToolButton* SpeedButton4 = nullptr;  // "Repaint slice"
  QToolButton* SpeedButton5 = nullptr;  // options menu
  QToolButton* abcPicSpeedBtn1 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // model item
  QComboBox* ComboBox2 = nullptr;  // data kind
  QLineEdit* Edit1 = nullptr;      // depth or level
  QSpinBox* SpinEdit1 = nullptr;   // data channel, 1-based
  QSpinBox* SpinEdit2 = nullptr;   // layer, 1-based
  QMenu* PopupMenu1 = nullptr;
  ChartSeries* BoreholeSeries = nullptr;
  MapBackground Background;
  // The last collected points (what the map shows).
  arofp3 Points;

  // Runs the window modally after FormShow; tests replace the modal loop.
  static std::function<void(Tplfrm&)> ModalRun;
  void ShowModal();

  void FormShow();
  void FormClose();
  void UpdateSliceControls();
  void DrawPlanMap();
  // The option menu's captions and enabled items as SpeedButton5 shows them.
  void PrepareOptionsMenu();
  void NextSliceMode();
  void SliceKindChanged();
  void ComboBox1Change();
  // Input boxes; the answer is taken as the user's (tests pass it directly).
  void SetWindowSize(const QString& answer);
  void SetCutCoefficient(const QString& answer);
  void Windowsize1Click();
  void Cuttingcoefficient1Click();
  void Loadbackground1Click();
  // A background picked in the open dialog: an XYZ point file (".dat") is
  // contoured, anything else goes to the picture loaders.
  void LoadBackground(const QString& file);
  // The points of an XYZ file contoured by the map's own section into a
  // picture under the map; the chart settings dialog sets its colours and
  // levels, and the map's own colour settings are kept. False with a
  // message, and nothing changed, when the file gives no picture.
  bool LoadXyzBackground(const QString& file);
  void Loadbingmap1Click();
  void Removebackground1Click();
  void Createshadedmap1Click();
  void Switchtopointsmap1Click();
  void Printpreview1Click();
  // The map to the outside contouring program through its script runner.
  void Drawtosurfer1Click();
  // The grey hill-shaded picture of the map's surface at its image size;
  // null with fewer than 4 vertices.
  QImage RenderShadedRelief() const;
  // Right press outside the plot: the section's own menu ("Graphic
  // settings", print preview, display switches, exports).
  void SectionMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
  // The mouse wheel in the points map: the point size.
  bool SectionWheel(int delta);

 protected:
  void closeEvent(class QCloseEvent* e) override;

 private:
  void BuildUi();
  void FillStationMarks();
  void FillPointsMap();
  void ShowBoreholes();
  bool ModelSlice() const;
  bool firstDraw_ = true;
  // The station labels of the last marks, with the titles and label window
  // they were made from.
  std::vector<std::string> markTitles_;
  std::vector<QString> markLabelTexts_;
  PlanLabelWindow markLabelWindow_;
  double imageOpacity_ = 1.0;
  QAction* windowSizeItem_ = nullptr;
  QAction* cutItem_ = nullptr;
  QAction* pointsItem_ = nullptr;
  std::unique_ptr<PseudoSectionHost> sectionHost_;
  // The background with the half-transparent map over it as they were last
  // painted onto a plot of one known colour, with what they were painted
  // from; the same again is copied instead of painted (see DrawUnderSeries).
  struct UnderLayer {
    QImage Image;  // the whole device's size; only the plot is painted
    std::vector<double> Key;
  };
  UnderLayer underLayer_;
  void DrawUnderSeries(QPainter& painter, const std::function<void(QPainter&)>& drawImage);
  void PaintUnderSeries(QPainter& painter, const std::function<void(QPainter&)>& drawImage);
};
