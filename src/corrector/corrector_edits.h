#pragma once

#include <string>

#include "corrector/corrector_data.h"

// The corrector window's edits of the current station, without the window:
// marks, stack selection, sign flips, the resistivity shift, the two result
// buffers, the point type and the texts of the status bar and the map.

namespace corrector {

// Colour of stack `stack` of `stacks` derived from a series colour (0xRRGGBB parts).
void StackShade(int& r, int& g, int& b, int stack, int stacks);

// Marks of the signal and resistivity slots of the current component of one entry.
void MarkEntry(CorrectorState& s, int entry, bool on);
// Stack menu: chart 0 signal, 1 resistivity.
void SelectStack(CorrectorState& s, int entry, int chart, bool on);
void SelectStackAll(CorrectorState& s, int entry, bool on);
void DeselectCurrentComponent(CorrectorState& s);
void DeselectAllComponents(CorrectorState& s);
void FlipStackSign(CorrectorState& s, int stack, int chart);
void FlipStationSign(CorrectorState& s);
void RemoveSpline(CorrectorState& s);

// Moves the resistivity of the current component by the factor newRho / the
// grabbed entry's value (its measured one, or its fitted one when
// grabbedFitted): only the grabbed entry's stack when oneStack, and with
// alsoFitted the fitted curve too. The signals follow from the resistivities.
void ShiftResistivity(CorrectorState& s, int entry, bool grabbedFitted, double newRho, bool oneStack,
                      bool alsoFitted);

// Buffer 1 (measured slots 14..27 hold fitted values and errors) or 2 (fitted slots 14..27).
bool BufferInUse(const CorrectorState& s, int buffer);
void StoreBuffer(CorrectorState& s, int buffer);
void RestoreBuffer(CorrectorState& s, int buffer, bool currentStationOnly, bool currentComponentOnly);

// "Reference point" (1) makes the current station the reference station.
void SetPointType(CorrectorState& s, int type);

// Status panel text: name, number from 1, count, X, Y, position.
std::string StationStatusText(const CorrectorState& s);
// The processing statistic of one station ("X,Y,50%"), empty without data.
std::string ProcessingStatistic(const CorrectorState& s, int station);
// The marks tip of one entry.
std::string EntryTip(const CorrectorState& s, int entry);

}  // namespace corrector
