#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/station_data.h"

// A station whose calculated response is exactly zero wherever it has data
// cannot be fitted: no model changes a zero, so an inversion would only push
// the layers to their limits. It happens when the set-up read from a file
// places the receivers where the transmitter gives no field (a fixed loop
// left at the origin while the stations carry map coordinates). The check
// runs before an inversion so the user hears why, by station name.

// Indices (From..To, both included) of the stations whose calculated values
// at every observed reading are 0 (at least one such reading).
std::vector<size_t> StationsWithZeroResponse(const ProfileData& Profile, size_t From, size_t To);

// The message naming those stations; empty when there are none.
std::string ZeroResponseNotice(const ProfileData& Profile, size_t From, size_t To);
