// The geological editor window's print preview, picture settings and
// picture files.
#include "editors/ui/geological_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <filesystem>

#include "chartkit/picture_settings.h"
#include "core/prompt.h"
#include "core/temp_folder.h"
#include "editors/polygon_edit.h"
#include "sections/ui/section_common.h"

namespace {

QAction* MenuAction(QMainWindow& w, const QString& name) {
  for (QAction* a : w.menuBar()->findChildren<QAction*>())
    if (a->objectName() == name) return a;
  return w.findChild<QAction*>(name);
}

class GeologicalEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    TPolygonChart& c = *ed.PolygonChart1;
    c.InitModel({}, false, 0, 1000, 0, 200);
    ASSERT_TRUE(AddPolygon({{300, 50}, {600, 50}, {600, 120}, {300, 120}}, c.Model, c.Nodes));
    c.Transparent = false;
    ed.resize(900, 500);
    ed.show();
    c.show();
    QApplication::processEvents();
    c.repaint();
    automatic_ = prntset().CheckBox1->isChecked();
  }
  void TearDown() override {
    SectionDialogExec = [](QDialog& d) { return d.exec(); };
    prntset().CheckBox1->setChecked(automatic_);
  }
  Teditboundfrm ed;
  TempFolder dir;
  bool automatic_ = true;
};

TEST_F(GeologicalEditor, PrintPreviewShowsTheModelAndOutputSettingsOpenThePictureSettings) {
  std::vector<QString> shown;
  QImage page;
  SectionDialogExec = [&](QDialog& d) {
    shown.push_back(d.metaObject()->className());
    if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&d)) {
      // What the preview would print, on a picture-sized printer of its own.
      QPrinter printer(QPrinter::ScreenResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(dir.File("preview.pdf")));
      emit preview->paintRequested(&printer);
    }
    return int(QDialog::Accepted);
  };
  MenuAction(ed, "Ptint1")->trigger();
  MenuAction(ed, "Outputsettings1")->trigger();
  EXPECT_EQ(shown, (std::vector<QString>{"QPrintPreviewDialog", "Tprntset"}));
  EXPECT_GT(std::filesystem::file_size(dir.File("preview.pdf")), 1000u);
}

TEST_F(GeologicalEditor, PictureFilesFollowTheAutomaticBox) {
  TPolygonChart& c = *ed.PolygonChart1;
  Tprntset& settings = prntset();
  // "Automatic": the picture as shown, always the vector form.
  settings.CheckBox1->setChecked(true);
  std::string written;
  ASSERT_TRUE(ed.SavePictureFile(dir.File("x.bmp"), &written));
  EXPECT_EQ(written, dir.File("x.svg"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.bmp")));
  EXPECT_NE(dir.Read("x.svg").find("<svg"), std::string::npos);
  // Scaled: a bitmap whose axes have the lengths the scales ask for.
  settings.CheckBox1->setChecked(false);
  settings.Edit1->setText("10");   // 10 m of depth per cm
  settings.Edit2->setText("100");  // 100 m along the line per cm
  settings.Edit3->setText("100");
  ASSERT_TRUE(ed.SavePictureFile(dir.File("y.bmp"), &written));
  EXPECT_EQ(written, dir.File("y.bmp"));
  QImage picture(QString::fromStdString(written));
  ASSERT_FALSE(picture.isNull());

  // Laid out at the picture's size, the plot is 10 cm across and 20 cm down
  // at 100 dpi.
  const double cm = 100 / 2.54;
  (void)c.ToImage(picture.size());
  EXPECT_NEAR(c.PlotRect().width(), 10 * cm, 2);
  EXPECT_NEAR(c.PlotRect().height(), 20 * cm, 2);
  // An ".svg" name stays a vector picture even then.
  ASSERT_TRUE(ed.SavePictureFile(dir.File("z.svg"), &written));
  EXPECT_EQ(written, dir.File("z.svg"));
}

struct MessagePrompt : Prompt {
  std::vector<std::string> messages;
  MessagePrompt() { InstallPrompt(this); }
  ~MessagePrompt() override { InstallPrompt(nullptr); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

TEST_F(GeologicalEditor, FailedSavesAndUnreadableModelsAreReported) {
  MessagePrompt prompt;
  // A folder that cannot be made: its parent is a file.
  dir.Write("file", "x");
  const std::string blocked = dir.File("file/model");
  for (int kind : {0, 1, 2}) {
    EXPECT_FALSE(ed.SavePolygons(blocked + (kind == 1 ? ".bmp" : ".sec"), kind)) << kind;
    ASSERT_EQ(prompt.messages.size(), static_cast<size_t>(kind + 1)) << kind;
    EXPECT_FALSE(prompt.messages.back().empty()) << kind;
  }
  // Written where it can be, without a word.
  EXPECT_TRUE(ed.SavePolygons(dir.File("model.plg"), 2));
  EXPECT_EQ(prompt.messages.size(), 3u);
  // A model section that is not one: a message, and the model stays.
  dir.Write("bad.plg", "no model here\n");
  const size_t nodes = ed.PolygonChart1->Nodes.size();
  ed.LoadPolygons(dir.File("bad.plg"));
  EXPECT_EQ(prompt.messages.size(), 4u);
  EXPECT_EQ(ed.PolygonChart1->Nodes.size(), nodes);
  ed.LoadPolygons(dir.File("model.plg"));
  EXPECT_EQ(prompt.messages.size(), 4u);
  EXPECT_EQ(ed.PolygonChart1->Nodes.size(), nodes);
}

}  // namespace
