// Questions and dialogs opened from a window that stays on top of the others
// or is modal belong to that window: they come up in front of it, never
// behind it where the user cannot see what is asked.
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <functional>

#include "app/qt_prompt.h"
#include "app/station_params_dialog.h"
#include "app_fixture.h"
#include "editors/ui/model2d_window.h"

namespace {

class BoxesInFrontPrompt : public Prompt {};

// What was in front while a question was up.
struct Front {
  QString box;                 // class of the modal window in front
  QWidget* owner = nullptr;    // the window the box belongs to
  bool transientOfOwner = false;
};

// Looks, once the box's own modal loop runs, at the window in front; takes
// a picture of the screen when asked to; then closes the box. Gives up after
// a while (no box came); the looks end with Context.
void ReadFrontThenClose(Front& seen, const QWidget* asker, const std::string& picture, QObject* context,
                        int tries = 200) {
  QTimer::singleShot(10, context, [&seen, asker, picture, context, tries] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == asker) {
      if (tries > 0) ReadFrontThenClose(seen, asker, picture, context, tries - 1);  // not up yet
      return;
    }
    seen.box = box->metaObject()->className();
    seen.owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    const QWindow* handle = box->windowHandle();
    seen.transientOfOwner = handle && seen.owner && handle->transientParent() == seen.owner->windowHandle();
    if (!picture.empty() && std::getenv("QORV_SCREENSHOTS")) {
      QApplication::processEvents();
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        screen->grabWindow(0).save(QString::fromStdString(kDocs + picture + "-" + std::to_string(s.width()) + "x" +
                                                          std::to_string(s.height()) + ".png"));
      }
    }
    if (auto* dialog = qobject_cast<QDialog*>(box))
      dialog->reject();
    else
      box->close();
  });
}

class BoxesInFrontTest : public ExampleLineTest {
 protected:
  void TearDown() override {
    CloseImportedModelWindows();
    ExampleLineTest::TearDown();
  }
  // The main window over the example, filling the screen as a user has it,
  // with the program's own prompt.
  TMainForm& Open() {
    TMainForm& w = OpenExampleWith(quiet_);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) w.setGeometry(screen->availableGeometry());
    QApplication::processEvents();
    prompt_ = std::make_unique<QtPrompt>(&w);
    InstallPrompt(prompt_.get());
    return w;
  }
  BoxesInFrontPrompt quiet_;
  std::unique_ptr<QtPrompt> prompt_;
};

// A window of an imported model (stays on top) over the main window.
TImpform& ImportedModelWindowOver(TMainForm& w) {
  auto* form = new TImpform(&w);
  form->setWindowTitle("model.mod2d");
  form->show();
  QApplication::processEvents();
  return *form;
}

TEST_F(BoxesInFrontTest, EveryBoxComesUpInFrontOfTheWindowThatAsks) {
  TMainForm& w = Open();
  ASSERT_GE(Project.CurrentStation, 0);
  struct Case {
    const char* name;
    const char* box;     // the class expected in front
    const char* picture; // documentation picture, taken when asked for
    // Opens the asking window and runs the command in it; gives the asker.
    std::function<void(const std::function<void(QWidget* asker, std::function<void()> ask)>&)> run;
  };
  // The station dialog is modal and stays on top: its tools run while it is up.
  const auto inStationDialog = [&w](std::function<void(Tlpfrm&)> tool) {
    return [&w, tool](const std::function<void(QWidget*, std::function<void()>)>& check) {
      QTimer::singleShot(0, &w, [&w, tool, check] {
        Tlpfrm& d = *w.StationDialog();
        d.Pages->setCurrentIndex(1);
        check(&d, [&d, tool] { tool(d); });
        d.reject();
      });
      w.Action("abcToolbarButton16")->trigger();
    };
  };
  const Case cases[] = {
      {"square loop of the station dialog", "QInputDialog", "square-loop-box",
       inStationDialog([](Tlpfrm& d) { d.SquareLoopTool(d.AdvStringGrid3); })},
      {"size of the station dialog's loop", "QMessageBox", "",
       inStationDialog([](Tlpfrm& d) { d.GetSizeTool(d.AdvStringGrid3); })},
      {"model setup from the colour bar", "TSetupfrm", "model-setup",
       [&w](const std::function<void(QWidget*, std::function<void()>)>& check) {
         TImpform& f = ImportedModelWindowOver(w);
         check(&f, [&f] { f.TModelSection2d1->ColorBarMenuClick(0); });
       }},
      {"model setup of a second window", "TSetupfrm", "",
       [&w](const std::function<void(QWidget*, std::function<void()>)>& check) {
         TImpform& f = ImportedModelWindowOver(w);
         check(&f, [&f] { f.TModelSection2d1->CommonMenuClick(2); });
       }},
  };
  for (const Case& c : cases) {
    QObject alive;
    Front seen;
    QWidget* asked = nullptr;
    c.run([&](QWidget* asker, std::function<void()> ask) {
      asked = asker;
      ReadFrontThenClose(seen, asker, c.picture, &alive);
      ask();
    });
    ASSERT_NE(asked, nullptr) << c.name;
    EXPECT_EQ(seen.box.toStdString(), c.box) << c.name;
    EXPECT_EQ(seen.owner, asked) << c.name << ": the box belongs to "
                                 << (seen.owner ? seen.owner->windowTitle().toStdString() : "nothing");
    EXPECT_TRUE(seen.transientOfOwner) << c.name;
  }
}

// Without an asking window named, a question from inside a modal window is
// that window's; with none up it is the main window's.
TEST_F(BoxesInFrontTest, QuestionsWithoutAnAskerGoToTheModalWindowElseTheMainWindow) {
  TMainForm& w = Open();
  QObject alive;
  Front fromMain;
  ReadFrontThenClose(fromMain, nullptr, "", &alive);
  CurrentPrompt().ShowMessage("main");
  EXPECT_EQ(fromMain.owner, &w);
  QDialog modal(&w);
  modal.setWindowFlag(Qt::WindowStaysOnTopHint);
  Front fromModal;
  QTimer::singleShot(0, &modal, [&] {
    ReadFrontThenClose(fromModal, &modal, "", &alive);
    CurrentPrompt().InputText("", "Enter side of loop,m", "50");
    modal.reject();
  });
  modal.exec();
  EXPECT_EQ(fromModal.owner, &modal);
  EXPECT_EQ(fromModal.box.toStdString(), "QInputDialog");
}

}  // namespace
