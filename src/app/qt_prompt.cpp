#include "app/qt_prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QSplashScreen>

#include "core/settings.h"
#include "uikit/asking_window.h"

namespace {
// The start-up picture stays on top of every window: a message or question
// shown while it is up would be hidden behind it. It goes first.
void CloseSplashScreens() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* splash = qobject_cast<QSplashScreen*>(w); splash && splash->isVisible()) splash->close();
}

// A box belongs to the window that asks: parented to it, the box opens in
// front of it, also when that window stays on top of the others (a box
// parented to the main window would open behind it, unseen). Without an
// asker named, the modal window the user is in asks, else the main window.
QWidget* AskingParent(QWidget* mainWindow) {
  if (QWidget* asker = AskingWidget(CurrentAsker())) return asker;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return mainWindow;
}

// Messages carry texts from files and from the web (news): always shown as
// plain text, so that no markup in them is rendered or loads anything.
QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon, const std::string& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                const QString& yesToAllText = QString()) {
  CloseSplashScreens();
  QMessageBox box(icon, QString::fromStdString(ProgramTitle), QString::fromStdString(text), buttons,
                  AskingParent(parent));
  box.setTextFormat(Qt::PlainText);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  if (!yesToAllText.isEmpty())
    if (QAbstractButton* all = box.button(QMessageBox::YesToAll)) all->setText(yesToAllText);
  // With standard buttons the dialog's result is the button pressed.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}
}  // namespace

void QtPrompt::ShowMessage(const std::string& text) {
  Ask(parent_, QMessageBox::Information, text, QMessageBox::Ok);
}

bool QtPrompt::AskYesNo(const std::string& question, bool defaultAnswer) {
  return Ask(parent_, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No,
             defaultAnswer ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

std::optional<bool> QtPrompt::AskYesNoCancel(const std::string& question) {
  const auto answer =
      Ask(parent_, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) return true;
  if (answer == QMessageBox::No) return false;
  return std::nullopt;
}

Prompt::RunAnswer QtPrompt::AskYesToAllNo(const std::string& question) {
  const auto answer = Ask(parent_, QMessageBox::Question, question,
                          QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No, QMessageBox::Yes,
                          "Yes, don't ask again in this run");
  if (answer == QMessageBox::Yes) return RunAnswer::Yes;
  if (answer == QMessageBox::YesToAll) return RunAnswer::YesToAll;
  return RunAnswer::No;
}

std::optional<std::string> QtPrompt::InputText(const std::string& caption, const std::string& label,
                                               const std::string& initial) {
  CloseSplashScreens();
  QInputDialog dialog(AskingParent(parent_));
  const QString title = QString::fromStdString(caption);
  dialog.setWindowTitle(title);
  dialog.setInputMode(QInputDialog::TextInput);
  // A box asked with a caption alone says in its body what it asks: the
  // title bar may shorten the caption, and an empty label says nothing.
  dialog.setLabelText(QString::fromStdString(label.empty() ? caption : label));
  dialog.setTextValue(QString::fromStdString(initial));
  // Wide enough for the caption in the title bar beside the window's own
  // buttons there, so that it is not cut to "Set in...umber".
  constexpr int kTitleBarButtons = 120;
  dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(title) + kTitleBarButtons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}
