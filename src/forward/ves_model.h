#pragma once

#include "core/arrays.h"
#include "core/ves_mt_records.h"

// DC resistivity sounding (VES) over a layered earth. The potential of a point
// source is a Hankel transform of the layered resistivity transform; the
// module designs its own digital filter once per run (least squares against a
// family of Gaussian-type basis functions with known transforms) and keeps the
// filter weights of every electrode distance it has met.
//
// Only resistivities and thicknesses take part. The caches are shared by all
// stations and used from one thread (the window thread) only.

// 90 wavenumbers 1e-8 .. 1e3, evenly spaced in log.
extern aroffloatM VesAbscissas;
// Pseudo-inverse of the 90 x 90 basis matrix.
extern araroffloatM VesFilterMatrix;
// Every distinct electrode distance met so far (exact values) and its weights.
extern arofdoubleM VesDistances;
extern araroffloatM VesDistanceWeights;

// Distances, MN length and geometric factor of every record (M and N swapped
// where that makes the factor positive), then sorts by MN and AB/2.
void PrepareVesRecords(vesdata& Records);

// RhoCalc of every record; Work gets the same values, one per record.
void VesForwardResponse(const arofdoubleM& Resistivities, const arofdoubleM& Thicknesses, vesdata& Records,
                        arofdoubleM& Work);

// Derivatives[0][k][j] = d rhoa_j / d rho_k, Derivatives[1][k][j] = d rhoa_j / d h_k
// (row n-1 of [1] is 0); both [n layers][records]. Derivatives of the signed
// bracket (no absolute value).
void VesSensitivities(const arofdoubleM& Resistivities, const arofdoubleM& Thicknesses, vesdata& Records,
                      arararofdoubleM& Derivatives);

// tanh with the saturation used by the resistivity transform: exactly +-1 beyond |x| > 40.
double VesTanh(double x);
// Resistivity transform T(lambda) of the layered earth.
double VesResistivityTransform(const arofdoubleM& Resistivities, const arofdoubleM& Thicknesses,
                               double lambda);
// Potential of a unit current at distance r, with the filter (designs it when needed).
double VesPotential(const arofdoubleM& Resistivities, const arofdoubleM& Thicknesses, double r);
