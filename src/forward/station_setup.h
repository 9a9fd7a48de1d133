#pragma once

#include <string>

#include "core/project_state.h"
#include "core/setup_point_tools.h"

// The rules of the station parameters dialog without its window: which fields
// a working copy carries, how each page's fields are taken into it, how a
// copy is applied to the current station or spread to every station set up
// like it, and how closing the dialog rebuilds the line's elevations.
//
// The dialog edits a working copy (a StationData of which only the set-up
// fields are used) and hands the page's cell texts to the Store functions.

// The set-up fields: position, title, elevation, top depth, data mode,
// transmitter, receivers with their geometry, gates and sweeps.
void CopySetup(const StationData& Source, StationData& Dest);

// What the pages show for receiver Receiver: the transmitter it uses (its own
// when it has one, else the station's) without the closing repeat of a loop,
// and its receiver points, one table row each.
int ShownTransmitterType(const StationData& Work, int Receiver);
arofcomplexM ShownTransmitterPoints(const StationData& Work, int Receiver);
arofcomplexM ShownReceiverPoints(const StationData& Work, int Receiver);

// "Transmitter" page: the points of the table for type TxType into receiver
// Receiver's own transmitter when it has one, else the station's. False (and
// nothing stored) when the points do not make a transmitter of that type.
bool StoreTransmitter(StationData& Work, int Receiver, int TxType, const PointTableText& Table,
                      const std::string& ElevationText);

struct ReceiverFields {
  int RxType = RxHz;
  std::string ElevationText;
  std::string FactorText;
  bool DfDt = false;
};
// "Receiver" page for receiver Receiver; false (nothing stored) when the
// points do not make a receiver of the type.
bool StoreReceiver(StationData& Work, int Receiver, const PointTableText& Table, const ReceiverFields& Fields);

// "Same center": the centre cell typed into row 1 of the receiver table of an
// Exy, Hz or Hxy receiver also becomes the first point's X (Column 1) or Y
// (Column 2) of every other receiver of those types.
void CopyCentreToOtherReceivers(StationData& Work, int Receiver, int Column, const std::string& Text);
// "Same center" starts checked when the station has more than one such receiver.
bool SameCentreAtStart(const StationData& Station);

struct TimeModeFields {
  int PulseType = PulseStep;
  std::string Pulse, Pause, RampFront, RampBack;  // microseconds
  int Pulses = 1;
  bool Unipolar = false;
};
// "Time mode" page for sweep Sweep of every receiver that has it. Leaving a
// "User defined" sweep for another type asks whether to discard the shape;
// the answer no keeps "User defined". Texts that are not numbers, or out of
// range (pulse and pause above 1e9 us, ramps above 1e6 us), keep the old values.
void StoreTimeMode(StationData& Work, int Receiver, int Sweep, const TimeModeFields& Fields);

struct SurveyFields {
  std::string X, Y, Z, Title;
};
// "Survey" page: X, Y and Z are taken when their text differs from what the
// page showed and reads as a number; a new Z moves the top depth with it.
void StoreSurvey(StationData& Work, const SurveyFields& Fields);
// What the "Survey" page shows for a number.
std::string SurveyNumberText(double Value);

// "Apply": the working copy becomes the current station's set-up, which
// then needs a new response (its observed apparent resistivities are rebuilt
// at once). Nothing without a current station.
void ApplySetupToStation(po& P, const StationData& Work);

enum class SetupPage { Survey = 0, Transmitter = 1, Receiver = 2, TimeMode = 3 };
struct ApplyToAllInputs {
  SetupPage Page = SetupPage::Survey;
  int Receiver = 0;  // the receiver selected in the dialog
  bool TxElevationEdited = false;
  bool RxElevationEdited = false;
};
// "Apply to all": the working copy (all pages already stored into it) is
// applied to the current station, then the page's edits go to every station
// of the project that was set up like Loaded (the station as the dialog
// loaded it). Nothing on the "Survey" page. Returns the number of stations
// that took part (the current one included).
int ApplySetupToAll(po& P, const StationData& Work, const StationData& Loaded, const ApplyToAllInputs& In);

// Closing the dialog with "Close": elevation range, reference elevation and
// top depths of the current line from the stations' Z.
void RebuildLineElevations(po& P);

// Whether the set-up points are relative to the stations: decided once from
// the first receiver point of every station.
bool LocalCoordinatesInUse(const arStationData& Stations);
