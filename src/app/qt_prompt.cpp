#include "app/qt_prompt.h"

#include <QInputDialog>
#include <QMessageBox>

#include "core/settings.h"

void QtPrompt::ShowMessage(const std::string& text) {
  QMessageBox::information(parent_, QString::fromStdString(ProgramTitle), QString::fromStdString(text));
}

bool QtPrompt::AskYesNo(const std::string& question, bool defaultAnswer) {
  auto answer = QMessageBox::question(parent_, QString::fromStdString(ProgramTitle), QString::fromStdString(question),
                                      QMessageBox::Yes | QMessageBox::No,
                                      defaultAnswer ? QMessageBox::Yes : QMessageBox::No);
  return answer == QMessageBox::Yes;
}

std::optional<bool> QtPrompt::AskYesNoCancel(const std::string& question) {
  const auto answer = QMessageBox::question(parent_, QString::fromStdString(ProgramTitle),
                                            QString::fromStdString(question),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) return true;
  if (answer == QMessageBox::No) return false;
  return std::nullopt;
}

std::optional<std::string> QtPrompt::InputText(const std::string& caption, const std::string& label,
                                               const std::string& initial) {
  bool ok = false;
  QString text = QInputDialog::getText(parent_, QString::fromStdString(caption), QString::fromStdString(label),
                                       QLineEdit::Normal, QString::fromStdString(initial), &ok);
  if (!ok) return std::nullopt;
  return text.toStdString();
}
