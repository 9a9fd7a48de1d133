#pragma once

#include <QWidget>
#include <functional>

#include "core/services.h"

class Chart;
class ChartSeries;
class QComboBox;
class QLineEdit;
class QMenu;
class QPainter;
class QToolButton;

// "Element's toolbox": polygons, polylines and text labels drawn on the
// model section of the current line. Each element is a line series of the
// section's chart while the toolbox is open; its style is kept as a style
// text, so that the elements live in the line's record (the line functions
// store and restore them through the markup services). While it adds or
// edits elements the toolbox takes over the chart's mouse.
class Tmrkfrm : public QWidget, public MarkupWindow {
  Q_OBJECT
 public:
  explicit Tmrkfrm(QWidget* parent = nullptr);
  ~Tmrkfrm() override;

  int Mode = 0;  // 0 no action, 1 adding, 2 editing geometry
  Chart* ChartRef = nullptr;
  ChartSeries* SketchSeries = nullptr;
  int CurrentElement = 0;
  int DragPointIndex = -1;  // mode 2: -999 the whole element, >= 0 a vertex
  int NewElementKind = 0;   // 0 polygon, 1 line, 2 text
  double LastMouseX = 0, LastMouseY = 0;
  // Asks the label of a text element (the "Input text" box); tests answer it.
  std::function<std::optional<std::string>()> AskText;

  // The launch of "Elements toolbox" on the layout's model section.
  void Launch(Chart* Section, QWidget* MainWindow);
  void AttachToChart(Chart* C);
  void CreateElementSeries(int Index);
  void StoreElementGeometry(int Index) override;
  void ClearElements() override;
  void AttachToModelSection(po& P) override;
  void Redraw() override;
  int DeleteElement(int Index);
  void AddElement(comments Element);
  void RefreshElementList();
  void ShowCurrentElement();
  void UpdateStyleButtons();

  // The toolbar's commands.
  void StartAdding(int Kind);  // -1 keeps the kind
  void StartEditing();
  void NoAction();
  void RemoveActiveElement();
  void RemoveAllElements();
  void ToggleShown();
  // "Line" (the pen of a polygon or line, the marks of a text; "Format") and
  // "Pattern" (the brush of a polygon) on the current element.
  void EditLineStyle();
  void EditPattern();
  bool ElementsShown() const { return shown_; }

  // The handlers installed on the chart (public for tests).
  void ChartMouseDown(Qt::MouseButton Button, int X, int Y);
  void ChartMouseMove(int X, int Y);
  void ChartMouseUp(Qt::MouseButton Button);
  void ChartSeriesClick(ChartSeries& Series, int Index, Qt::MouseButton Button, int X, int Y);

  ChartSeries* SeriesOf(int Index) const;
  QComboBox* ComboBox1 = nullptr;
  QToolButton* SpeedButton[9] = {};
  QLineEdit* Edit1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // Polygon elements are filled with their brush under the series lines.
  void FillPolygons(QPainter& Painter);
  void InstallHandlers();
  void RestoreHandlers();
  void SetModeButtons();
  ChartSeries* NewElementSeries(int Kind);
  Complex ToValues(int X, int Y) const;
  QPoint ToPixels(const Complex& V) const;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> savedDown_;
  std::function<void(Qt::KeyboardModifiers, int, int)> savedMove_;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> savedUp_;
  bool savedZoom_ = true, savedPan_ = true, savedHitTest_ = false;
  std::function<void(QPainter&)> savedBeforeDraw_;
  bool handlersInstalled_ = false;
  bool shown_ = true;
  QMenu* kindMenu_ = nullptr;
};
