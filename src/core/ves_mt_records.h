#pragma once

#include <algorithm>
#include <vector>

#include "core/missing_value.h"

// DC-sounding (VES) and magnetotelluric (MT) points attached to a station for
// joint work. Plain records; the project file stores them field by field.

struct VesRecord {
  double PosA = 0.0;  // electrode positions along the sounding axis (m); MissingValue = none
  double PosB = 0.0;
  double PosM = 0.0;
  double PosN = 0.0;
  double DistAM = 0.0;  // electrode distances; 1e30 when an electrode is missing
  double DistAN = 0.0;
  double DistBM = 0.0;
  double DistBN = 0.0;
  double HalfAB = 0.0;  // AB/2 as read; abscissa of the sounding curve
  int IndexAM = -1;     // work data: entries in the forward model's distance list
  int IndexAN = -1;
  int IndexBM = -1;
  int IndexBN = -1;
  double GeomFactor = 0.0;
  double RhoObserved = MissingValue;
  double RhoCalc = MissingValue;
  double Weight = 1.0;
  double MN = 0.0;
};
using vesdata = std::vector<VesRecord>;

struct MtRecord {
  double Period = 0.0;  // s
  double RhoObserved = MissingValue;
  double RhoCalc = MissingValue;
  double Weight = 1.0;
  double PhaseObserved = MissingValue;  // degrees
  double PhaseCalc = MissingValue;
};
using mtdata = std::vector<MtRecord>;

// Layers of a resistivity/thickness pair that take part in a VES or MT
// response: one more than the thicknesses, at most the resistivities.
template <class Values>
size_t VesMtLayerCount(const Values& rho, const Values& h) {
  return std::min(rho.size(), h.size() + 1);
}
