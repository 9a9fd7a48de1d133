#pragma once

#include "core/station_data.h"
#include "editors/polygon_model_core.h"

// Each survey line keeps its own geological drawing. Before the current line
// changes or the project is saved, the editor's model goes into the line's
// record; after a line change the new line's record comes back into the editor.

// The line's Polygons, Nodes, EditorView (left, right, top, bottom), Polylines
// (without chart series) and Relief become copies of the editor's model. An
// editor with nothing drawn (its starting box alone) leaves the line without
// polygons, nodes and polylines, its view and relief as they were.
void SaveLineDrawing(const PolygonModelCore& editor, linedata& line);
// The reverse. When the line holds polygons or polylines, the editor's box and
// relief are rebuilt from the view and the stored relief first.
void LoadLineDrawing(PolygonModelCore& editor, const linedata& line);

// By line index; nothing for -1 or an index past the last line.
void SaveLineDrawing(int lineIndex, alinedata& lines, const PolygonModelCore& editor);
void LoadLineDrawing(int lineIndex, const alinedata& lines, PolygonModelCore& editor);
