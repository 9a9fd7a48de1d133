#pragma once
// A button that shows a colour and lets the user pick another one. Colours
// are 0x00BBGGRR numbers (red in the low byte), as every style text stores them.

#include <QPushButton>

class TColorButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TColorButton(QWidget* parent = nullptr);
  int Color() const { return color_; }
  // Shows the colour; emits no signal (the program sets it while loading).
  void SetColor(int bgr);

 signals:
  // The user chose a colour.
  void colorPicked(int bgr);

 private:
  int color_ = 0;
};
