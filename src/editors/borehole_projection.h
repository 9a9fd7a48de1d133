#pragma once

#include <functional>
#include <string>

#include "core/borehole_records.h"
#include "core/station_data.h"

// Placing boreholes on the survey lines, the two layer forms of layered
// boreholes, and MOD1D model files read as boreholes. Points on the plan are
// (x, y) pairs held as Complex (Re = x, Im = y).

double PointLineDistance(Complex p, Complex a, Complex b);
void PerpendicularFoot(Complex p, Complex a, Complex b, Complex& foot);
// Distance from p to segment i of the polyline (the first and the last segment
// extended by 100000 map units); 1e99 when the foot falls off the segment.
// side is -1 when the foot lies in the backward extension of the first segment.
double SegmentDistance(const arofcomplexM& polyline, int i, Complex p, Complex& foot, int& side);
void ProjectPointOnPolyline(const arofcomplexM& polyline, double x, double y, double& distance, double& chainage);
void PointAtChainage(const arofcomplexM& polyline, double chainage, Complex& point);
// Appends the point unless one with the same x (within 1e-5) is listed.
void AddUniquePosition(arofcomplexM& points, Complex point);

// Places every borehole on a survey line of the profile: by its map
// coordinates, by its station, or gives it coordinates from its position.
void ProjectBoreholeOnLines(arcar& boreholes, const ProfileData& profile);

// Boreholes without map coordinates (made or moved in the borehole editor)
// get the point of their position along their line's trace (the current
// line's when they are on every line), measured in the stations' frame as
// ProjectBoreholeOnLines measures it. Others are left alone.
void PlaceBoreholesOnMap(arcar& boreholes, const ProfileData& profile);

// Chooses among the parameters a MOD1D file holds ("Vs", "Vp", "rho", "eta",
// "grav", "mag"): the index of the chosen one, -1 to cancel.
using ParameterChooser = std::function<int(const arofstrM& offered)>;
// Reads a MOD1D file as layered boreholes of one parameter into the list
// (replacing it when the file holds a parameter). False with *error when the
// file cannot be read.
bool LoadBoreholesFromMod1D(const std::string& fileName, arcar& boreholes, const ProfileData& profile,
                            const ParameterChooser& choose, std::string* error = nullptr);
