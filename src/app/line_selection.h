#pragma once

#include <functional>
#include <vector>

#include "core/arrays.h"
#include "core/project_state.h"

class QComboBox;
class QWidget;
class TFormsurv;

// The main window's line selector and the "Set lines survey" command.

// The selector's choice changed: the line being left keeps its drawing, the
// undo store is emptied and the chosen line becomes current. Nothing while
// the selector is hidden or when the chosen line is already current.
void ChangeCurrentLine(QWidget* Frame, bool SelectorVisible, int Item, po& P = Project);

// Right click on the selector: the current line's name from an input box.
void RenameCurrentLine(QComboBox* Selector, po& P = Project);

// A copy of every line's trace, in line order.
std::vector<arofcomplexM> CollectLineTraces(const po& P);

// Lines whose trace is no longer among the old ones lose their drawing.
void ClearMovedLineDrawings(const std::vector<arofcomplexM>& OldTraces, po& P);

// "Set lines survey": the survey-lines editor over the whole project.
void SetLinesSurvey(TFormsurv& Editor, po& P = Project);

// Wires the selector's change and right click.
void ConnectLineSelector(QWidget* Frame, QComboBox* Selector, std::function<bool()> SelectorVisible);
