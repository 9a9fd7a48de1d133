#pragma once

#include <QWidget>
#include <string>

class QPlainTextEdit;

// A menu item's hint as the help window shows it: every "|" and "!" becomes a
// blank and runs of blanks shrink to one.
std::string NormalizeHint(const std::string& hint);

// "Help info": a small always-on-top tool window showing one hint.
class THelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit THelpWindow(QWidget* parent);
  // Shows a hint; an empty hint changes nothing. Shows the window when hidden.
  void ShowHint(const std::string& hint);
  QString Text() const;

 private:
  QPlainTextEdit* text_;
  bool placed_ = false;
};
