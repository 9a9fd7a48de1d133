#pragma once
// "Pattern Color Editor": the fill of a layer or body chosen from the pattern
// set of hatch_brushes.h (the plain brush styles and our own hatch bitmaps)
// and a colour (0x00BBGGRR).

#include <QDialog>
#include <functional>
#include <vector>

class QButtonGroup;
class QToolButton;
class TColorButton;

class TPatternColorEditor : public QDialog {
  Q_OBJECT

 public:
  explicit TPatternColorEditor(QWidget* parent = nullptr);

  // The pattern codes offered, in the order of the swatches.
  static std::vector<int> PatternCodes();

  void SetLook(int pattern, int color);
  int Pattern() const { return pattern_; }
  int Color() const { return color_; }
  // The swatch button of a pattern code (nullptr for a code not offered).
  QToolButton* PatternButton(int code) const;
  TColorButton* ColorButton = nullptr;

  // When set, called on the filled editor instead of running it modally
  // (tests); its result stands for "OK".
  static std::function<bool(TPatternColorEditor&)> ModalRun;
  // Opens the editor on a look; true, with the choice in pattern and color,
  // when the user confirms.
  static bool Edit(QWidget* parent, int& pattern, int& color);

 private:
  void RefreshSwatches();
  QButtonGroup* patterns_ = nullptr;
  int pattern_ = 0;
  int color_ = 0;
};
