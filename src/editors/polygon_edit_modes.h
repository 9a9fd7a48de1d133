#pragma once

#include <functional>
#include <string>

#include "editors/polygon_geometry.h"
#include "editors/polygon_model_core.h"

// The style text that newly drawn free polylines take when it is not empty
// (the editor window sets it from an existing polyline).
extern std::string DefaultLineStyle;

// The edit modes of the polygon editor as a window-free state machine: the
// chart feeds it mouse events in model coordinates and draws the feedback it
// keeps (marker, rubber band, hover points, the highlighted sub-polygon).
// Every completed change is checked by ModelIsValid and committed as one undo
// step; a refused change leaves the model as it was when the gesture began.
//
// Modes of the polygon model: 0 add polygon, 1 add sub-polygon, 2 divide,
// 3 couple nodes, 4 delete node, 5 move node, 6 uncouple node, 7 add node,
// 8 delete sub-polygon, 9 uncouple sub-polygon, 10 move body, 11 move
// sub-polygon, 12 toggle fixed. Modes of the free polylines: 1001 add line,
// 1002 delete vertex, 1003 move vertex, 1004 add vertex, 1005 delete line,
// 1006/1007 polygon from two lines (1007 over their common X range only),
// 1008 move line vertically.
class PolygonEditorCore : public PolygonModelCore {
 public:
  enum class Button { Left, Right };
  enum class Cursor { Arrow, Hand, Cross };

  int EditMode = -1;
  // Screen pixels per model unit along X and Z (1 when an axis range is empty).
  double PixelsPerUnitX = 1.0;
  double PixelsPerUnitZ = 1.0;
  double MouseX = 0.0;
  double MouseZ = 0.0;

  // Gesture state.
  arofcomplexM DrawnPoints;
  int StartNode = -1, EndNode = -1;
  int EditBody = -1, EditSub = -1;
  int DivideBody = -1, DivideSub = -1;
  int StartEdge[2] = {-1, -1};
  arofintM SelectedNodes;
  bool AllMovable = false;
  bool ConstrainedMove = false;
  Complex DragOrigin;
  int EditLine = -1, EditVertex = -1, FirstLine = -1;
  // The sub-polygon drawn with a red pen under the pointer (body, sub; -1 none).
  int HighlightBody = -1, HighlightSub = -1;
  Cursor CurrentCursor = Cursor::Arrow;

  // Feedback drawings (model coordinates).
  arofcomplexM MarkerPoints;
  arofcomplexM RubberBand;
  arofcomplexM HoverPoints;

  // Fired after every committed change of the model.
  std::function<void()> OnChangeModel;
  // The node dialog: shown for a right click near a node outside a gesture.
  // Answers false when cancelled; else the new position and fixed flag.
  std::function<bool(int node, double& x, double& z, bool& fixed)> NodeDialog;

  // The mode entry: abandons a gesture in progress; EditMode applies from the
  // next event.
  void EnterEditMode();
  // Ends the gesture after a commit or a refusal.
  void ResetEditState();
  // One step of the current mode: a click (final = right button) or a move.
  // True when a change of the model was completed.
  bool Dispatch(int mode, bool click, bool final, double x, double z);

  // Mouse events in model coordinates.
  void MouseMove(double x, double z);
  void MouseDown(Button button, bool shift, double x, double z);

  // Commits: validity check (refused when invalid), working copy, undo step,
  // change event. False when the model was invalid and has been restored.
  bool Commit();

  // Applies the node dialog's values to node n (moved through the geometry
  // check, then committed). False when the position was refused.
  bool ApplyNodeValues(int n, double x, double z, bool fixed);

 protected:
  // Recomputes the pixel scales; the chart overrides it from its axes.
  virtual void UpdateAxisScale() {}

 private:
  bool InBox(double x, double z) const {
    return BoxLeft < x && x < BoxRight && BoxTop < z && z < BoxBottom;
  }
  void ClearFeedback();
  void Refuse();
  void SetCursorAt(double x, double z);
  void HighlightAt(double x, double z);

  bool ModeAddPolygon(bool click, bool final, double x, double z);
  bool ModeAddSubPolygon(bool click, bool final, double x, double z);
  bool ModeDivide(bool click, bool final, double x, double z);
  bool ModeCouple(bool click, bool final, double x, double z);
  bool ModePickNode(int mode, bool click, double x, double z);
  bool ModeMoveNode(bool click, bool final, double x, double z);
  bool ModeAddNode(bool click, bool final, double x, double z);
  bool ModeSubPolygon(int mode, bool click, bool final, double x, double z);
  bool ModeMoveBody(int mode, bool click, bool final, double x, double z);
  bool ModeToggleFixed(bool click, double x, double z);
  bool ModeLines(int mode, bool click, bool final, double x, double z);

  bool AddSubPolygonInteractive(int start, int end, const arofcomplexM& polyline, int body);
  bool DivideByChord(int a, int b, int body);
  bool CoupleNodesInteractive(int a, int b, double x, double z);
  bool CheckMovedGeometry(const arofintM& moved, int body, bool outlineOnly);
  int InsertAt(const EdgeHit& e, double x, double z);
  // The hover marks: the node the pointer is on, or the edge under 3 pixels.
  void HoverOn(const EdgeHit& e);
};
