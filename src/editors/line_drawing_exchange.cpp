#include "editors/line_drawing_exchange.h"

#include "editors/polygon_geometry.h"

void SaveLineDrawing(const PolygonModelCore& editor, linedata& line) {
  // The box an editor starts with (the section's extent under its relief) is
  // nothing drawn: a line with no body and no polyline keeps no drawing, so
  // that opening the editor and leaving it changes nothing a save writes.
  const bool drawn = editor.Model.size() > 1 || (!editor.Model.empty() && editor.Model[0].size() > 1) ||
                     !editor.Lines.empty();
  if (!drawn) {
    line.Polygons.clear();
    line.Nodes.clear();
    line.Polylines.clear();
    return;
  }
  line.Polygons = CopyModel(editor.Model);
  line.Nodes = CopyNodes(editor.Nodes);
  line.EditorView = {editor.BoxLeft, editor.BoxRight, editor.BoxTop, editor.BoxBottom};
  line.Polylines = CopyLines(editor.Lines);
  line.Relief = editor.Relief;
}

void LoadLineDrawing(PolygonModelCore& editor, const linedata& line) {
  const auto take = [&]() {
    editor.Model = CopyModel(line.Polygons);
    editor.Nodes = CopyNodes(line.Nodes);
    editor.FreeLineSeries();
    editor.Lines = CopyLines(line.Polylines);
  };
  take();
  editor.BoxLeft = line.EditorView[0];
  editor.BoxRight = line.EditorView[1];
  editor.BoxTop = line.EditorView[2];
  editor.BoxBottom = line.EditorView[3];
  editor.Relief = line.Relief;
  if (editor.Model.empty() && editor.Lines.empty()) return;
  // The stored relief is in depth form; handed over as elevations (depths
  // negated) it comes back as the same depths.
  arofcomplexM elevations = line.Relief;
  for (Complex& p : elevations) p.Im = -p.Im;
  editor.InitModel(elevations, line.Relief.size() >= 2, line.EditorView[0], line.EditorView[1],
                   line.EditorView[2], line.EditorView[3]);
  take();
  editor.RebuildShapes();
  editor.RebuildLineSeries();
}

void SaveLineDrawing(int lineIndex, alinedata& lines, const PolygonModelCore& editor) {
  if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size())) return;
  SaveLineDrawing(editor, lines[lineIndex]);
}

void LoadLineDrawing(int lineIndex, const alinedata& lines, PolygonModelCore& editor) {
  if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size())) return;
  LoadLineDrawing(editor, lines[lineIndex]);
}

void PolygonModelCore::SaveDrawing(linedata& line) const { SaveLineDrawing(*this, line); }
void PolygonModelCore::LoadDrawing(const linedata& line) { LoadLineDrawing(*this, line); }
