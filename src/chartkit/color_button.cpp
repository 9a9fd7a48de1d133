#include "chartkit/color_button.h"

#include <QColorDialog>

#include "chartkit/chart_styles.h"

TColorButton::TColorButton(QWidget* parent) : QPushButton(parent) {
  setMinimumWidth(60);
  connect(this, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(ToQColor(color_), this);
    if (!c.isValid()) return;
    SetColor(FromQColor(c));
    emit colorPicked(color_);
  });
}

void TColorButton::SetColor(int bgr) {
  color_ = bgr;
  setStyleSheet("background:" + ToQColor(bgr).name());
}
