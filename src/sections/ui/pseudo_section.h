#pragma once
// TPseudoSection: the contoured colour image of a value known at scattered
// points (x, y) over the two axes of a chart. The points are triangulated,
// the value range is cut into contour levels and the image is drawn either as
// flat filled bands with isolines or as a smooth image interpolated inside
// every triangle with the isolines laid over it. A colour bar stands right of
// the plot and the station marks ride its top edge.
//
// Calling order of every client: PointCount = 1 (clears the points),
// AddPoint per point, Triangulate(true) or TriangulateGrid(nx, ny),
// ComputeLevels, DrawContours, RenderImage or RenderWithStationMarks.

#include <QImage>
#include <QColor>
#include <QPainter>
#include <QPolygonF>
#include <QString>
#include <QTransform>
#include <functional>
#include <string>
#include <vector>

#include "chartkit/chart.h"
#include "core/arrays.h"
#include "core/missing_value.h"
#include "core/project_state.h"
#include "sections/grad_palette.h"
#include "sections/isobands.h"
#include "sections/isoline_labels.h"
#include "sections/triangulation.h"

class ChartSettingsStore;
class ExportProgress;
class QMenu;

// The contour picture: the bands and isolines in picture units as they were
// drawn, a list of filled polygons and polylines replayed through a
// painter's transform (as a QPicture would be, without writing the commands
// into a byte stream, checksumming it and reading it back at every replay).
class ContourPicture {
 public:
  // Nothing recorded since the picture was cleared.
  bool isNull() const { return !recorded_; }
  // Starts a new recording (an empty picture is no longer null).
  void Begin() {
    items_.clear();
    recorded_ = true;
    Touch();
  }
  void Fill(QPolygonF points, const QColor& color) {
    items_.push_back({std::move(points), color, true});
    Touch();
  }
  void Line(QPolygonF points, const QColor& color) {
    items_.push_back({std::move(points), color, false});
    Touch();
  }
  // Differs between any two states of any pictures of the process (0: a
  // picture never recorded), so that an image of a picture can tell whether
  // it still shows it.
  quint64 Serial() const { return serial_; }
  // Draws the items in order with cosmetic pens of their colours, without
  // antialiasing, leaving the painter's state as it was.
  void Play(QPainter& painter) const { Play(painter, 0, Count()); }
  // Items begin .. end - 1 only; false when one of their colours is not opaque.
  bool Play(QPainter& painter, int begin, int end) const;
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  struct Item {
    QPolygonF Points;
    QColor Color;
    bool Filled = false;
  };
  void Touch();
  std::vector<Item> items_;
  bool recorded_ = false;
  quint64 serial_ = 0;
};
class QAction;
class TPseudoSection;

// What a bound pseudo-section asks of the views around it: refilling itself
// from the current line, switching its data kind or channel, and the chart
// settings dialog. The defaults do nothing (an unbound chart needs none).
class PseudoSectionHost {
 public:
  virtual ~PseudoSectionHost() = default;
  // FillPseudoSection for the chart's kind, channel and curve mode.
  virtual void Refill(po& P, TPseudoSection& section);
  // The chart is about to leave its data kind, channel or curve mode: the
  // host may keep the colour scale shown for that kind.
  virtual void KeepView(po&, TPseudoSection&) {}
  // The chart takes another data kind, channel or curve mode and is refilled.
  virtual void ApplyKind(po& P, TPseudoSection& section, int kind, int channel, int mode);
  // The data kinds offered in the menu.
  virtual bool KindEnabled(int kind) const;
  virtual bool HasSetupDialog() const { return false; }
  virtual void ShowSetupDialog(TPseudoSection&) {}
};

class TPseudoSection : public Chart {
  Q_OBJECT

 public:
  explicit TPseudoSection(QWidget* parent = nullptr);
  ~TPseudoSection() override;

  // --- points and triangles ---
  adVertex3d Vertices;   // 1 .. PointCount - 1; three spare slots after the last
  int PointCount = 1;    // number of points + 1; set to 1 to clear the points
  adTriangle Triangles;  // 1 .. TriangleCount
  int TriangleCount = 0;
  int TrimMode = -1;  // -1 none, 0 linear, 1 and 2 non-linear vertical scale
  double XMin = 0.0, XMax = 0.0, YMin = 0.0, YMax = 0.0;  // extent of the working coordinates
  double XRange = 0.0, YRange = 0.0;
  int MetaWidth = 100000, MetaHeight = 100000;  // size of the contour picture
  double MetaScaleX = 1.0, MetaScaleY = 1.0;    // picture units per working unit

  // --- display switches ---
  bool SmoothMode = false;  // interpolated image instead of flat bands
  bool PointsOnly = false;  // points without triangles: no isoline labels
  bool DrawGrid = false;    // the data points are shown
  bool ColorBarVisible = true;
  bool LinesVisible = true;  // isolines drawn
  bool IsolineLabelsVisible = false;
  bool LogScale = false;  // logarithmic colour scale
  bool UseColorBarCaption = false;
  QString ColorBarCaption;   // tagged text above the colour bar
  bool ImageVisible = true;  // the image is shown (switched off around a fill)
  bool JoinedLevelScale = false;
  ChartFont AxisFont;  // font of the colour-bar labels

  // --- binding ---
  int DataIndex = -1;  // data kind shown; -1 unbound
  int Channel = 0;
  int CurveMode = 0;
  int ShownChannel = 0;
  int HighlightedStation = 0;
  arofcomplexM StationMarks;  // one (x, y) place per station of the current line
  // The project whose current line the station marks and the station picks
  // refer to (a chart window's own project; the program's one by default).
  po* LineProject = &Project;
  // Fired with a station index when the user picks a station on the chart.
  TChangeStationEvent OnChangeStation;

  // --- colour limits and levels ---
  int NumLevels = 10;
  arofdoubleM Levels;   // ascending
  arofintM FillColors;  // NumLevels + 1, band below Levels[k] and the one above the last
  arofintM IsoColors;   // NumLevels
  arofboolM LevelVisible;
  bool LevelsFixed = false;  // levels and colours edited by the user are kept
  double ColorMin = 0.0, ColorMax = 0.0;
  double UserMin = MissingValue, UserMax = MissingValue;
  double AutoMin = 0.0, AutoMax = 0.0;
  bool UseUserLimits = false;
  TGradPalette FillPalette;
  TGradPalette IsolinePalette;

  // --- isoline labels ---
  std::vector<tmet> IsoLabels;                  // placed labels, in pixels of the visible image
  int LabelPlacementKey[4] = {-1, -1, -1, -1};  // width, height, left, top of the image at placement

  // --- the pictures ---
  ContourPicture ContourMetafile;  // bands and isolines in MetaWidth x MetaHeight units
  QImage SmoothImage;        // the smooth image over the image rectangle

  // Mouse position: (sender, modifiers, x, y in pixels), after the read-out
  // MouseReadout is renewed.
  std::function<void(TPseudoSection*, Qt::KeyboardModifiers, int, int)> OnMouseMoveData;
  double MouseX = 0.0, MouseY = 0.0;  // data coordinates under the mouse
  QString MouseReadout;

  // Vertical display offset and factor: the left axis shows (y + offset) * factor.
  double VerticalOffset() const;
  double VerticalFactor() const;
  void SetVerticalDisplay(double offset, double factor);
  // The value text unit shown above the colour bar.
  void SetValueUnit(const QString& unit);
  // Margins around the plot in pixels (the colour bar stands in the right one).
  void SetMarginPixels(int left, int right, int top, int bottom);
  int MarginPixels(int side) const { return marginPixels_[side]; }

  // --- settings ---
  // Where SaveSettings and LoadSettings keep the chart's settings; none: nothing is kept.
  ChartSettingsStore* SettingsStore = nullptr;
  // Section "PS" + ProgramStyle + DataIndex unless one is given. An unbound
  // chart (DataIndex -1) keeps nothing without a section given.
  void SaveSettings(const std::string& section = std::string());
  void LoadSettings(const std::string& section = std::string());

  // --- popup menu ---
  // Items 0 .. 7, a separator, the data kinds from FirstKindItem, then the
  // channel item when a kind has receivers; further commands are appended
  // in BuildPopup.
  QMenu* Popup = nullptr;
  std::vector<QAction*> PopupItems;
  int FirstKindItem = 9;
  int ChannelItem = -1;
  std::vector<int> KindOfItem;  // data kind of each item from FirstKindItem (-1 others)
  int MouseZone = 0;            // 0 image, 1 left axis, 2 colour bar, 3 above, 4 below
  PseudoSectionHost* Host = nullptr;
  std::function<void(QMenu*, QPoint)> PopupMenu;  // tests replace it; none: QMenu::popup
  void BuildPopup();
  void PreparePopup();
  void PopupItemClick(int item);
  void MouseZoneAt(int x, int y);
  QString ChannelName(int index) const;
  // 0 when the model section shows the parameter linked to this chart's kind, else -1.
  int LinkedModelSection() const;
  void SyncModelSectionPalette();
  // The marks tip: coordinates and label of a grid point, the text of a station mark.
  QString MarksTipText(const ChartSeries& series, int index) const;
  // The marks tip of the point under a chart pixel, shown as the chart's
  // tool tip and kept in MarksTip (empty off every point).
  void ShowMarksTip(int x, int y);
  QString MarksTip;

  // --- exports ---
  // The section of a long line has tens of thousands of points: the exports
  // take an export's progress (null: none) and, stopped, write nothing and
  // say ExportStoppedText in message.
  // "Save XYZ file": the table (with its header for a bound chart) and the
  // boundary loops beside it as ".bln", both or neither.
  bool SaveXYZFile(const std::string& fileName, std::string* message = nullptr,
                   ExportProgress* progress = nullptr) const;
  bool SaveBoundaryBln(const std::string& fileName, std::string* message = nullptr,
                       ExportProgress* progress = nullptr) const;
  bool SaveBlankingBln(const std::string& fileName, std::string* message = nullptr,
                       ExportProgress* progress = nullptr) const;
  bool SaveLevelsLvl(const std::string& fileName, std::string* message = nullptr) const;
  std::string BoundaryBlnText(ExportProgress* progress = nullptr) const;
  std::string BlankingBlnText(ExportProgress* progress = nullptr) const;
  void SaveXYZCommand();
  void SavePictureCommand();

  // --- operations ---
  // Appends a point; true when the slot held other coordinates before.
  bool AddPoint(double x, double y, double value, bool columnEnd);
  // With rebuild and at least 3 points: Delaunay triangulation, links and
  // trimming; without, only the range and the colour limits are renewed.
  void Triangulate(bool rebuild);
  // nx * ny points added column by column: two triangles per grid cell.
  void TriangulateGrid(int nx, int ny);
  // The automatic range (2 % and 98 % quantiles of the values).
  void ComputeAutoRange();
  // NumLevels levels between the colour limits, their colours, and vertex
  // values moved off the levels.
  void ComputeLevels();
  // The fill colour of the band that holds a value.
  int ValueToColor(double value) const;
  // Redraws the contour picture: bands (flat mode) and isolines.
  void DrawContours();
  // Lays the image out over the points' rectangle and renders it.
  void RenderImage();
  void RenderWithStationMarks();
  void DrawStationMarks(int highlight);
  // OnChangeStation, then the views show the station (not forced).
  void ChangeStation(int index);
  // The station of the current line whose position lies nearest to x (the
  // first on ties); -1 when the line has none.
  int NearestStation(double x) const;
  // Rebuilds the smooth image for the current size, then RenderImage.
  void ResetImage();
  // Empties the pictures.
  void ClearPicture();
  // Texture coordinate (0.01 .. 0.99, 0 at ColorMax) of a value in smooth mode.
  double ValueToTexCoord(double value) const;
  // "X Y  Z" and per vertex x, (y + offset) * factor, value.
  bool SaveXYZ(const std::string& fileName, std::string* message = nullptr, ExportProgress* progress = nullptr) const;

  // Pixel rectangle of the image in the last layout (may be flipped).
  QRect ImageRect() const;
  // Working coordinate of a stored coordinate on an axis.
  static double WorkingCoordinate(const ChartAxis& axis, double stored);

  // Internal steps, public for the tests.
  void UpdateExtent();
  void DrawColorBar(QPainter& painter, int x, int top, int height, int width);
  void RenderSmoothFrame();
  // Places the isoline labels when the image rectangle changed, then draws them.
  void PlaceIsolineLabels(QPainter& painter);

  ChartSeries* ImageSeries = nullptr;        // two points: the corners of the image
  ChartSeries* StationMarkSeries = nullptr;  // one mark per station
  ChartSeries* GridPointSeries = nullptr;    // the data points

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void ApplyColorLimits(bool gridRule);
  void StoreExtent(const SectionExtent& extent);
  void FillGridPointSeries();
  void DrawImage(QPainter& painter);
  void AfterDraw(QPainter& painter);
  void ApplyPixelMargins();
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
  void ClickSeries(ChartSeries& series, int index, Qt::MouseButton button);
  void DrawIsolineLabels(QPainter& painter, int left, int top);
  // Picture units onto the image rectangle r, flipped as the axes are.
  QTransform PictureTransform(const QRect& r) const;
  // Draws the contour picture over the image rectangle r inside the plot
  // (the painter clipped to it), from an image of the picture kept while
  // the picture, its placement and the plot stay the same.
  void PlayContours(QPainter& painter, const QRect& r);
  // What the contour picture was last drawn from; the same inputs again
  // leave the picture as it is.
  struct ContourInputs {
    std::vector<double> Vertices;  // X, Y and Value of each point
    std::vector<int> Triangles;    // corners, neighbours, shared edges, boundary flags, hidden
    arofdoubleM Levels;
    arofintM FillColors, IsoColors;  // isoline colours as drawn
    arofboolM LevelVisible;
    double Frame[4] = {0.0, 0.0, 0.0, 0.0};  // XMin, YMin, MetaScaleX, MetaScaleY
    int Switches = -1;                      // the display switches that enter the picture
    quint64 Serial = 0;                     // the picture made from them
  };
  ContourInputs contourInputs_;
  void TakeContourInputs(ContourInputs& in) const;
  struct ContourRaster {
    quint64 Serial = 0;
    QTransform Placement;
    QRect Clip;
    QImage Image;
    std::vector<QImage> RunLayers;  // kept between plays of the picture in runs
  };
  ContourRaster contourRaster_;
  // The station label texts of the last marks, with the titles they were made from.
  std::vector<std::string> stationTitles_;
  std::vector<QString> stationLabelTexts_;
  // The value the label of each vertex slot was written from (NaN: none).
  std::vector<double> labelValues_;
  const ChartAxis& AxisOf(AxisSide side) const { return const_cast<TPseudoSection*>(this)->Axis(side); }
  int marginPixels_[4] = {35, 70, 20, 20};  // left, right, top, bottom
  bool smoothDirty_ = true;
  QRect smoothRect_;
  bool inRender_ = false;
};
