#pragma once
// A look the user gives the model section and the section keeps: the
// resistivity scale fixed at 20..900 Ohm·m in 7 levels, then another
// parameter (time constant) shown, so that ModelSectionViews[0] holds it.

#include "sections/ui/model_section.h"

inline void KeepAFixedResistivityScale(TModelSection& s) {
  s.JoinedLevelScale = false;
  s.UseUserLimits = true;
  s.UserMin = 20;
  s.UserMax = 900;
  s.NumLevels = 7;
  s.MenuItemClick(TModelSection::MenuBaseCount + 1 + 2);  // time constant
}
