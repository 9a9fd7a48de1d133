#include "app/engine_binding.h"

#include <Qt>

#include "charts/chart_inputs.h"
#include "core/prompt.h"
#include "import/response_check.h"
#include "charts/view_state.h"
#include "inversion/chart_keys.h"
#include "inversion/inversion_drivers.h"
#include "inversion/layer_edit.h"
#include "inversion/layer_values.h"
#include "inversion/quasi2d_inversion.h"

namespace {
bool ValidStation(const po& P, int Station) {
  return Station >= 0 && Station < static_cast<int>(P.Profile.Stations.size());
}
// Names the stations no model can fit before the inversion runs on them.
void TellZeroResponses(const po& P, int From, int To) {
  const std::string notice = ZeroResponseNotice(P.Profile, static_cast<size_t>(From), static_cast<size_t>(To));
  if (!notice.empty()) CurrentPrompt().ShowMessage(notice);
}
}  // namespace

int ChartKeyCode(int QtKey) {
  switch (QtKey) {
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Plus:
      return 107;
    case Qt::Key_C:
    case Qt::Key_D:
    case Qt::Key_K:
    case Qt::Key_M:
    case Qt::Key_P:
    case Qt::Key_S:
      return QtKey;  // the letters share their codes
    default:
      return 0;
  }
}

void BindInversionEngine() {
  ViewEngine& e = Engine();
  e.SetLayerValue = [](po& P, int Station, int Kind, int Group, int Layer, double Value) {
    return ValidStation(P, Station) && SetLayerValue(P.Profile.Stations[Station], Kind, Group, Layer, Value);
  };
  // The split and the inversions read the windows as they are now (depth
  // axis, shown points): take that picture just before each command.
  e.ModelEditCommand = [](po& P, int Command, bool Range) {
    CaptureWindowInputs(P);
    ModelEditCommand(Command, Range, P);
  };
  e.InvertOneStation = [](po& P, int Station) {
    if (!ValidStation(P, Station)) return;
    CaptureWindowInputs(P);
    StationData& s = P.Profile.Stations[Station];
    TellZeroResponses(P, Station, Station);
    InvertOneStation(s, s, P);
  };
  e.InvertStationRange = [](po& P, int From, int To, bool Forward) {
    if (!ValidStation(P, From) || !ValidStation(P, To)) return;
    CaptureWindowInputs(P);
    TellZeroResponses(P, From, To);
    InvertStationRange(From, To, Forward, P);
  };
  e.InvertPseudo2D = [](po& P) { InvertPseudo2D(P); };
  // The table passes the upper limit before the lower one.
  e.ApplyTableEdit = [](po& P, int Station, int Operation, int Col, int Row, bool AllFollowing,
                        bool PercentMode, double Upper, double Lower) {
    ApplyTableEdit(Station, Operation, Col, Row, Lower, Upper, AllFollowing, PercentMode, P);
  };
  e.HandleChartKey = [](po& P, int Key) {
    const int code = ChartKeyCode(Key);
    if (code == 0) return false;
    CaptureWindowInputs(P);
    HandleChartKey(code, P);
    return true;
  };
}
