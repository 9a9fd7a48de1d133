#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/polygon_records.h"
#include "core/services.h"
#include "editors/polygon_edit.h"
#include "editors/program_units.h"

// The window-free half of the polygon editor chart: the model of one survey
// line (bodies, nodes, free polylines), its box and relief, the working copy
// for abandoned edits and the undo ring of snapshots, plus the model-level
// operations that the chart's edit modes and files call. The chart derives from
// it and redraws in the virtual hooks. Installed as the project's polygon
// editor, it is the one holder of the current line's drawing.
class PolygonModelCore : public PolygonEditorServices {
 public:
  PolygonModelCore();
  ~PolygonModelCore() override = default;

  void SaveDrawing(linedata& line) const override;
  void LoadDrawing(const linedata& line) override;

  AllSpolygon Model;
  Tnodes Nodes;
  lines Lines;
  AllSpolygon WorkModel;
  Tnodes WorkNodes;

  int UndoCapacity = 25;
  std::vector<AllSpolygon> UndoModels;
  std::vector<Tnodes> UndoNodes;
  std::vector<lines> UndoLines;
  std::vector<ModelBox> UndoViews;
  arofintM UndoSerials;
  int UndoPosition = -1;

  double BoxLeft = 0.0, BoxRight = 1000.0, BoxTop = 0.0, BoxBottom = 100.0;
  bool HasRelief = false;
  // The relief as given: (x, elevation) points.
  arofcomplexM ReliefInput;
  // The same points as (x, depth): depth = highest elevation - elevation.
  arofcomplexM Relief;
  bool ModelReady = false;
  bool Editing = false;
  // Two numbers kept with the model text; nothing else uses them.
  double ScalePair[2] = {0.0, 0.0};

  ModelBox Box() const { return {BoxLeft, BoxRight, BoxTop, BoxBottom}; }

  // A new box model with the relief ((x, elevation) points); empties the
  // working copy, the undo ring and the free polylines.
  void InitModel(const arofcomplexM& relief, bool hasRelief, double left, double right, double top,
                 double bottom);
  // Takes the sides that do not cut ordinary nodes; without force the outline
  // is refitted to the relief first. Box nodes move onto the box.
  void ApplyModelBox(bool force, double left, double right, double top, double bottom);
  // The editor's "Set model size": false when nothing changes.
  bool SetModelBox(bool force, double left, double right, double top, double bottom);

  void SaveWorkingCopy();
  void RestoreWorkingCopy();

  void UndoPush();
  void Undo();
  void Redo();
  // Empties the ring (slots, serials, views).
  void ClearUndo();

  // Replaces the model by a loaded one (nodes N, bodies P) fitted into the
  // current box and relief.
  void InsertLoadedModel(Tnodes& loadedNodes, AllSpolygon& loadedModel);

  bool DivideByPolyline(int body, int sub, int a, int b, const arofcomplexM& points);
  bool PolygonFromTwoLines(int i, int j);
  bool PolygonFromTwoLinesOverlap(int i, int j);

  // The polygon model text; see polygon_text.cpp.
  static std::string AttributesToText(const aaa& attributes);
  static void TextToAttributes(aaa& attributes, const std::string& text);
  // Writes the model section, keeping the target's first leadingLines lines
  // (-1: all). False with a message when the file cannot be written.
  bool WriteModelSection(const std::string& fileName, int leadingLines, std::string* error = nullptr);
  // Loads the first model section of the file. False when the file holds none
  // or the section is damaged (*error then says why); the model is unchanged.
  bool ReadModelSection(const std::string& fileName, std::string* error = nullptr);

  // Hooks of the chart that shows the model; here they do nothing.
  // Redraws every sub-polygon as a shape (and the relief).
  virtual void RebuildShapes() {}
  // Recreates the chart series of the free polylines.
  virtual void RebuildLineSeries() {}
  // Releases the chart series of every free polyline.
  virtual void FreeLineSeries() {}
  // Gives the polyline just appended its own series: the default look, or
  // DefaultLineStyle when that is set; its Style then describes the series.
  virtual void NewLineSeries(int /*line*/) {}
  // The points of one polyline changed; its series follows with its look kept.
  virtual void UpdateLineSeries(int /*line*/) {}

 protected:
  // Refreshes each polyline's Style from its series before writing.
  virtual void RefreshLineStyles() {}
  virtual void AddShape(int /*body*/, int /*sub*/) {}

 private:
  void RestoreSlot(size_t slot);
};
