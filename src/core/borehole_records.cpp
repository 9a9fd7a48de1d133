#include "core/borehole_records.h"

// Boreholes itself is defined with the other project-wide data (station_data.cpp).
std::string BoreholeFileName;
