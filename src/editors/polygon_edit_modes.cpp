/*
 * Turns pointer moves and clicks into edits of the polygon model and of the free lines. MouseMove
 * and MouseDown both go through Dispatch, which hands the event to the handler of the current
 * mode. A handler answers true once its gesture has made a complete change, and MouseDown then
 * calls Commit, which checks the model, saves it as the new working copy and pushes an undo step.
 * Between clicks the gesture lives in shared members such as StartNode, EditBody and DrawnPoints,
 * where a negative index means nothing is chosen. Handlers change the model in place while a
 * gesture runs, so a failed one ends in Refuse, which goes back to the working copy.
 */
#include "editors/polygon_edit_modes.h"

#include <algorithm>
#include <cmath>

#include "core/prompt.h"
#include "editors/polygon_edit.h"
#include "editors/polygon_geometry.h"

std::string DefaultLineStyle;

namespace {

// Packs a node position as X in the real part and Z in the imaginary part. The index is not
// checked here, so callers test for -1 first.
Complex At(const Tnodes& nodes, int n) { return {nodes[n].X, nodes[n].Z}; }

}  // namespace

// DrawnPoints is more than a picture: modes 0, 1, 2 and 1001 build their polyline in it, so
// clearing it also drops the points entered so far.
void PolygonEditorCore::ClearFeedback() {
  MarkerPoints.clear();
  RubberBand.clear();
  HoverPoints.clear();
  DrawnPoints.clear();
}

// Handlers recognise the first click of a gesture by StartNode < 0 or by Editing being false, so
// this has to run between two gestures. HighlightBody and HighlightSub are left alone; whoever
// ends a highlighted gesture clears them.
void PolygonEditorCore::ResetEditState() {
  Editing = false;
  SelectedNodes.clear();
  ClearFeedback();
  StartNode = EndNode = EditBody = EditSub = DivideBody = DivideSub = -1;
  StartEdge[0] = StartEdge[1] = -1;
  EditLine = EditVertex = FirstLine = -1;
  ConstrainedMove = false;
}

void PolygonEditorCore::EnterEditMode() {
  UpdateAxisScale();
  // An unfinished gesture may already have moved or inserted nodes. They are rolled back before
  // SaveWorkingCopy below, or the half-done state would become the one that Refuse returns to. The
  // test must also come before ResetEditState, which clears Editing.
  if (Editing) {
    RestoreWorkingCopy();
    RebuildShapes();
  }
  ResetEditState();
  SaveWorkingCopy();
  HighlightBody = HighlightSub = -1;
}

// Node indices held by a caller may be stale afterwards, because nodes inserted during the gesture
// vanish with the restored copy. Shapes are rebuilt last so that they show the restored model.
void PolygonEditorCore::Refuse() {
  RestoreWorkingCopy();
  ResetEditState();
  RebuildShapes();
}

// The check comes before SaveWorkingCopy because saving replaces the state that Refuse needs.
// OnChangeModel is called last and so finds the gesture state reset and the shapes rebuilt.
bool PolygonEditorCore::Commit() {
  if (!ModelIsValid(Model, Nodes)) {
    // An operation that leaves a broken model is refused as a whole: the
    // editor never stores or saves a model it could not read back.
    Refuse();
    return false;
  }
  SaveWorkingCopy();
  UndoPush();
  ResetEditState();
  RebuildShapes();
  if (OnChangeModel) OnChangeModel();
  return true;
}

// The result of Dispatch is dropped because each handler answers false when click is false:
// hovering may pick a target or drag nodes, but it does not commit.
void PolygonEditorCore::MouseMove(double x, double z) {
  if (!ModelReady) return;
  MouseX = x;
  MouseZ = z;
  Dispatch(EditMode, false, false, x, z);
}

// The left button reaches the handlers with final = false and the right button with final = true,
// so most gestures start or continue on the left and finish on the right. Shift with the right
// button does nothing.
void PolygonEditorCore::MouseDown(Button button, bool shift, double x, double z) {
  if (!ModelReady) return;
  MouseX = x;
  MouseZ = z;
  // Only an idle editor opens the dialog. Once a gesture has set Editing, a right click close to a
  // node has to reach the mode handler to finish that gesture.
  if (button == Button::Right && !shift && !Editing && NodeDialog) {
    const NodeHit h = NearestNode({x, z}, Nodes, PixelsPerUnitX, PixelsPerUnitZ);
    if (h.Node >= 0 && h.PixelDistance < 5) {
      node& n = Nodes[h.Node];
      // The dialog gets copies, so the node keeps its values unless the dialog is accepted and
      // ApplyNodeValues takes them over.
      double nx = n.X, nz = n.Z;
      bool fixed = n.Fixed;
      MarkerPoints = {At(Nodes, h.Node)};
      if (NodeDialog(h.Node, nx, nz, fixed)) ApplyNodeValues(h.Node, nx, nz, fixed);
      MarkerPoints.clear();
      return;
    }
  }
  if (button == Button::Left) {
    // Modes that change the model on any click (delete, uncouple, toggle)
    // commit on the left button too, so that every change is an undo step.
    if (Dispatch(EditMode, true, false, x, z)) Commit();
  } else if (!shift) {
    if (Dispatch(EditMode, true, true, x, z)) Commit();
  }
}

// Applies typed values as one complete edit. EnterEditMode comes first to drop any running gesture
// and store the state that Refuse falls back to. A bad index or position returns false before
// anything is written to the node.
bool PolygonEditorCore::ApplyNodeValues(int n, double x, double z, bool fixed) {
  EnterEditMode();
  if (n < 0 || n >= static_cast<int>(Nodes.size())) return false;
  // A text that is not a number gives no position: the node stays.
  if (!std::isfinite(x) || !std::isfinite(z) || IsMissing(x) || IsMissing(z)) return false;
  Nodes[n].X = x;
  Nodes[n].Z = z;
  Nodes[n].Fixed = fixed;
  int body = -1;
  if (!BodyOfNode(n, Model, body)) {
    Refuse();
    return false;
  }
  // The surface adjustment has to precede the geometry check, so that the check sees the final
  // position. CheckMovedGeometry calls Refuse itself, hence the plain return after it.
  if (Nodes[n].Kind == 6) FollowSurface(n, HasRelief, Model, Nodes);
  if (!CheckMovedGeometry({n}, body, false)) return false;
  return Commit();
}

// Changes nothing when the pointer is near neither a node nor an edge, which leaves the arrow that
// Dispatch set beforehand.
void PolygonEditorCore::SetCursorAt(double x, double z) {
  const EdgeHit e = NearestOutlineEdge({x, z}, Nodes, Model, PixelsPerUnitX, PixelsPerUnitZ);
  if (e.OnNode)
    CurrentCursor = Cursor::Hand;
  else if (e.A >= 0 && e.Distance < 4)
    CurrentCursor = Cursor::Cross;
}

// Besides the highlight this sets EditBody and EditSub, which the next click in modes 8 to 11 acts
// on. Those clicks do not search again, so they use the polygon found by the last hover.
void PolygonEditorCore::HighlightAt(double x, double z) {
  const BodySub bs = PolygonAtPoint(Model, {x, z}, Nodes);
  HighlightBody = EditBody = bs.Body;
  HighlightSub = EditSub = bs.Sub;
}

// Mode numbers other than 0 to 12 and 1001 to 1008 do nothing. The line modes also need a ready
// model with at least one node, since that test comes before the switch.
bool PolygonEditorCore::Dispatch(int mode, bool click, bool final, double x, double z) {
  CurrentCursor = Cursor::Arrow;
  if (!ModelReady || Nodes.empty()) return false;
  bool done = false;
  switch (mode) {
    case 0: done = ModeAddPolygon(click, final, x, z); break;
    case 1: done = ModeAddSubPolygon(click, final, x, z); break;
    case 2: done = ModeDivide(click, final, x, z); break;
    case 3: done = ModeCouple(click, final, x, z); break;
    case 4:
    case 6: done = ModePickNode(mode, click, x, z); break;
    case 5: done = ModeMoveNode(click, final, x, z); break;
    case 7: done = ModeAddNode(click, final, x, z); break;
    case 8:
    case 9: done = ModeSubPolygon(mode, click, final, x, z); break;
    case 10:
    case 11: done = ModeMoveBody(mode, click, final, x, z); break;
    case 12: done = ModeToggleFixed(click, x, z); break;
    default:
      if (mode >= 1001 && mode <= 1008) done = ModeLines(mode, click, final, x, z);
      break;
  }
  if (mode >= 1 && mode <= 12) SetCursorAt(x, z);
  return done;
}

// ---- mode 0: a new body from a drawn ring ----
bool PolygonEditorCore::ModeAddPolygon(bool click, bool final, double x, double z) {
  const Complex p{x, z};
  if (!click) {
    // The band runs from the first drawn point over the pointer to the last drawn point. Replacing
    // the middle point previews both edges that a vertex placed here would have.
    if (RubberBand.size() == 3) RubberBand[1] = p;
    return false;
  }
  if (!InBox(x, z)) return false;
  // The point is added on trial because the validity test takes the whole polyline; a rejected
  // point is taken off again and the earlier ones stay.
  DrawnPoints.push_back(p);
  if (!DrawnPolylineIsValid(DrawnPoints, Model, Nodes, false)) {
    DrawnPoints.pop_back();
    return false;
  }
  Editing = true;
  MarkerPoints.push_back(p);
  if (DrawnPoints.size() == 1)
    RubberBand = {p, p, p};
  else
    RubberBand = {DrawnPoints.front(), p, DrawnPoints.back()};
  if (!final) return false;
  // A ring needs three points. A right click as the second point gives a size of 2, so that point
  // is taken back from both lists and the drawing continues.
  if (DrawnPoints.size() < 3 || !DrawnPolylineIsValid(DrawnPoints, Model, Nodes, true)) {
    DrawnPoints.pop_back();
    MarkerPoints.pop_back();
    return false;
  }
  if (!AddPolygon(DrawnPoints, Model, Nodes)) {
    // The drawing goes on; a broken partial insertion is undone.
    RestoreWorkingCopy();
    return false;
  }
  AddShape(static_cast<int>(Model.size()) - 1, 0);
  return true;
}

// Returns the index of the new node, or -1. The new node is expected at the end of Nodes: with 12
// nodes before, it gets index 12, and indices already held, such as StartNode, stay valid.
int PolygonEditorCore::InsertAt(const EdgeHit& e, double x, double z) {
  if (!InsertNodeOnEdge(e.A, e.B, e.Body, PixelsPerUnitX, PixelsPerUnitZ, Nodes, Model, {x, z})) return -1;
  const int n = static_cast<int>(Nodes.size()) - 1;
  Nodes[n].Kind = ClassifyNode(n, Model, Nodes, BoxLeft, BoxRight, BoxTop, BoxBottom);
  return n;
}

// One point in HoverPoints stands for a node and two for an edge; with neither in reach the list
// stays empty.
void PolygonEditorCore::HoverOn(const EdgeHit& e) {
  HoverPoints.clear();
  if (e.OnNode && e.Node >= 0)
    HoverPoints = {At(Nodes, e.Node)};
  else if (e.A >= 0 && e.Distance < 3)
    HoverPoints = {At(Nodes, e.A), At(Nodes, e.B)};
}

// ---- mode 1: a sub-polygon between the drawn polyline and a body's outline ----
bool PolygonEditorCore::ModeAddSubPolygon(bool click, bool final, double x, double z) {
  const double sx = PixelsPerUnitX, sz = PixelsPerUnitZ;
  if (!click) {
    HoverOn(NearestOutlineEdge({x, z}, Nodes, Model, sx, sz));
    if (!DrawnPoints.empty()) RubberBand = {DrawnPoints.back(), {x, z}};
    return false;
  }
  if (StartNode < 0) {
    const EdgeHit e = NearestOutlineEdge({x, z}, Nodes, Model, sx, sz);
    int n = -1;
    if (e.OnNode && e.Node >= 0)
      n = e.Node;
    else if (e.A >= 0 && e.Distance < 5)
      n = InsertAt(e, x, z);
    if (n < 0) return false;
    StartNode = n;
    EditBody = e.Body;
    Editing = true;
    // The polyline starts at the exact node position, not at the click, and the finishing click
    // appends the end node's position in the same way, so the new boundary joins the outline at
    // both ends.
    DrawnPoints = {At(Nodes, n)};
    MarkerPoints = DrawnPoints;
    // A right click without a start would end on the start node itself: the
    // ring would cover the whole body, so it is taken as the start only.
    return false;
  }
  if (!final) {
    if (!InBox(x, z)) return false;
    DrawnPoints.push_back({x, z});
    if (!DrawnPolylineIsValid(DrawnPoints, Model, Nodes, false))
      DrawnPoints.pop_back();
    else
      MarkerPoints.push_back({x, z});
    return false;
  }
  // The end must lie on the body where the gesture started and differ from the start node.
  // Otherwise ok stays false and Refuse also removes a node that the first click may have
  // inserted.
  const EdgeHit e = NearestOutlineEdge({x, z}, Nodes, Model, sx, sz);
  bool ok = false;
  if (e.OnNode && e.Node >= 0 && e.Body == EditBody && e.Node != StartNode) {
    EndNode = e.Node;
    DrawnPoints.push_back(At(Nodes, EndNode));
    ok = AddSubPolygonInteractive(StartNode, EndNode, DrawnPoints, EditBody);
  } else if (!e.OnNode && e.A >= 0 && e.Body == EditBody && e.Distance < 3) {
    EndNode = InsertAt(e, x, z);
    if (EndNode >= 0) {
      DrawnPoints.push_back(At(Nodes, EndNode));
      ok = DrawnPolylineIsValid(DrawnPoints, Model, Nodes, false) &&
           AddSubPolygonInteractive(StartNode, EndNode, DrawnPoints, EditBody);
    }
  }
  if (!ok) Refuse();
  return ok;
}

// Start and end split the outline into two possible sides, so up to two attempts are made. For
// body 0 the second attempt sets the reverse flag and follows a failure or a "no" from the user;
// for other bodies it swaps start and end and follows only a failure.
bool PolygonEditorCore::AddSubPolygonInteractive(int start, int end, const arofcomplexM& polyline, int body) {
  // These copies are taken in mid-gesture and contain the nodes inserted for start and end. The
  // working copy is older and may lack them, so restoring it between attempts could leave both
  // indices pointing at the wrong nodes.
  const Tnodes keptNodes = CopyNodes(Nodes);
  const AllSpolygon keptModel = CopyModel(Model);
  const auto restore = [&] {
    Nodes = CopyNodes(keptNodes);
    Model = CopyModel(keptModel);
  };
  bool ok;
  if (body == 0) {
    ok = AddSubPolygonToBase(start, end, 0, false, Nodes, Model, polyline, BoxBottom, BoxTop, BoxRight,
                             BoxLeft);
    bool again = !ok;
    if (ok) {
      // The shapes are rebuilt before the question so that the user judges the result of the first
      // attempt.
      RebuildShapes();
      again = !CurrentPrompt().AskYesNo("Correct polygon geometry?", true);
    }
    if (again) {
      restore();
      ok = AddSubPolygonToBase(start, end, 0, true, Nodes, Model, polyline, BoxBottom, BoxTop, BoxRight,
                               BoxLeft);
    }
  } else {
    ok = AddSubPolygon(start, end, body, false, Nodes, Model, polyline);
    if (!ok) {
      restore();
      ok = AddSubPolygon(end, start, body, false, Nodes, Model, polyline);
    }
  }
  if (!ok) restore();
  RebuildShapes();
  return ok;
}

// ---- mode 2: divide a sub-polygon by a chord or a polyline ----
bool PolygonEditorCore::ModeDivide(bool click, bool final, double x, double z) {
  const double sx = PixelsPerUnitX, sz = PixelsPerUnitZ;
  if (!click) {
    HoverOn(NearestEdge({x, z}, Nodes, Model, sx, sz));
    if (StartNode >= 0) {
      const Complex last = DrawnPoints.empty() ? At(Nodes, StartNode) : DrawnPoints.back();
      RubberBand = {last, {x, z}};
    }
    return false;
  }
  if (StartNode < 0) {
    const EdgeHit e = NearestEdge({x, z}, Nodes, Model, sx, sz);
    int n = -1;
    if (e.OnNode && e.Node >= 0)
      n = e.Node;
    else if (e.A >= 0 && e.Distance < 3)
      n = InsertAt(e, x, z);
    if (n < 0) return false;
    StartNode = n;
    EditBody = e.Body;
    // The edge ends are remembered because a start node can belong to several sub-polygons. The
    // first inner point then settles which one is divided.
    StartEdge[0] = e.A;
    StartEdge[1] = e.B;
    Editing = true;
    MarkerPoints = {At(Nodes, n)};
    // A right click on the start node itself would divide from a node to
    // itself: the start is taken and the gesture goes on.
    return false;
  }
  if (!final) {
    // The first inner point fixes the sub-polygon, whose ring must contain both ends of the start
    // edge. Later points have to fall in the same one, or the click is ignored.
    const BodySub bs = PolygonAtPoint(Model, {x, z}, Nodes);
    if (DrawnPoints.empty()) {
      if (bs.Body != EditBody || bs.Body < 0) return false;
      const arofintM& r = Model[bs.Body][bs.Sub].NodeIndices;
      if (IndexOfInt(r, StartEdge[0]) < 0 || IndexOfInt(r, StartEdge[1]) < 0) return false;
      DivideBody = bs.Body;
      DivideSub = bs.Sub;
    } else if (bs.Body != DivideBody || bs.Sub != DivideSub) {
      return false;
    }
    DrawnPoints.push_back({x, z});
    MarkerPoints.push_back({x, z});
    return false;
  }
  const EdgeHit e = NearestEdge({x, z}, Nodes, Model, sx, sz);
  if (e.Body == EditBody) {
    if (e.OnNode && e.Node >= 0)
      EndNode = e.Node;
    else if (e.A >= 0 && e.Distance < 3)
      EndNode = InsertAt(e, x, z);
  }
  bool ok = false;
  if (EndNode >= 0 && EndNode != StartNode) {
    // Here DrawnPoints holds only the inner points, unlike in mode 1, so an empty list means a
    // straight cut between the two nodes.
    if (DrawnPoints.empty())
      ok = DivideByChord(StartNode, EndNode, EditBody);
    else
      ok = DivideByPolyline(DivideBody, DivideSub, EndNode, StartNode, DrawnPoints);
  }
  if (!ok) Refuse();
  return ok;
}

// On failure the whole working copy comes back, including the removal of nodes inserted by this
// gesture, so a and b must not be used after a false answer.
bool PolygonEditorCore::DivideByChord(int a, int b, int body) {
  int shapeId = -1;
  if (!DivideSubPolygon(a, b, body, shapeId, Nodes, Model)) {
    RestoreWorkingCopy();
    return false;
  }
  Nodes[a].Kind = ClassifyNode(a, Model, Nodes, BoxLeft, BoxRight, BoxTop, BoxBottom);
  Nodes[b].Kind = ClassifyNode(b, Model, Nodes, BoxLeft, BoxRight, BoxTop, BoxBottom);
  RebuildShapes();
  return true;
}

// ---- mode 3: couple a node onto another node or edge ----
bool PolygonEditorCore::ModeCouple(bool click, bool final, double x, double z) {
  const double sx = PixelsPerUnitX, sz = PixelsPerUnitZ;
  if (!click) {
    MarkerPoints.clear();
    if (StartNode < 0) {
      const NodeHit h = NearestNode({x, z}, Nodes, sx, sz);
      if (h.Node >= 0 && h.PixelDistance < 7) MarkerPoints = {At(Nodes, h.Node)};
    } else {
      const EdgeHit e = NearestEdge({x, z}, Nodes, Model, sx, sz);
      if (e.OnNode && e.Node >= 0)
        MarkerPoints = {At(Nodes, e.Node)};
      else if (e.A >= 0 && e.Distance < 7)
        MarkerPoints = {At(Nodes, e.A), At(Nodes, e.B)};
      RubberBand = {At(Nodes, StartNode), {x, z}};
    }
    return false;
  }
  if (StartNode < 0) {
    const NodeHit h = NearestNode({x, z}, Nodes, sx, sz);
    if (h.Node < 0 || h.PixelDistance >= 5) return false;
    // Only a free node of kind 0 may be coupled away; the target is not restricted like this.
    if (Nodes[h.Node].Fixed || Nodes[h.Node].Kind != 0) return false;
    StartNode = h.Node;
    Editing = true;
    return false;
  }
  if (!final) return false;
  const NodeHit h = NearestNode({x, z}, Nodes, sx, sz);
  // A target of -1 makes CoupleNodesInteractive look for an edge at the pointer instead.
  const int target = h.Node >= 0 && h.PixelDistance < 3 && h.Node != StartNode ? h.Node : -1;
  const bool ok = CoupleNodesInteractive(StartNode, target, x, z);
  if (!ok) Refuse();
  return ok;
}

// Merges node a into node b. With b < 0 the point is first clamped into the box, so with a right
// side at 1000 an x of 1003 becomes 1000, and a node is inserted on the nearest edge to serve as
// b. Edges that end in a are rejected.
bool PolygonEditorCore::CoupleNodesInteractive(int a, int b, double x, double z) {
  if (b < 0) {
    x = std::clamp(x, BoxLeft, BoxRight);
    z = std::clamp(z, BoxTop, BoxBottom);
    const EdgeHit e = NearestEdge({x, z}, Nodes, Model, PixelsPerUnitX, PixelsPerUnitZ);
    if (e.A < 0 || e.OnNode || e.Distance >= 3 || e.A == a || e.B == a) return false;
    b = InsertAt(e, x, z);
    if (b < 0) return false;
  }
  int bodyA = -1, bodyB = -1;
  if (!BodyOfNode(a, Model, bodyA) || !BodyOfNode(b, Model, bodyB)) return false;
  // Node a is moved onto b before the check, so that its body is tested in the merged shape.
  // CoupleNodes runs only if that test passes.
  const double oldX = Nodes[a].X, oldZ = Nodes[a].Z;
  Nodes[a].X = Nodes[b].X;
  Nodes[a].Z = Nodes[b].Z;
  bool ok = BodyGeometryIsValid({a}, bodyA, Model, false, Nodes) && CoupleNodes(a, b, bodyA, Nodes, Model, bodyB);
  if (ok) {
    // Coupling removes a, which shifts later nodes down by one: with a = 4 and b = 9 the target is
    // now 8, while with a = 9 and b = 4 it stays 4.
    if (a < b) --b;
    if (b >= 0 && b < static_cast<int>(Nodes.size()))
      Nodes[b].Kind = ClassifyNode(b, Model, Nodes, BoxLeft, BoxRight, BoxTop, BoxBottom);
    RebuildShapes();
  } else if (a < static_cast<int>(Nodes.size())) {
    Nodes[a].X = oldX;
    Nodes[a].Z = oldZ;
  }
  return ok;
}

// ---- modes 4 and 6: delete or uncouple the node under the pointer ----
bool PolygonEditorCore::ModePickNode(int mode, bool click, double x, double z) {
  if (!click) {
    const NodeHit h = NearestNode({x, z}, Nodes, PixelsPerUnitX, PixelsPerUnitZ);
    StartNode = h.Node >= 0 && h.PixelDistance <= 7 ? h.Node : -1;
    // Setting Editing on hover keeps MouseDown from opening the node dialog, so a right click on
    // the marked node reaches this mode.
    Editing = StartNode >= 0;
    MarkerPoints.clear();
    if (StartNode >= 0) MarkerPoints = {At(Nodes, StartNode)};
    return false;
  }
  // The click acts on the node found by the last hover. Commit and Refuse both reset StartNode, so
  // a second click without a move in between does nothing.
  if (StartNode < 0 || StartNode >= static_cast<int>(Nodes.size())) return false;
  int body = -1;
  if (!BodyOfNode(StartNode, Model, body)) return false;
  const bool ok = mode == 4 ? DeleteNode(StartNode, body, Model, Nodes) : UncoupleNode(StartNode, body, Model, Nodes);
  if (!ok) {
    Refuse();
    return false;
  }
  RebuildShapes();
  return true;
}

// ---- mode 5: drag one node ----
bool PolygonEditorCore::ModeMoveNode(bool click, bool final, double x, double z) {
  if (!click) {
    if (!Editing) {
      const NodeHit h = NearestNode({x, z}, Nodes, PixelsPerUnitX, PixelsPerUnitZ);
      StartNode = h.Node >= 0 && h.PixelDistance <= 7 ? h.Node : -1;
      MarkerPoints.clear();
      if (StartNode >= 0) MarkerPoints = {At(Nodes, StartNode)};
      return false;
    }
    double nx = x, nz = z;
    if (ConstrainedMove &&
        !ConstrainNodeMove(StartNode, Relief, HasRelief, Nodes, Model, nz, nx, BoxBottom, BoxTop, BoxRight,
                           BoxLeft))
      return false;
    Nodes[StartNode].X = nx;
    Nodes[StartNode].Z = nz;
    MarkerPoints = {{nx, nz}};
    RebuildShapes();
    return false;
  }
  if (!Editing) {
    if (final || StartNode < 0) return false;
    node& n = Nodes[StartNode];
    if (n.Fixed) return false;
    ConstrainedMove = false;
    if (n.Kind != 0) {
      double nx = x, nz = z;
      // Box corners and the nodes of the initial surface cannot be picked up;
      // edge nodes slide along their edge.
      ConstrainedMove = ConstrainNodeMove(StartNode, Relief, HasRelief, Nodes, Model, nz, nx, BoxBottom, BoxTop,
                                          BoxRight, BoxLeft);
      if (!ConstrainedMove) return false;
    }
    if (!BodyOfNode(StartNode, Model, EditBody)) return false;
    Editing = true;
    SelectedNodes = {StartNode};
    return false;
  }
  // The node is dropped where the last move put it; the coordinates of the finishing click are not
  // applied.
  if (!final) return false;
  if (Nodes[StartNode].Kind == 6) FollowSurface(StartNode, HasRelief, Model, Nodes);
  return CheckMovedGeometry({StartNode}, EditBody, false);
}

// A false answer means Refuse has already run, so callers just return it.
bool PolygonEditorCore::CheckMovedGeometry(const arofintM& moved, int body, bool outlineOnly) {
  if (BodyGeometryIsValid(moved, body, Model, outlineOnly, Nodes)) return true;
  Refuse();
  return false;
}

// ---- mode 7: insert a node on an edge ----
bool PolygonEditorCore::ModeAddNode(bool click, bool final, double x, double z) {
  if (!Nodes.empty()) {
    const int last = static_cast<int>(Nodes.size()) - 1;
    Nodes[last].Kind = ClassifyNode(last, Model, Nodes, BoxLeft, BoxRight, BoxTop, BoxBottom);
  }
  if (!click) {
    // Set even when no edge is in reach, so that a right click near a node comes here and not to
    // the node dialog.
    Editing = true;
    const EdgeHit e = NearestEdge({x, z}, Nodes, Model, PixelsPerUnitX, PixelsPerUnitZ);
    MarkerPoints.clear();
    if (e.OnNode || e.A < 0 || e.Distance >= 4) {
      StartNode = EndNode = EditBody = -1;
    } else {
      StartNode = e.A;
      EndNode = e.B;
      EditBody = e.Body;
      MarkerPoints = {At(Nodes, e.A), At(Nodes, e.B)};
    }
    return false;
  }
  // The edge comes from the last hover, while the click supplies only the point at which it is
  // split.
  if (!final || StartNode < 0) return false;
  if (!InsertNodeOnEdge(StartNode, EndNode, EditBody, PixelsPerUnitX, PixelsPerUnitZ, Nodes, Model, {x, z})) {
    Refuse();
    return false;
  }
  const int n = static_cast<int>(Nodes.size()) - 1;
  Nodes[n].Kind = ClassifyNode(n, Model, Nodes, BoxLeft, BoxRight, BoxTop, BoxBottom);
  RebuildShapes();
  return true;
}

// ---- modes 8 and 9: delete or uncouple the sub-polygon under the pointer ----
bool PolygonEditorCore::ModeSubPolygon(int mode, bool click, bool final, double x, double z) {
  if (!click) {
    HighlightAt(x, z);
    return false;
  }
  if (!final || EditBody < 0) return false;
  const bool ok = mode == 8 ? DeleteSubPolygon(EditSub, EditBody, Model, Nodes)
                            : UncoupleSubPolygon(EditSub, EditBody, Model, Nodes);
  // ResetEditState does not touch the highlight, and its indices may name a sub-polygon that no
  // longer exists, so it is cleared here.
  HighlightBody = HighlightSub = -1;
  if (!ok) {
    Refuse();
    return false;
  }
  RebuildShapes();
  return true;
}

// ---- modes 10 and 11: drag a whole body or one sub-polygon ----
bool PolygonEditorCore::ModeMoveBody(int mode, bool click, bool final, double x, double z) {
  if (!click) {
    if (!Editing) {
      HighlightAt(x, z);
      return false;
    }
    // Each move adds only the step since the previous one, which is why DragOrigin follows the
    // pointer. Dragging from x = 100 over 110 to 115 adds 10 and then 5, 15 in all.
    const double dx = x - DragOrigin.Re, dz = z - DragOrigin.Im;
    for (int n : SelectedNodes) {
      Nodes[n].X += dx;
      Nodes[n].Z += dz;
    }
    DragOrigin = {x, z};
    RebuildShapes();
    return false;
  }
  if (!Editing) {
    if (final || EditBody < 0) return false;
    AllMovable = false;
    SelectedNodes = mode == 10 ? BodyNodes(true, EditBody, Model, Nodes, AllMovable)
                               : SubPolygonNodes(true, EditBody, EditSub, Model, Nodes, AllMovable);
    if (SelectedNodes.empty()) return false;
    Editing = true;
    DragOrigin = {x, z};
    return false;
  }
  if (!final) return false;
  HighlightBody = HighlightSub = -1;
  // Shifting a whole body rigidly does not change how its own sub-polygons lie to each other, so
  // the outline check is enough then. A partial shift needs the full check.
  return CheckMovedGeometry(SelectedNodes, EditBody, mode == 10 && AllMovable);
}

// ---- mode 12: toggle a node's fixed flag ----
bool PolygonEditorCore::ModeToggleFixed(bool click, double x, double z) {
  if (!click) {
    const NodeHit h = NearestNode({x, z}, Nodes, PixelsPerUnitX, PixelsPerUnitZ);
    StartNode = h.Node >= 0 && h.PixelDistance <= 7 && Nodes[h.Node].Kind == 0 ? h.Node : -1;
    MarkerPoints.clear();
    if (StartNode >= 0) MarkerPoints = {At(Nodes, StartNode)};
    return false;
  }
  // Either button toggles, but hovering leaves Editing false, so a right click within 5 pixels of
  // a node opens the node dialog when one is set.
  if (StartNode < 0) return false;
  Nodes[StartNode].Fixed = !Nodes[StartNode].Fixed;
  return true;
}

// ---- free polylines ----
bool PolygonEditorCore::ModeLines(int mode, bool click, bool final, double x, double z) {
  const double sx = PixelsPerUnitX, sz = PixelsPerUnitZ;
  const Complex p{x, z};
  switch (mode) {
    case 1001:
      if (!click) {
        if (!DrawnPoints.empty()) RubberBand = {DrawnPoints.back(), p};
        return false;
      }
      if (!InBox(x, z)) return false;
      DrawnPoints.push_back(p);
      MarkerPoints.push_back(p);
      Editing = true;
      if (!final) return false;
      // A right click as the very first point keeps that point, and the line goes on.
      if (DrawnPoints.size() < 2) return false;
      {
        line l;
        l.Points = DrawnPoints;
        Lines.push_back(l);
        NewLineSeries(static_cast<int>(Lines.size()) - 1);
      }
      return true;
    case 1002:
    case 1003:
    case 1008: {
      if (!click) {
        if (Editing && EditLine >= 0) {
          line& l = Lines[EditLine];
          if (mode == 1003) {
            l.Points[EditVertex] = p;
          } else if (mode == 1008) {
            // The step is taken before the loop because the loop also changes the grabbed vertex.
            // With that vertex at 20 and the pointer at 26, every point moves by 6.
            const double dz = z - l.Points[EditVertex].Im;
            for (Complex& q : l.Points) q.Im += dz;  // X stays: the line moves vertically only
          }
          UpdateLineSeries(EditLine);
          return false;
        }
        const LineVertexHit h = NearestLineVertex(p, Lines, sx, sz);
        EditLine = h.Line >= 0 && h.PixelDistance <= 7 ? h.Line : -1;
        EditVertex = EditLine >= 0 ? h.Vertex : -1;
        MarkerPoints.clear();
        if (EditLine >= 0) MarkerPoints = {Lines[EditLine].Points[EditVertex]};
        return false;
      }
      if (EditLine < 0) return false;
      if (mode == 1002) {
        line& l = Lines[EditLine];
        // A line keeps at least two points, so deleting from a two-point line is ignored.
        if (l.Points.size() <= 2) return false;
        l.Points.erase(l.Points.begin() + EditVertex);
        // Values may hold fewer entries than Points, so the matching entry is erased only if it
        // exists.
        if (EditVertex < static_cast<int>(l.Values.size())) l.Values.erase(l.Values.begin() + EditVertex);
        UpdateLineSeries(EditLine);
        return true;
      }
      // For modes 1003 and 1008 a left click picks the vertex up and a right click drops it; the
      // moves in between have already changed the line.
      if (!Editing) {
        if (!final) Editing = true;
        return false;
      }
      if (!final) return false;
      return true;
    }
    case 1004:
    case 1005:
    case 1006:
    case 1007: {
      const LineSegmentHit h = NearestLineSegment(p, Lines, sx, sz);
      const int picked = h.Line >= 0 && h.PixelDistance < 4 ? h.Line : -1;
      if (!click) {
        HoverPoints.clear();
        if (picked >= 0)
          HoverPoints = {Lines[picked].Points[h.Segment], Lines[picked].Points[h.Segment + 1]};
        return false;
      }
      if (mode == 1006 || mode == 1007) {
        if (!final) {
          if (picked < 0) return false;
          FirstLine = picked;
          Editing = true;
          MarkerPoints = HoverPoints;
          return false;
        }
        // A miss or a second click on the first line is not a failure: FirstLine stays chosen and
        // another right click can follow.
        if (picked < 0 || FirstLine < 0 || picked == FirstLine) return false;
        const bool ok =
            mode == 1006 ? PolygonFromTwoLines(FirstLine, picked) : PolygonFromTwoLinesOverlap(FirstLine, picked);
        if (!ok) Refuse();
        return ok;
      }
      if (!final || picked < 0) return false;
      line& l = Lines[picked];
      if (mode == 1004) {
        Complex q = p;
        SnapToEdgeLine(q, sx, sz, l.Points[h.Segment], l.Points[h.Segment + 1]);
        // Segment s joins points s and s + 1, so the new point goes in at s + 1: on segment 2 it
        // becomes point 3 and the old point 3 becomes point 4.
        l.Points.insert(l.Points.begin() + h.Segment + 1, q);
        UpdateLineSeries(picked);
      } else {
        // Erasing a line shifts the index of each later one, so the series are freed before it and
        // rebuilt from the shortened list after it.
        FreeLineSeries();
        Lines.erase(Lines.begin() + picked);
        RebuildLineSeries();
      }
      return true;
    }
  }
  return false;
}
