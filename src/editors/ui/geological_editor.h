#pragma once
// Teditboundfrm, the "Geological editor": the polygon model of the current
// survey line drawn over a background picture (the model section, or the
// picture of a section file), with the tool buttons of the edit modes, the
// section-file commands and the model-box dialog.

#include <QMainWindow>
#include <array>
#include <string>

#include "core/project_state.h"
#include "editors/ui/polygon_chart.h"

class QAction;
class QActionGroup;
class QLabel;
class QToolBar;

class Teditboundfrm : public QMainWindow {
  Q_OBJECT

 public:
  explicit Teditboundfrm(QWidget* parent = nullptr);

  TPolygonChart* PolygonChart1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  std::string PicturePath;
  std::array<double, 4> PictureCorners{};

  // Prepares the chart for the project's model section: box, depth axis,
  // relief from the current line's stations, the section's picture behind.
  void LoadFromModelSection(po& project);
  bool LoadSectionFile(const std::string& fileName);
  void OpenSectionFile(const std::string& fileName);
  // Writes name.sec with the background beside it (name.png, or name.svg
  // when it came from a vector file).
  bool SaveFile(const std::string& fileName, std::string* error = nullptr);
  // The chart as a picture: scaled by the picture settings (a bitmap, or PNG
  // for a ".png" name) when their "Automatic" box is off and the name is not
  // ".svg"; else as shown, as an SVG (the vector picture). The name written
  // goes to written.
  bool SavePictureFile(const std::string& fileName, std::string* written = nullptr);
  // "Load polygons": a section file, or a bare model section (".plg"), whose
  // failure to read is shown.
  void LoadPolygons(const std::string& fileName);
  // "Save polygons" of the dialog's choice: 0 a section file, 1 a picture, 2 a
  // bare model section (".plg"). A failure is shown, and answers false.
  bool SavePolygons(const std::string& fileName, int kind);
  // "Set model size" with the dialog's three texts; false when they are refused.
  bool ApplyModelSize(const QString& left, const QString& right, const QString& bottom);
  void RemoveAllPolygons();
  // DefaultLineStyle := the look of the last free polyline (none: unchanged).
  void TakeDefaultLineStyle();
  // The action of an edit mode's tool button.
  QAction* ModeAction(int mode) const;
  void SetMode(int mode);
  void ShowStatus();
  // The body dialog (kept and reused).
  void ShowBodyDialog(int body, int sub);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void ShowChart();
  QActionGroup* modes_ = nullptr;
  QLabel* status_ = nullptr;
  bool pictureIsVector_ = false;
  class TBsetup111* bodyDialog_ = nullptr;
};

// The one editor window of the program (created by the main window).
extern Teditboundfrm* editboundfrm;
