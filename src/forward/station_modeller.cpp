#include "forward/forward_engine.h"
#include "forward/station_response.h"

namespace {

// The program's modeller behind StationForwardResponse: the forward engine on
// the station's set-up and model, at the project's channel grid.
void EngineStationModeller(StationData& Station, const ararofdoubleM& Mask, const ProfileData& Profile,
                           ararofcomplexM& Responses) {
  ararofdoubleM aux;
  const ParamValues& p = Station.Params;
  DefaultForwardEngine().ForwardResponse(Station.Setup, Mask, Profile.Times, Profile.Currents, p[0], p[1],
                                         p[2], p[3], p[4], Station.Thickness, aux, Responses);
}

}  // namespace

StationModeller DefaultStationModeller = &EngineStationModeller;
