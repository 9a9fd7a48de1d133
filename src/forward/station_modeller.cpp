#include "forward/forward_engine.h"
#include "forward/station_response.h"

namespace {

void EngineModeller(StationData& s, const ararofdoubleM& Mask, const ProfileData& Profile,
                    ararofcomplexM& R) {
  ararofdoubleM aux;
  ForwardResponse(s.Setup, Mask, Profile.Times, Profile.Currents, s.Params[0], s.Params[1], s.Params[2],
                  s.Params[3], s.Params[4], s.Thickness, aux, R);
}

// Mode 99 of the response with derivatives normalises by the dipole field of
// this module; the engine reads it through its hook.
const bool dipoleHookInstalled = (DipolePrimaryFieldHook = &DipolePrimaryField, true);

}  // namespace

StationModeller DefaultStationModeller = &EngineModeller;
