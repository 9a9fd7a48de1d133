#pragma once

#include "core/arrays.h"
#include "core/ves_mt_records.h"

// Magnetotelluric (MT) sounding over a layered earth: plane-wave impedance
// recursion, apparent resistivity and phase per period, and their analytic
// derivatives. Only resistivities and thicknesses take part; the magnetic
// permeability is that of free space.

// Sorts by period ascending; equal periods keep their order.
void SortMtRecords(mtdata& Records);

// RhoCalc and PhaseCalc (degrees) of every record. Work is not used.
void MtForwardResponse(const arofdoubleM& Resistivities, const arofdoubleM& Thicknesses, mtdata& Records,
                       arofdoubleM& Work);

// Derivatives [2][n layers][2 N records]: [0][k][i] = d rhoa_i / d rho_k,
// [0][k][N+i] = d phase_i / d rho_k, [1][k][i] = d rhoa_i / d h_k,
// [1][k][N+i] = d phase_i / d h_k (per metre; row n-1 of [1] is 0).
void MtSensitivities(const arofdoubleM& Resistivities, const arofdoubleM& Thicknesses, mtdata& Records,
                     arararofdoubleM& Derivatives);
