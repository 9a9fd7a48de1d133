// The model table's colour set: its text form, where it is stored and which
// stored text wins, and the "Table colors" dialog working on the table's own
// object.

#include <gtest/gtest.h>

#include <QFontDialog>
#include <QSpinBox>

#include "charts/data_table.h"
#include "charts/table_colors.h"
#include "charts/view_fixture.h"
#include "core/ini_file.h"

namespace {

// Each entry is section, key and value. A table reads its settings while it is constructed, so
// call this before creating one. A failed ASSERT leaves only this helper, not the calling test,
// which would then go on without the settings.
void WriteSettings(const std::vector<std::array<const char*, 3>>& keys) {
  IniFile ini(SettingsFile());
  ASSERT_TRUE(ini.Load());
  for (const auto& k : keys) ini.WriteString(k[0], k[1], k[2]);
  ASSERT_TRUE(ini.UpdateFile());
}

TEST(TableColorsText, WordsAreTakenInTheirOrderUpToTheFont) {
  Ttablecolors d;
  // Six colours come first, then the cell height. The font would be the eighth word; as it is
  // absent, the font keeps the value it had.
  d.FromText("1 2 3 4 5 6 31");
  EXPECT_EQ(d.LockColor, 1);
  EXPECT_EQ(d.ActiveColor, 6);
  EXPECT_EQ(d.CellHeight, 31);
  EXPECT_EQ(d.CellFont, Ttablecolors().CellFont);
  // Runs of blanks and tabs separate the words.
  d.FromText("7 \t 8\t\t9  10 11 12\t40 1#255#-16#12#96#0#0#1000#DejaVu*Sans*Mono");
  EXPECT_EQ(d.RangeColor, 9);
  EXPECT_EQ(d.CellHeight, 40);
  EXPECT_EQ(d.CellFont.Name, "DejaVu Sans Mono");
  EXPECT_EQ(d.CellFont.Size, 12);
  EXPECT_TRUE(d.CellFont.Bold);
  EXPECT_EQ(d.CellFont.Color, 255);
  // A face name with blanks survives the text form.
  Ttablecolors e;
  e.FromText(d.ToText());
  EXPECT_EQ(e.ToText(), d.ToText());
  EXPECT_EQ(e.CellFont.Name, "DejaVu Sans Mono");
  // A bad height stops there: the colours before it are taken, the font not.
  e.FromText("1 1 1 1 1 1 tall 1#0#-11#8#96#0#0#0000#Serif");
  EXPECT_EQ(e.LockColor, 1);
  // The height 40 is left from the earlier text that was copied from d; a word that is not a
  // number does not reset it.
  EXPECT_EQ(e.CellHeight, 40);
  EXPECT_EQ(e.CellFont.Name, "DejaVu Sans Mono");
}

TEST(TableColorsSettings, TheTablesOwnKeyIsReadAfterTheColourSettingsAndWins) {
  ViewFixture fx;
  // Both texts are applied to the same object, one over the other. LockColor becomes 1 and then
  // 11, while the height and font survive because the second text ends after its six colours.
  WriteSettings({{"TSUparams", "data", "1 2 3 4 5 6 30 1#0#-15#11#96#0#0#0100#Serif"},
                 {"table", "colors", "11 12 13 14 15 16"}});
  TDataTable table(fx.P);
  EXPECT_EQ(table.Colors.LockColor, 11);
  EXPECT_EQ(table.Colors.ActiveColor, 16);
  EXPECT_EQ(table.Colors.CellHeight, 30);  // from the colour settings, which the table's text lacks
  EXPECT_EQ(table.Colors.CellFont.Name, "Serif");
  EXPECT_TRUE(table.Colors.CellFont.Italic);
}

TEST(TableColorsSettings, TheDefaultLayoutStartsFromBuiltInValuesButStillWritesThem) {
  ViewFixture fx;
  WriteSettings({{"TSUparams", "data", "1 2 3 4 5 6 30"},
                 {"table", "colors", "11 12 13 14 15 16"},
                 {"table", "precis", "4"},
                 {"table", "Cwidth1", "99"}});
  // The flag stays set until the inner table is destroyed, which shows that it blocks reading but
  // not writing: the destructor replaces the stored values with the built-in ones.
  IgnoreStoredSettings = true;
  {
    TDataTable table(fx.P);
    EXPECT_EQ(table.Colors.ToText(), Ttablecolors().ToText());
    EXPECT_EQ(table.Precision, 1);
    EXPECT_EQ(table.columnWidth(1), 55);
    EXPECT_EQ(table.columnWidth(0), 20);
  }
  IgnoreStoredSettings = false;
  IniFile ini(SettingsFile());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("TSUparams", "data", ""), Ttablecolors().ToText());
  EXPECT_EQ(ini.ReadString("table", "colors", ""), Ttablecolors().ToText());
  // The fallback 0 differs from the expected 1, so a key that was never written would fail here
  // instead of passing by chance.
  EXPECT_EQ(ini.ReadInteger("table", "precis", 0), 1);
  EXPECT_EQ(ini.ReadInteger("table", "Cwidth1", 0), 55);
}

TEST(TableColorsDialog, ShowsTheObjectAndOkWritesItBack) {
  // Every colour gets its own value so that two swapped selectors would be noticed.
  Ttablecolors colors;
  colors.LockColor = 0x111111;
  colors.RangeColor = 0x222222;
  colors.FreeColor = 0x333333;
  colors.MinColor = 0x444444;
  colors.MaxColor = 0x555555;
  colors.ActiveColor = 0x666666;
  colors.CellHeight = 17;
  TtblcolSetfrm d(colors);
  // The selectors and the height field are filled by this call, so it has to come before they are
  // checked or changed.
  d.LoadFromColors();
  EXPECT_EQ(d.windowTitle(), "Table colors");
  EXPECT_EQ(d.abcColorComboBox1->Color(), 0x111111);
  EXPECT_EQ(d.abcColorComboBox2->Color(), 0x222222);
  EXPECT_EQ(d.abcColorComboBox3->Color(), 0x333333);
  EXPECT_EQ(d.abcColorComboBox4->Color(), 0x444444);
  EXPECT_EQ(d.abcColorComboBox5->Color(), 0x555555);
  EXPECT_EQ(d.abcColorComboBox6->Color(), 0x666666);
  EXPECT_EQ(d.SpinEdit1->value(), 17);
  EXPECT_EQ(d.abcColorComboBox2->toolTip(), "Color for  parameter in range");
  d.abcColorComboBox3->SetColor(0x00FF00);
  d.SpinEdit1->setValue(28);
  QFont f("DejaVu Sans");
  f.setPointSize(11);
  f.setBold(true);
  d.FontDialog1->setCurrentFont(f);
  // The OK button copies the controls into the object the dialog was given and accepts. LockColor
  // was not touched in the dialog and so comes back unchanged.
  d.abcPicBtn1->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(colors.FreeColor, 0x00FF00);
  EXPECT_EQ(colors.LockColor, 0x111111);
  EXPECT_EQ(colors.CellHeight, 28);
  EXPECT_EQ(colors.CellFont.Size, 11);
  EXPECT_TRUE(colors.CellFont.Bold);
  EXPECT_EQ(colors.CellFont.Name, "DejaVu Sans");
}

TEST(TableColorsDialog, DefaultThenTheCloseBoxLeavesTheTableInTheDefaults) {
  ViewFixture fx;
  TDataTable table(fx.P);
  table.Colors.FromText("1 2 3 4 5 6 40");
  TtblcolSetfrm d(table.Colors);
  d.LoadFromColors();
  // The default button writes to the table's own colours at once, not just to the controls.
  // Rejecting the dialog afterwards does not bring back the earlier colours or the height of 40.
  d.abcPicBtn2->click();
  EXPECT_EQ(d.SpinEdit1->value(), 24);
  EXPECT_EQ(d.abcColorComboBox1->Color(), 0x808080);
  d.reject();  // the close box
  EXPECT_EQ(table.Colors.ToText(), Ttablecolors().ToText());
}

}  // namespace
