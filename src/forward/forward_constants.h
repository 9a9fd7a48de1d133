#pragma once

#include <numbers>

// Physical constants and fixed limits of the layered-earth modeller.
inline constexpr double Mu0 = 4.0 * std::numbers::pi * 1e-7;
inline constexpr double Eps0 = 1e-9 / (36.0 * std::numbers::pi);
inline constexpr double AirResistivity = 1e12;
// Height attenuation exp(-lambda * height) is taken as 0 beyond this exponent.
inline constexpr double HeightAttenuationCutoff = 200.0;
