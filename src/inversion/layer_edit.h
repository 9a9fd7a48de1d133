#pragma once

#include "core/project_state.h"
#include "core/services.h"
#include "core/station_data.h"

// The model editing commands on the current station's layers: split, delete,
// merge, copy into the model template and paste the template onto stations.

enum ModelEditCommandCode : int {
  EditPasteBackward = -1,
  EditCopy = 0,
  EditPasteForward = 1,
  EditSplit = 2,
  EditDelete = 3,
  EditMerge = 4
};

// Command 0 copy, 1 paste forward, -1 paste backward, 2 split, 3 delete,
// 4 merge on po.CurrentStation / po.CurrentLayer; Range widens a paste to the
// end (1) or the start (-1) of the line. Nothing without a current station or
// without a model chart; every other case ends with an undo step.
void ModelEditCommand(int Command, bool Range, po& P = Project);

// Each returns True when the model changed.
bool SplitLayer(StationData& Station, int Layer, double AxisMin, double AxisMax);
bool DeleteLayer(StationData& Station, int Layer);
bool MergeLayer(StationData& Station, int Layer);

void CopyModelToTemplate(const StationData& Station, StationData& Template);
void PasteModel(StationData& Station, const StationData& Template);

// Element i of the result is the template's, except when "Unfixed only" is
// checked, the template's element is fixed and the station has an element i.
template <class A>
void MergeTemplateValues(const A& StationValues, const A& TemplateValues, const arofboolM& TemplateFixed,
                         A& Result) {
  A r = TemplateValues;
  if (MenuChecks.UnfixedOnly)
    for (size_t i = 0; i < r.size(); ++i)
      if (i < TemplateFixed.size() && TemplateFixed[i] && i < StationValues.size()) r[i] = StationValues[i];
  Result = std::move(r);
}
