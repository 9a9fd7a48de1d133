#pragma once

#include <array>

#include "core/project_state.h"

// Small shared operations on station data: reading errors and weights, the
// captions of the two data kinds by domain, the mask of channels to compute,
// the display value of loop frequency-domain data, the fixed gate-time scale,
// one model value of the current station and the channel-to-sweep link.

// The fixed gate scale (74 times in s) that instrument readers match against.
extern const std::array<double, 74> StandardTimes;
// Scale turning a frequency-domain weight into a module error in decades.
extern double ModuleErrorLevel;

// Weight of a point from its reading error (absolute, or percent of Value).
double ErrorToWeight(bool Absolute, double Error, double Value);
// Ends of a point's error bar drawn from its weight. A time-domain value of 0
// with a weight other than 1 gets a bar of zero length.
void ErrorBarBounds(int Component, double& Upper, double& Lower, double Value, double Weight);
// Exchange sort, ascending, in place.
void SortDoublesAscending(arofdoubleM& Values);
// First index of StandardTimes within 1 % of T; -1 when none.
int StandardTimeIndex(double T);
// Sets the data-kind captions of the current domain (TimeDomain).
void SetQuantityCaptions(const po& P = Project);
// Which channels a forward response fills: 1, or the observed value, or MissingValue.
void BuildComputeMask(int Mode, const ararofdoubleM& First, const ararofdoubleM& Second, ararofdoubleM& Mask);
// atan2(Y, X); 0 when both are 0.
double PhaseAngle(double Y, double X);
// The value a curve shows (the low-induction-number apparent resistivity for
// frequency-domain loop data in modes 98 and 99).
double StationDisplayValue(int Station, int Component, int Receiver, int TimeIndex, double Value,
                           const po& P = Project);
double AllStationsDisplayValue(int Station, int Component, int Receiver, int TimeIndex, double Value,
                               const po& P = Project);
// One model value of the current station: kinds 0..4, or 5 for the thickness.
double GetLayerParameter(int Kind, int Layer, const po& P = Project);
void SetLayerParameter(int Kind, int Layer, double Value, po& P = Project);
// The 1-based sweep of a receiver a channel (Key, Time) belongs to; GateIndex
// receives the matching gate of the receiver, or -1 when none was matched.
int FindChannelSweep(const multireceiver& Setup, int Receiver, int& GateIndex, double Key, double Time);
// Per receiver, the 0-based sweep of every present channel (time domain;
// empty for a receiver with exactly one sweep).
void BuildChannelSweeps(StationData& Station, const po& P = Project);
// The key of channel j: Currents[j], or -1 when the project has no keys.
double ChannelKey(const ProfileData& Profile, size_t j);
