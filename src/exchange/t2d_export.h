#pragma once

#include <string>

#include "core/export_progress.h"
#include "core/station_data.h"

// The current line's data as an input file ".t2d" of the sibling 2D
// interpretation program: the acquisition set-up recognised from the first
// station (vertical dipoles in the frequency domain; central, coincident or
// in-loop configurations in the time domain), then the times or frequencies
// and per station its abscissa and values.

// Set-up types of the window's list.
enum T2dSetupType : int {
  T2dVmdAlongX = 0,
  T2dVmdAlongY = 1,
  T2dCentralLoop = 2,
  T2dCoincidentLoops = 3,
  T2dInLoopAB = 4,
  T2dInLoopBC = 5,
};

// The window's state: the set-up list and the three boxes as typed.
struct T2dForm {
  int SetupType = T2dCoincidentLoops;
  std::string Edit1 = "0";    // height, or side AB
  std::string Edit2 = "100";  // spacing, effective radius, or side BC
  std::string Edit3 = "0";    // pulse time in s
  // Labels and visibility that follow the set-up.
  std::string Label2 = "Height,m", Label3 = "Spacing,m";
  bool HeightShown = true, PulseShown = false;
};

extern const char* const T2dSetupNames[6];

// Keeps the set-up in the domain of the data (a VMD entry becomes
// "Coincident loops" in the time domain, a loop entry "VMD Z-Z along X" in
// the frequency domain) and sets labels and visibility.
void T2dSetupChanged(T2dForm& Form, bool TimeDomainData);

// Recognises the set-up from the first station of the line and fills the
// boxes; false when the line cannot be exported.
bool DetectT2dSetup(const arStationData& Stations, bool TimeDomainData, T2dForm& Form);

// True when the first station's receiver centre lies within 0.1 m of its loop centre.
bool ReceiverAtLoopCentre(const arStationData& Stations);
// Median of the perpendicular offsets of the in-loop stations.
double T2dMedianOffset(const arStationData& Stations, int SetupType);
// Abscissa of an in-loop station (MissingValue when it is left out) and its receiver's size.
void InLoopOffset(const arStationData& Stations, size_t Station, int SetupType, double& Abscissa, double& RxSize);

// The file's text.
// With a progress, a stop leaves the text incomplete (Progress->Stopped()).
std::string T2dText(const ProfileData& Profile, bool TimeDomainData, const T2dForm& Form,
                    ExportProgress* Progress = nullptr);
// Writes it under the name with the extension ".t2d"; Written is that name.
// A stopped export writes nothing and says so (ExportStoppedText).
bool WriteT2d(const std::string& FileName, const ProfileData& Profile, bool TimeDomainData, const T2dForm& Form,
              std::string& Written, std::string& Message, ExportProgress* Progress = nullptr);
