#pragma once
// TModelSection: the layered models of the current line's stations as a
// coloured section under the pseudo-section. The horizontal axis is the
// position along the line, the vertical axis depth (labelled as elevation).
// The cells are painted once into an off-screen image the size of the
// section's rectangle (flat cells with QPainter, the smooth styles with the
// sections' own rasteriser); every paint of the chart only draws that image,
// the station marks, the colour legend and the misfit bars over it.

#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "chartkit/chart.h"
#include "core/project_state.h"
#include "sections/model_section_core.h"

class ChartSettingsStore;
class QMenu;
class QAction;
class TModelSection;

// What the model section asks of the program around it: the layer edits and
// recalculations of the station views, the chart settings dialogs and the
// kept parameter slot of the layout. The defaults do what needs no window
// beyond the section (edits go straight into the station's arrays).
class ModelSectionHost {
 public:
  virtual ~ModelSectionHost() = default;
  // A layer edit made with the mouse (the views' EditLayerValue).
  virtual void EditLayerValue(po& P, int Station, int Field, EditMode Mode, int Layer, const arofdoubleM& Values);
  // A press in the section starts a gesture; its release ends it.
  virtual void SetMouseReleased(bool released);
  // False before a drag's edits (they redraw only); true for a typed value.
  virtual void SetModelEdited(bool edited);
  // After every release: the response of the station, one undo step, the
  // misfit text and the calculated curves.
  virtual void AfterRelease(po& P, int Station);
  // The section of the layout is about to show parameter Param instead of
  // its ParamIndex (the view of the parameter being left is still on it).
  virtual void ParameterSwitched(po& P, TModelSection& section, int Param);
  // The section of the layout now shows its new ParamIndex with the
  // parameter's default scale; a kept view of that parameter may replace it.
  virtual void ParameterShown(po& P, TModelSection& section);
  // "Setup" and "Output settings"; without a dialog the entries are disabled.
  virtual bool HasSetupDialog() const { return false; }
  virtual void ShowSetupDialog(TModelSection&) {}
  virtual bool HasOutputSettings() const { return false; }
  virtual void ShowOutputSettings(TModelSection&) {}
  // A right click ended the boundary being drawn (the "Add new boundary"
  // button of the boundaries tool window is released).
  virtual void BoundaryFinished() {}
};

// The a-priori boundary polylines drawn over a model section: shared by all
// sections (one is the BoundarySection that shows them) and by the
// boundaries tool window of the main window.
struct BoundaryDrawingState {
  // The polylines, (position, depth) nodes; the program points this at the
  // boundaries the start models and inversions read.
  std::vector<arofcomplexM>* Lines = nullptr;
  std::vector<std::string> Styles;  // per line: its series style text, empty for the default look
  bool Adding = false;              // "Add new boundary" pressed: presses add nodes
  arofcomplexM Rubber;              // from the last node to the mouse
  TModelSection* Section = nullptr; // the section that shows them
};
extern BoundaryDrawingState BoundaryDrawing;

class TModelSection : public Chart, public ModelSectionModel {
  Q_OBJECT

 public:
  explicit TModelSection(QWidget* parent = nullptr);
  ~TModelSection() override;

  TChangeLayerParameterEvent OnChangeLayerParameter;
  TChangeStationEvent OnChangeStation;
  // Fired after every mouse move over the chart with StatusText renewed.
  std::function<void(TModelSection&)> OnStatusText;

  // The project whose current line is shown and whose pseudo-sections may
  // lend the colour scale (a chart window's own project; the program's one by default).
  po* LineProject = &Project;
  // The data kinds of the layout's two pseudo-sections (-1 none); none given: no link.
  const std::array<int, 2>* PseudoSectionKinds = nullptr;
  // Where SaveSettings and LoadSettings keep the settings; none: nothing is kept.
  ChartSettingsStore* SettingsStore = nullptr;

  ChartSeries* SectionExtent = nullptr;  // two hidden points spanning the section image
  ChartSeries* StationMarks = nullptr;   // one mark per station at its top depth
  ChartSeries* BackgroundExtent = nullptr;  // two hidden points spanning the background picture
  QImage SectionBitmap;                  // the cells over the section rectangle
  QString StatusText;
  double MouseX = 0.0, MouseDepth = 0.0;
  int MouseZone = 0;  // 0 on the image, 1 left, 2 right, 3 above, 4 below
  int HoverStation = -1, HoverLayer = -1;
  int SelectedStation = -1;
  bool ColorBarVisible = true;
  bool BoreholesDirty = true;
  ChartFont MarksFont;  // cell labels
  ChartFont AxisFont;   // texts of the colour legend

  // The popup menu: 32 entries by index (MenuBaseCount + 1 + k is
  // parameter k); entries of further exports are appended after them in
  // BuildSectionMenu.
  QMenu* SectionMenu = nullptr;
  std::vector<QAction*> MenuItems;
  static constexpr int MenuBaseCount = 26;
  ModelSectionHost* Host = nullptr;  // none: a default host
  // Shows a popup menu at a screen point (tests replace it); none: QMenu::popup.
  std::function<void(QMenu*, QPoint)> PopupMenu;
  int HoverBoundary = -1, HighlightedStation = -1, HighlightedLayer = -1;
  int DragBoundary = -1;
  int DragMode = 0;  // 0, or the edit kind of the drag under way (2 thickness, 3 depth)
  bool MouseBusy = false;
  // The background picture and its place (left, top, right, bottom) in section coordinates.
  QImage BackgroundPicture;
  std::array<double, 4> BackgroundRect{};
  bool BackgroundVisible = false;

  // Fills SectionMenu; the one place where entries are added.
  void BuildSectionMenu();
  // Check marks and visibility before the menu shows.
  void PrepareSectionMenu();
  void MenuItemClick(int entry);
  // Layout, levels, extent and a full redraw after a menu entry.
  void CommonTail();
  void SetDrawStyle(int style);
  void SetBottomCommand();
  void ColumnPercentCommand();
  void SwitchParameter(int k);
  void ModelInterpolationCommand();
  void BadDataInterpolationCommand();
  void SavePictureCommand();
  void PrintPreviewCommand();
  // Recolours the station marks: the two stations of the range dialog red.
  void RefreshStationMarks(int first, int second);

  // Backgrounds.
  void LoadBackgroundPicture();
  // Places a picture file (".sec", ".sgy", ".png", ".bmp", ...) over the
  // rectangle; topography: stretched down by the relief. False with a message
  // when the picture cannot be read (nothing changes then).
  bool PlaceBackground(const std::string& file, std::array<double, 4> rect, bool topography,
                       std::string* message = nullptr);
  // A ".sec" file's picture and rectangle; false when either is missing.
  static bool ReadSecFile(const std::string& secFile, std::string& picture, std::array<double, 4>& rect);
  // The line's stored background, or none.
  void LoadBackground(int line);
  void RemoveBackground();
  // The picture of a file (SEG-Y, PNG, BMP, SVG); null with a message on failure.
  static QImage ReadBackgroundPicture(const std::string& file, std::string* message = nullptr);

  // Mouse, also driven by tests.
  void SectionMouseMove(Qt::KeyboardModifiers mods, int x, int y);
  void SectionMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
  void SectionMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
  void SectionDblClick();
  int BoundaryAt(int station, int layer, double depth) const;
  void ChangeLayerParameter(int station, int field, EditMode mode, int layer, arofdoubleM& values);
  // The boundary lines as line series of this section when it is the one
  // that shows them (shown only in boundary mode), each in its style; styles
  // the user gave the series are kept first (StoreBoundaryStyles).
  void AttachBoundaries();
  // BoundaryDrawing.Styles from the series of this section (the look the
  // user may have changed with the chart's series editor).
  void StoreBoundaryStyles();
  int BoundarySeriesCount() const { return static_cast<int>(boundarySeries_.size()); }
  ChartSeries* BoundarySeries(int i) const { return boundarySeries_[i].Series; }
  void DrawBoundaries(QPainter& painter);

  // The main window's "Plot RMS colorbar": the project's section shows each
  // station's misfit as a coloured bar along its top.
  static bool PlotRmsColorbar;

  void SetProfileData(ProfileData& profile);
  void SetMarkedStation(int station);
  // The model's layout, then the section's extent on the chart.
  void LayoutSection();
  // The own levels, then the linked pseudo-section's scale and margins.
  void ComputeLevels();
  int LinkedPseudoSection() const;
  void HighlightStation(int station, int color = 0);

  void DrawCell(int station, int layer);
  void DrawAllCells();
  // After the models changed (an inversion, an undo): the colour limits and
  // levels span the models again unless the user fixed them or took the
  // pseudo-section's scale; then every cell is redrawn.
  void RescaleToModels();
  void DrawStationColumn(int station);
  void RedrawEditedCells(int station, int kind, int layer);
  void ClearImage();
  // Fits the image to the section rectangle; redraws when its size changed.
  void ResizeImage();
  void RedrawImage();
  void ResetTopAndRedraw();
  void RenderSmoothImage();

  // The section rectangle in chart pixels from the two extent points (empty before a layout).
  QRect ImageRect() const;
  // Section coordinates to pixels of the section image in the last layout.
  SectionPixels PixelMap() const;
  double PixelToX(int pixel) const;
  double PixelToDepth(int pixel) const;

  void DrawColorScale(QPainter& painter, int left, int top, int height, int width);
  // The boreholes of the shown line: tied to their station columns, and drawn.
  void PlaceBoreholes();
  void DrawBoreholes(QPainter& painter);
  // The text of the lithology layer under a chart pixel ("sand H = 12"),
  // empty off the columns and for layers without a text; the pointer's
  // moves show it as the section's hint.
  QString BoreholeLayerHint(int x, int y);
  // The lithology hint shown last (empty: none).
  const QString& LayerHintText() const { return hintText_; }
  void DrawMisfitBars(QPainter& painter);
  // The station and layer under a section position; false outside every cell.
  bool CellAt(int& station, int& layer, double x, double depth) const;
  void SelectStation(int station);
  // The section image as name.bmp and its corners as name.sec.
  bool SaveSecImage(const std::string& fileName, std::string* message = nullptr);

  // Margins around the plot in pixels (the legend stands in the right one).
  void SetMarginPixels(int left, int right, int top, int bottom);
  int MarginPixels(int side) const { return marginPixels_[side]; }
  // Section "PS" + ProgramStyle + ParamIndex.
  void SaveSettings();
  void LoadSettings();

  // The colours of the misfit bars: green through yellow to red.
  static const arofintM& MisfitColors();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void DrawImage(QPainter& painter);
  void AfterDraw(QPainter& painter);
  // False when the cell's colour is not opaque.
  bool PaintCell(QPainter& painter, const SectionPixels& map, int station, int layer);
  void DrawCellLabel(QPainter& painter, int left, int top, int right, int bottom, double value);
  // The highlighted cell (the one under the mouse, kept through a drag and
  // a typed value) outlined over the section image.
  void DrawHoverOutline(QPainter& painter);
  void PaintAll();
  // The station columns redrawn since the last paint.
  void PaintPendingColumns();
  void UpdateMouseZone(int x, int y);
  void ShowLayerHint(int x, int y);
  ModelSectionHost& HostRef();
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void PlaceExtent();
  void ApplyPixelMargins();
  int marginPixels_[4] = {35, 70, 20, 20};  // left, right, top, bottom
  // A boundary line's series and the style text last given to it.
  struct BoundaryLineSeries {
    ChartSeries* Series;
    std::string Applied;
  };
  std::vector<BoundaryLineSeries> boundarySeries_;
  int hintBorehole_ = -1, hintLayer_ = -1;  // the lithology layer whose hint shows
  QString hintText_;
  bool imageDirty_ = true;
  std::vector<int> pendingColumns_;
  std::vector<QImage> runLayers_;  // kept between paints of the cells in runs
  QRect imageRect_;
};
