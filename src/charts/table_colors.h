#pragma once
// Colours, font and row height of the model table's cells, and their one-line
// text form kept in the settings file and the view texts.

#include <string>

#include "core/number_text.h"

class QWidget;

class Ttablecolors {
 public:
  Ttablecolors() { SetDefaults(); }
  // Colours are 0x00BBGGRR numbers, as the text form stores them.
  int LockColor, FreeColor, RangeColor, MinColor, MaxColor, ActiveColor;
  FontRecord CellFont;
  int CellHeight;

  void SetDefaults();
  std::string ToText() const;
  // A word that is no integer stops the reading; fields read before it keep their values.
  void FromText(const std::string& text);
  void SaveSettings() const;
  void LoadSettings();
};

// The "Table colors" dialog, editing the given object in place on "Ok".
// Returns true when "Ok" was pressed.
bool EditTableColors(Ttablecolors& colors, QWidget* parent);
