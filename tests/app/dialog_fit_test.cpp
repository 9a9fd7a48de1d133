// On the smallest supported screen (800 x 550) every dialog fits the screen
// with the buttons that finish it in view, and the Line settings window can
// be finished with Return.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/born_window.h"
#include "app/curve_selector_dialog.h"
#include "app/dialog_fit.h"
#include "app/edit_data_dialog.h"
#include "app/gem_settings_dialog.h"
#include "app/import_option_dialogs.h"
#include "app/pulse_shape_dialog.h"
#include "app/smoothing_dialog.h"
#include "app/station_params_dialog.h"
#include "app/stations_positions_window.h"
#include "app_fixture.h"
#include "charts/analysis_windows.h"
#include "charts/buffer_models_window.h"
#include "charts/setup_objects_dialog.h"
#include "charts/start_model_window.h"
#include "chartkit/picture_settings.h"
#include "chartkit/print_preview.h"
#include "corrector/ui/corrector_window.h"
#include "corrector/ui/raw_import_dialog.h"
#include "editors/ui/borehole_editor.h"
#include "editors/ui/model2d_window.h"
#include "editors/ui/polygon_dialogs.h"
#include "exchange/ui/nemfis_windows.h"
#include "exchange/ui/output_scales_dialog.h"
#include "maps/ui/rect_dialog.h"
#include "maps/ui/utm_zone_dialog.h"
#include "sections/ui/level_editor.h"
#include "sections/ui/palette_editor.h"

namespace {

const QRect kSmallScreen(0, 0, 800, 550);
// The window manager's frame the fitting leaves room for.
const QMargins kFrame(6, 30, 6, 6);

class DialogFitPrompt : public Prompt {
 public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return false; }
};

bool FinishesADialog(const QAbstractButton* b) {
  const QString text = b->text().remove('&').trimmed();
  return qobject_cast<const QDialogButtonBox*>(b->parentWidget()) ||
         QStringList{"OK", "Ok", "Cancel", "Close", "Go", "Apply"}.contains(text);
}

// Every button that finishes the dialog lies whole in what is shown of it.
void ExpectFinishingButtonsInView(QDialog& d, const std::string& name) {
  for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
    if (b->isHidden() || !b->isVisibleTo(&d) || !FinishesADialog(b)) continue;
    const QRect shown = b->visibleRegion().boundingRect();
    EXPECT_EQ(shown.size(), b->size()) << name << ": \"" << b->text().toStdString() << "\" is cut or hidden";
    const QRect inDialog(b->mapTo(&d, QPoint(0, 0)), b->size());
    EXPECT_TRUE(d.rect().contains(inDialog)) << name << ": \"" << b->text().toStdString() << "\"";
  }
}

void ExpectInsideTheSmallScreen(QDialog& d, const std::string& name) {
  const QRect framed(d.pos(), d.size().grownBy(kFrame));
  EXPECT_TRUE(kSmallScreen.contains(framed))
      << name << ": " << framed.x() << "," << framed.y() << " " << framed.width() << "x" << framed.height();
}

class DialogFitTest : public ExampleLineTest {
 protected:
  void SetUp() override {
    ExampleLineTest::SetUp();
    SetDialogFitArea(kSmallScreen);
  }
  void TearDown() override {
    SetDialogFitArea(QRect());
    ExampleLineTest::TearDown();
  }
  DialogFitPrompt prompt_;
};

// The fitting itself, on dialogs made for the purpose: a laid-out dialog too
// tall and too wide, one placed by hand, and one that fits already.
TEST(DialogFitting, ATooLargeDialogScrollsAndKeepsItsButtonsInView) {
  const struct {
    const char* name;
    QSize content;
    bool layout;
    QSize opened;  // the size it is given before it is shown, if any
    bool scrolls;
  } cases[] = {
      {"tall and wide, laid out", {1003, 700}, true, {}, true},
      {"tall only, laid out", {500, 900}, true, {}, true},
      {"placed by hand", {1000, 650}, false, {}, true},
      {"fits as it is", {500, 300}, true, {}, false},
      {"opened large but shrinks", {300, 200}, true, {1100, 650}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDialog d;
    QDialogButtonBox* buttons = nullptr;
    if (c.layout) {
      auto* column = new QVBoxLayout(&d);
      auto* body = new QWidget;
      body->setMinimumSize(c.content);
      column->addWidget(body, 1);
      buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
      column->addWidget(buttons);
    } else {
      d.setFixedSize(c.content);
      auto* ok = new QPushButton("OK", &d);
      ok->setGeometry(c.content.width() - 90, c.content.height() - 35, 80, 25);
    }
    if (c.opened.isValid()) d.resize(c.opened);
    d.move(100, 100);
    const bool scrolled = FitWindowIntoArea(&d, kSmallScreen);
    EXPECT_EQ(scrolled, c.scrolls);
    d.show();
    QApplication::processEvents();
    ExpectInsideTheSmallScreen(d, c.name);
    EXPECT_EQ(d.findChild<QScrollArea*>("FittedScrollArea") != nullptr, c.scrolls);
    if (buttons) {
      // The button row sits below the scroll area, not inside it.
      EXPECT_EQ(buttons->visibleRegion().boundingRect().size(), buttons->size());
      EXPECT_EQ(buttons->parentWidget(), &d);
    }
    // A second showing does not wrap it again.
    EXPECT_FALSE(FitWindowIntoArea(&d, kSmallScreen));
  }
}

// The program's dialogs, opened over the main window on a screen of 800 x 550.
TEST_F(DialogFitTest, EveryDialogFitsTheSmallScreen) {
  TMainForm& w = OpenExampleWith(prompt_);
  w.resize(kSmallScreen.size());
  QApplication::processEvents();
  const std::vector<std::pair<std::string, std::function<QDialog*()>>> dialogs = {
      {"Sounding settings", [&] { return new Tlpfrm(&w); }},
      {"Edit data", [&] { return new Tedidfrm(Project, &w); }},
      {"Curve selector", [&] { return new Tgxfrm(&w); }},
      {"Born inversion", [&] { return new Tbrnappr(&w); }},
      {"Corrector", [&] { return new Tfrmcor(&w); }},
      {"Setup objects", [&] { return new TSetupObjectsForm(Project, &w); }},
      {"Start model", [&] { return new Tapri(&w); }},
      {"Picture settings", [&] { return new Tprntset(&w); }},
      {"Levels", [&] { return new Tcontsetfrm(&w); }},
      {"Palette", [&] { return new Tgradfrmsetup(&w); }},
      {"Print preview", [&] { return new TPrintPreviewWindow(&w); }},
      {"Smoothing", [&] { return new Tsmfrm(Project, &w); }},
      {"Pulse shape", [&] { return new Tpulseform(&w); }},
      {"GEM settings", [&] { return new TGemSettingsDialog(&w); }},
      {"Amira settings", [&] { return new TAmiraSettingsDialog(&w); }},
      {"Geonics survey", [&] { return new TGeonicsSurveyDialog(&w); }},
      {"Stations positions", [&] { return new TStationsPositionsWindow(&w); }},
      {"Raw import", [&] { return new Tfrmimptem(&w); }},
      {"UTM zone", [&] { return new Tutmfrm(&w); }},
      {"Equivalence", [&] { return new TEquivalenceForm(Project, &w); }},
      {"Refocusing", [&] { return new TRefocForm(Project, &w); }},
      {"Buffer models", [&] { return new Tbufffrm(&w); }},
      {"Borehole editor", [&] { return new Tbhfrm1(&w); }},
      {"2D model setup", [&] { return new TSetupfrm(&w); }},
      {"Node settings", [&] { return new Tndset(&w); }},
      {"Nemfis conversion", [&] { return new Tnemfconv(&w); }},
      {"Output scales", [&] { return new Tcadoutp(&w); }},
      {"Rectangle", [&] { return new Trectfrm(&w); }},
      {"Line settings", [&] { return w.SurveyLines(); }},
  };
  for (const auto& [name, make] : dialogs) {
    SCOPED_TRACE(name);
    QDialog* d = make();
    ASSERT_NE(d, nullptr);
    d->show();
    QApplication::processEvents();
    ExpectInsideTheSmallScreen(*d, name);
    ExpectFinishingButtonsInView(*d, name);
    d->hide();
    if (d != w.SurveyLines()) delete d;
  }
}

// The Line settings window of the example's lines at 800 x 550: "Go" is in
// view and Return finishes the window as "Go" does.
TEST_F(DialogFitTest, LineSettingsAtTheSmallScreenFinishesWithReturn) {
  TMainForm& w = OpenExampleWith(prompt_);
  w.resize(kSmallScreen.size());
  ASSERT_FALSE(Project.Profile.Lines.empty());
  TFormsurv::ModalRun = nullptr;  // the real modal window
  bool shown = false, returned = false;
  QTimer::singleShot(100, [&] {
    auto* d = qobject_cast<TFormsurv*>(QApplication::activeModalWidget());
    if (!d) return;
    shown = true;
    ExpectInsideTheSmallScreen(*d, "Line settings");
    EXPECT_EQ(d->SpeedButton4->visibleRegion().boundingRect().size(), d->SpeedButton4->size());
    // The map keeps most of the window.
    EXPECT_GE(d->Chart1->visibleRegion().boundingRect().height(), 300);
    if (std::getenv("QORV_SCREENSHOTS")) d->grab().save(QString::fromStdString(kDocs + "line-settings-800x550.png"));
    QWidget* focus = d->focusWidget() ? d->focusWidget() : d;
    QTest::keyClick(focus, Qt::Key_Return);
    returned = !d->isVisible();
  });
  // Should Return do nothing, the window is closed after a while instead.
  QTimer::singleShot(4000, [] {
    if (auto* d = qobject_cast<TFormsurv*>(QApplication::activeModalWidget())) d->reject();
  });
  w.Action("Setlines1")->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(returned);
}

}  // namespace
