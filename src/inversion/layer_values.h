#pragma once

#include <string>

#include "core/project_state.h"
#include "core/station_data.h"

// The rules by which one value of a station's model (a layer parameter, a
// thickness or a boundary depth) is changed, bounded, locked and unlocked,
// and the limit commands of the model-parameter grid.
//
// Value groups: 0 parameter value (Kind 0..4), 1 thickness, 2 boundary depth.
// A limits pair (0, 0) means no per-layer bound; a locked value has limits
// (v, v) and its fixed flag set, its remembered range untouched.

enum LayerValueGroup : int { GroupParam = 0, GroupThickness = 1, GroupDepth = 2 };

// Table-edit operations of ApplyTableEdit.
enum TableEditOperation : int {
  EditSetLimits = 0,
  EditLock = 1,
  EditUnlock = 2,
  EditDefaultValue = 3,
  EditDefaultLimits = 4
};

// Checks Value against the hard bounds of its group and the value's own limits
// (a depth also against the neighbouring depths). With Force a value beyond a
// bound is moved onto it and the check succeeds; a depth on or past a
// neighbouring depth fails even with Force.
bool CheckLayerValue(const StationData& Station, int Kind, int Group, int Layer, double& Value, bool Force);
// CheckLayerValue without Force for every element (as the value of its own index).
bool CheckLayerArray(const StationData& Station, int Kind, int Group, const arofdoubleM& Values);
// The single entry of value edits; True when the model changed.
bool SetLayerValue(StationData& Station, int Kind, int Group, int Layer, double Value);

// Grid cell to what it stands for. Scope 0 one cell, 1 a whole layer (column
// 0), 2 a whole column (row 0). Columns 1..A are the active kinds of the
// current station, A+1 the thickness, A+2 the depth.
void TableCellTarget(int Col, int Row, int& Kind, int& Group, int& Layer, int& Scope, const po& P = Project);
// Fills the limits dialog: the remembered range or the defaults (group 2
// leaves Min, Max and Name alone).
void GetTableCellLimits(const StationData& Station, int Col, int Row, double& Min, double& Max,
                        std::string& Name, const po& P = Project);

bool SetLayerLimits(StationData& Station, int Kind, int Group, int Layer, double Min, double Max);
bool SetLimitsFromTable(StationData& Station, int Kind, int Group, int Layer, double MinOrPercent, double Max,
                        bool Lock, bool Percent);
bool UnlockLayerValue(StationData& Station, int Kind, int Group, int Layer);
bool ResetLayerValue(StationData& Station, int Kind, int Group, int Layer);
bool SetDefaultLimits(StationData& Station, int Kind, int Group, int Layer);

// One limit command of the grid on a cell, a layer or a column, for
// FirstStation or it and all following stations; ends with an undo step.
void ApplyTableEdit(int FirstStation, int Operation, int Col, int Row, double MinOrPercent, double Max,
                    bool ToEnd, bool Percent, po& P = Project);
