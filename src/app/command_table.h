#pragma once

#include <span>

// The main window's menus and toolbar as data: one row per menu, menu item,
// separator and toolbar control, in display order. The window builds its
// actions from this table; the opening handlers and commands then change the
// enabled, visible and checked states.
struct CommandSpec {
  const char* Name;     // object name of the action or menu
  const char* Parent;   // owning menu ("" = menu bar, "toolbar" = main toolbar)
  const char* Caption;  // "-" for a separator
  const char* Hint;     // shown by a right click on the item; "" = none
  bool Submenu;         // the row opens a menu of its own
  bool Enabled;         // state when the window is created
  bool Visible;
  bool Checkable;
  bool Checked;
};

std::span<const CommandSpec> MainCommandTable();
// The row with this name, or nullptr.
const CommandSpec* FindCommand(const char* name);
