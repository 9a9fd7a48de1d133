#pragma once

#include "core/arrays.h"
#include "core/station_data.h"

struct po;

// Turns what a reader left in the working set of P into a consistent
// project: one common channel grid sorted by time (and by sweep key when keys
// repeat) that every station's matrices follow, Hz receivers ahead of the
// others, survey lines and the time window, stations ordered along the line
// when there are no lines, fresh apparent resistivities and pseudo-depths,
// elevations relative to the highest station, the copies of the data as read,
// the availability flags and the trimming of station labels.
void InstallImportedData(po& P);

// Makes InstallImportedData the installation that core's import services
// (CurrentImport) run; the application calls it at start-up.
void UseImportInstallation();

// The first index whose element a satisfies |a - Value| / (max(|a|, |Tol|) +
// 1e-25) < Tol; Value is appended when none does.
int FindOrAddValue(arofdoubleM& Values, double Value, double Tol);

// The channel order of the installation: Order[m] is the old index of the
// channel that comes m-th. By time; with keys given for every channel of
// which some repeat (within 1 %), by key first, then time. Equal entries keep
// their order.
arofintM SortedChannelOrder(const arofdoubleM& Times, const arofdoubleM& Keys, bool UseKeys);

// The station's rows re-indexed by the channel order: each data and weight
// row that has values becomes new[m] = old[Order[m]] (missing or 1.0 where the
// old row is too short), weight rows are made for every data row, the
// calculated curves become all-missing rows of the same shape, and in the
// time domain the gates follow the order (when there is one gate per channel)
// or are sorted by sweep, then time.
void ReorderStationChannels(StationData& Station, const arofintM& Order, bool TimeDomainData);

// Moves an Hz receiver ahead of the first non-Hz receiver met before it (one
// pass), carrying its data and weight rows along.
void OrderReceivers(StationData& Station);

// LabelFirstChar and LabelTrimChars from the titles shared prefix and suffix.
void SetLabelTrimming(const arStationData& Stations);
