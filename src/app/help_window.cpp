#include "app/help_window.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

std::string NormalizeHint(const std::string& hint) {
  std::string result;
  for (char c : hint) {
    if (c == '|' || c == '!') c = ' ';
    if (c == ' ' && !result.empty() && result.back() == ' ') continue;
    result += c;
  }
  return result;
}

THelpWindow::THelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), text_(new QPlainTextEdit(this)) {
  setWindowTitle("Help info");
  setObjectName("Thlpfrm");
  text_->setReadOnly(true);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  resize(360, 120);
}

void THelpWindow::ShowHint(const std::string& hint) {
  if (hint.empty()) return;
  text_->setPlainText(QString::fromStdString(NormalizeHint(hint)));
  if (!isVisible()) {
    if (!placed_ && parentWidget()) {
      QRect frame = parentWidget()->geometry();
      move(frame.center() - QPoint(width() / 2, height() / 2));
      placed_ = true;
    }
    show();
    raise();
  }
}

QString THelpWindow::Text() const { return text_->toPlainText(); }
