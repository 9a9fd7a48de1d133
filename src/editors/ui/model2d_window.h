#pragma once
// The viewer of imported 2D models: TTModelSection2d draws one parameter of
// a cell mesh (MOD2D file) or of a layered model (".lay" file) as a coloured
// vertical section with a colour bar; TImpform is the window around it, one
// per parameter; TSetupfrm edits the section's display settings. The
// section is only looked at: the mouse edits nothing.

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "chartkit/chart.h"
#include "editors/imported_model2d.h"
#include "editors/lay_model_file.h"

class QMenu;
class QSpinBox;
class QPushButton;

class TTModelSection2d : public Chart, public ImportedModel2D {
  Q_OBJECT
 public:
  explicit TTModelSection2d(QWidget* parent = nullptr);
  ~TTModelSection2d() override;

  ChartSeries* ExtentSeries = nullptr;  // (XMin, TopDepth) and (XMax, BottomDepth)
  QImage CellPicture;
  QFont BarFont;
  // Margins in pixels: left, top, right, bottom.
  int Margins[4] = {25, 1, 70, 20};
  QMenu* ColorBarMenu = nullptr;
  QMenu* CommonMenu = nullptr;
  QString Hint;
  // Around the cell picture's drawing (the window clips to the model's outline).
  std::function<void(QPainter&)> OnBeforePicture;
  // The range dialog's two answers; returns whether they were asked (tests
  // replace the dialog).
  static std::function<bool(QString& minimum, QString& maximum)> AskRange;

  void ApplyMargins();
  // After a mesh was installed: the extent points follow it, the picture is redrawn.
  void PlaceExtent();
  void RedrawImage();
  void RedrawCells();
  bool ColorBarEnabled() const { return colorBarEnabled_; }
  // The rectangle of the cell picture in chart pixels (after a layout).
  QRect PictureRect();
  SectionPixels PixelMap();
  void DrawCell(QPainter& painter, const SectionPixels& map, int i, int j);
  void DrawColorBar(QPainter& painter, int x, int top, int h, int w);
  void DrawScale(QPainter& painter, int x, int top, int h);

  // Mouse: the zone of a pixel, the hint it sets, the popups.
  int HitZone(int x, int y);
  void MousePressed(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
  void MouseMoved(int x, int y);
  // The popup a right press at (x, y) opens (null none), with its ticks set.
  QMenu* ZonePopup(int x, int y);
  void ColorBarMenuClick(int item);
  void CommonMenuClick(int item);
  // The range dialog's answers applied.
  void ApplyRange(const QString& minimum, const QString& maximum);
  void ShowRangeDialog();
  void ShowSetup();

 private:
  void DrawPicture(QPainter& painter);
  void AfterDraw(QPainter& painter);
  void RenderPicture(const QRect& rect);
  void UpdateHint(int x, int y);
  bool colorBarEnabled_ = false;
  bool pictureDirty_ = true;
  QRect pictureRect_;
};

// The "Model setup" dialog: the section's colours, percentages, margins and font.
class TSetupfrm : public QDialog {
  Q_OBJECT
 public:
  explicit TSetupfrm(QWidget* parent = nullptr);
  void LoadFromSection(const TTModelSection2d& section);
  void StoreToSection(TTModelSection2d& section) const;
  // "Apply": the settings into the section, which is redrawn.
  void Apply(TTModelSection2d& section);
  // "Palette": the palette editor on the section's palette, which it changes
  // in place; the section shows the new colours at once.
  void EditPalette();

  // The section that opened the dialog last (its palette is edited); it may
  // have been closed since.
  QPointer<TTModelSection2d> Section;
  QPushButton* PaletteButton = nullptr;

  QSpinBox* Transparency = nullptr;
  QSpinBox* MarginFields[4] = {};  // left, top, right, bottom
  QSpinBox* ObjectDifference = nullptr;
  QSpinBox* SelectionAdmissibility = nullptr;
  QSpinBox* Alteration = nullptr;  // hidden
  QPushButton* MeshButton = nullptr;
  QPushButton* BorderButton = nullptr;
  QPushButton* SelectionButton = nullptr;
  QPushButton* FixedButton = nullptr;
  int MeshColor = 0, BorderColor = 0, SelectionColor = 0, FixedColor = 0;
  QFont BarFont;

 private:
  void PickColor(QPushButton* button, int& color, bool offerInverted);
  static void PaintButton(QPushButton* button, int color);
};

// One imported model's parameter in a window of its own.
class TImpform : public QWidget {
  Q_OBJECT
 public:
  explicit TImpform(QWidget* parent = nullptr);
  ~TImpform() override;
  TTModelSection2d* TModelSection2d1 = nullptr;
  arofcomplexM Outline;  // (abscissa, depth); empty: no clipping

  // The windows open now (the project's reset closes them).
  static const std::vector<TImpform*>& OpenWindows();
};

// Opens one window per parameter of a MOD2D file (lengths in the program's
// unit); none, with a message, when the file cannot be read or its value
// blocks do not fill the mesh. Returns the windows opened.
std::vector<TImpform*> OpenMod2DModel(const QString& fileName, QWidget* parent, std::string& message);
// One window per parameter slot of a ".lay" model.
std::vector<TImpform*> OpenLayModel(const QString& fileName, QWidget* parent, std::string& message);
// "Load MOD2D model" with the chosen file: ".lay" files as layered models.
std::vector<TImpform*> OpenImportedModel(const QString& fileName, QWidget* parent, std::string& message);
// Closes every imported-model window.
void CloseImportedModelWindows();
