#pragma once

#include "core/project_state.h"

// The one operation that turns a station's layered model into its calculated
// curves: asks the modeller for every receiver's complex response, combines
// and normalises the receivers by the data mode, converts the result into the
// two data components (time domain: signal; frequency domain: modulus and
// phase in degrees), and refreshes what depends on the curves (calculated
// apparent resistivity, misfit, the up-to-date flag, VES and MT values).
//
// Reads the project-wide switches of core/globals.h, the grid of P.Profile and
// the "Correct coil directions" check mark (MenuChecks.CorrectCoilDirections).

void StationForwardResponse(StationData& Station, bool WithVesMt, bool WithMisfit, bool RawOnly,
                            const po& P = Project);

// Vertical field of a unit vertical magnetic dipole at receiver `Receiver`
// (free space), from the first node vector of the station preparation; 0 when
// the set-up was never prepared.
double DipolePrimaryField(const multireceiver& Setup, int Receiver);

// The derivatives of SetupOwner's curves (its set-up, its observed channels)
// for the layered model of Model, as the inversions read them: the channels
// to compute follow the data mode, and the run counts as a sensitivity run
// (only the kinds being inverted). Sens as ForwardResponseWithSensitivities.
void StationSensitivities(StationData& SetupOwner, const StationData& Model, const po& P,
                          arararofdoubleM& Sens);

// VES / MT values of the station's model (nothing when it has no records).
void StationVesResponse(StationData& Station);
void StationMtResponse(StationData& Station);

// The modeller behind StationForwardResponse: every receiver's complex
// response at the channels of P.Profile.Times where Mask is not MissingValue
// (MissingValue in both parts elsewhere); time domain: the real part is the
// transient signal. Tests install their own; nullptr restores the forward engine.
using StationModeller = void (*)(StationData& Station, const ararofdoubleM& Mask, const ProfileData& Profile,
                                 ararofcomplexM& Responses);
void InstallStationModeller(StationModeller Modeller);
