#include "forward/forward_engine.h"
#include "forward/station_response.h"

namespace {

// The program's modeller behind StationForwardResponse: the forward engine on
// the station's set-up and model, at the project's channel grid.
void EngineModeller(StationData& s, const ararofdoubleM& Mask, const ProfileData& Profile,
                    ararofcomplexM& R) {
  ararofdoubleM aux;
  ForwardResponse(s.Setup, Mask, Profile.Times, Profile.Currents, s.Params[0], s.Params[1], s.Params[2],
                  s.Params[3], s.Params[4], s.Thickness, aux, R);
}

}  // namespace

StationModeller DefaultStationModeller = &EngineModeller;
