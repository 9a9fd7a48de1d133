#include "app/qt_prompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QSplashScreen>

#include "core/settings.h"

namespace {
// The start-up picture stays on top of every window: a message or question
// shown while it is up would be hidden behind it. It goes first.
void CloseSplashScreens() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* splash = qobject_cast<QSplashScreen*>(w); splash && splash->isVisible()) splash->close();
}
}  // namespace

void QtPrompt::ShowMessage(const std::string& text) {
  CloseSplashScreens();
  QMessageBox::information(parent_, QString::fromStdString(ProgramTitle), QString::fromStdString(text));
}

bool QtPrompt::AskYesNo(const std::string& question, bool defaultAnswer) {
  CloseSplashScreens();
  auto answer = QMessageBox::question(parent_, QString::fromStdString(ProgramTitle), QString::fromStdString(question),
                                      QMessageBox::Yes | QMessageBox::No,
                                      defaultAnswer ? QMessageBox::Yes : QMessageBox::No);
  return answer == QMessageBox::Yes;
}

std::optional<bool> QtPrompt::AskYesNoCancel(const std::string& question) {
  CloseSplashScreens();
  const auto answer = QMessageBox::question(parent_, QString::fromStdString(ProgramTitle),
                                            QString::fromStdString(question),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) return true;
  if (answer == QMessageBox::No) return false;
  return std::nullopt;
}

std::optional<std::string> QtPrompt::InputText(const std::string& caption, const std::string& label,
                                               const std::string& initial) {
  CloseSplashScreens();
  bool ok = false;
  QString text = QInputDialog::getText(parent_, QString::fromStdString(caption), QString::fromStdString(label),
                                       QLineEdit::Normal, QString::fromStdString(initial), &ok);
  if (!ok) return std::nullopt;
  return text.toStdString();
}
