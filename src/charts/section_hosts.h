#pragma once
// The station views behind the section charts. The model section's layer
// edits go through EditLayerValue, a release recomputes the station and
// pushes one undo step, a parameter switch renews the layout's parameter slot.

#include <functional>

#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"

class ViewModelSectionHost : public ModelSectionHost {
 public:
  void EditLayerValue(po& P, int Station, int Field, EditMode Mode, int Layer, const arofdoubleM& Values) override;
  void SetMouseReleased(bool released) override;
  void SetModelEdited(bool edited) override;
  void AfterRelease(po& P, int Station) override;
  // Renews the layout's parameter slot and keeps the look of the parameter
  // being left; the kept look of the new one comes back while "Hold
  // settings" is on.
  void ParameterSwitched(po& P, TModelSection& section, int Param) override;
  void ParameterShown(po& P, TModelSection& section) override;
  void BoundaryFinished() override;
  // "Setup" opens the chart settings dialog on the section.
  bool HasSetupDialog() const override { return true; }
  void ShowSetupDialog(TModelSection& section) override;
  // "Output settings" opens the picture settings of scaled exports.
  bool HasOutputSettings() const override { return true; }
  void ShowOutputSettings(TModelSection& section) override;
  // The main window releases its "Add new boundary" button here.
  std::function<void()> OnBoundaryFinished;
};
ViewModelSectionHost& ViewSectionHost();

// The pseudo-section's menu refills it through FillPseudoSection and keeps
// the layout's kind list in step when it switches its data kind.
class ViewPseudoSectionHost : public PseudoSectionHost {
 public:
  void Refill(po& P, TPseudoSection& section) override;
  // The limits, levels and palettes of the kind being left are kept in
  // PseudoSectionViews; while "Hold settings" is on the new kind's kept view
  // comes back before the chart is refilled.
  void KeepView(po& P, TPseudoSection& section) override;
  void ApplyKind(po& P, TPseudoSection& section, int kind, int channel, int mode) override;
  bool KindEnabled(int kind) const override;
  bool HasSetupDialog() const override { return true; }
  void ShowSetupDialog(TPseudoSection& section) override;
};
ViewPseudoSectionHost& ViewPseudoHost();
