#pragma once
// Colours, font and row height of the model table's cells, their one-line
// text form kept in the settings file and the view texts, and the "Table
// colors" dialog that edits them.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <string>

#include "chartkit/color_button.h"
#include "core/number_text.h"

class QFontDialog;
class QLabel;
class QSpinBox;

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

// A 0x00BBGGRR colour number as a colour and back.
QColor BgrColor(int c);
int BgrNumber(const QColor& c);
// The cell font for drawing (sizes in points at 96 dots per inch, as the
// rest of the program draws) and a chosen font back into the record; the
// record's colour and character set are kept.
QFont CellQFont(const FontRecord& font);
FontRecord CellFontRecord(const QFont& font, FontRecord base);
// The text colour of a font record: its own colour, or the window text colour
// for the platform's system colour numbers (high bit set).
QColor FontTextColor(const FontRecord& font);

// The "Table colors" dialog. It edits the model table's own colour object (a
// reference, never a copy): "Default" resets that object at once, "Ok"
// writes the dialog's choices into it.
class TtblcolSetfrm : public QDialog {
  Q_OBJECT

 public:
  TtblcolSetfrm(Ttablecolors& colors, QWidget* parent = nullptr);

  Ttablecolors& Colors;
  QLabel *abcSuperLabel1, *abcSuperLabel2, *abcSuperLabel3, *abcSuperLabel4, *abcSuperLabel5, *abcSuperLabel6,
      *abcSuperLabel7, *abcSuperLabel8;
  TColorButton *abcColorComboBox1, *abcColorComboBox2, *abcColorComboBox3, *abcColorComboBox4,
      *abcColorComboBox5, *abcColorComboBox6;
  QPushButton* Button1;
  QSpinBox* SpinEdit1;
  QFontDialog* FontDialog1;
  QPushButton* abcPicBtn1;
  QPushButton* abcPicBtn2;

  void LoadFromColors();
  void StoreToColors();
  void abcPicBtn1Click();  // "Ok"
  void abcPicBtn2Click();  // "Default"
  void Button1Click();     // "ABC"
};

// The model table window's "Options" command: the dialog on the table's own
// colour object, shown modally and released afterwards.
void ShowTableColorsDialog(Ttablecolors& colors, QWidget* parent);
