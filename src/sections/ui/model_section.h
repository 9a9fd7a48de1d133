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

#include "chartkit/chart.h"
#include "core/project_state.h"
#include "sections/model_section_core.h"

class ChartSettingsStore;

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
  void PaintCell(QPainter& painter, const SectionPixels& map, int station, int layer);
  void DrawCellLabel(QPainter& painter, int left, int top, int right, int bottom, double value);
  void PaintAll();
  void UpdateMouseZone(int x, int y);
  void MouseMoved(int x, int y);
  void MousePressed(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
  void PlaceExtent();
  void ApplyPixelMargins();
  int marginPixels_[4] = {35, 70, 20, 20};  // left, right, top, bottom
  bool imageDirty_ = true;
  QRect imageRect_;
};
