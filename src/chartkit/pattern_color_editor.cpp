#include "chartkit/pattern_color_editor.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "chartkit/chart_styles.h"
#include "chartkit/color_button.h"
#include "chartkit/hatch_brushes.h"

std::function<bool(TPatternColorEditor&)> TPatternColorEditor::ModalRun;

std::vector<int> TPatternColorEditor::PatternCodes() {
  // 8 has no look of its own (it repeats 9), so it is not offered.
  std::vector<int> codes;
  for (int p = 0; p < 8; ++p) codes.push_back(p);
  for (int p = 9; p < 9 + kHatchPatternCount; ++p) codes.push_back(p);
  return codes;
}

TPatternColorEditor::TPatternColorEditor(QWidget* parent) : QDialog(parent) {
  setObjectName("PatternColorEditor");
  setWindowTitle("Pattern Color Editor");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  patterns_ = new QButtonGroup(this);
  patterns_->setExclusive(true);
  const std::vector<int> codes = PatternCodes();
  for (size_t i = 0; i < codes.size(); ++i) {
    auto* b = new QToolButton(this);
    b->setCheckable(true);
    b->setIconSize(QSize(32, 24));
    b->setToolTip(QString("Pattern %1").arg(codes[i]));
    patterns_->addButton(b, codes[i]);
    grid->addWidget(b, static_cast<int>(i) / 8, static_cast<int>(i) % 8);
  }
  layout->addLayout(grid);
  connect(patterns_, &QButtonGroup::idClicked, this, [this](int code) { pattern_ = code; });
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Color", this));
  ColorButton = new TColorButton(this);
  row->addWidget(ColorButton);
  row->addStretch();
  layout->addLayout(row);
  connect(ColorButton, &TColorButton::colorPicked, this, [this](int c) {
    color_ = c;
    RefreshSwatches();
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  SetLook(0, 0);
}

QToolButton* TPatternColorEditor::PatternButton(int code) const {
  return static_cast<QToolButton*>(patterns_->button(code));
}

void TPatternColorEditor::SetLook(int pattern, int color) {
  pattern_ = pattern;
  color_ = color;
  ColorButton->SetColor(color);
  if (QToolButton* b = PatternButton(pattern)) {
    b->setChecked(true);
  } else if (QAbstractButton* checked = patterns_->checkedButton()) {
    // A code outside the set keeps its number until the user picks another.
    patterns_->setExclusive(false);
    checked->setChecked(false);
    patterns_->setExclusive(true);
  }
  RefreshSwatches();
}

void TPatternColorEditor::RefreshSwatches() {
  // A hatch in white (or nearly) on white would show nothing; such swatches
  // are drawn grey so that the shapes can still be told apart.
  const QColor colour = ToQColor(color_);
  const QColor hatch = colour.lightness() > 230 ? QColor(Qt::gray) : colour;
  for (QAbstractButton* b : patterns_->buttons()) {
    const int code = patterns_->id(b);
    b->setIcon(QPixmap::fromImage(PatternSwatch(code, code < 2 ? colour : hatch, QSize(32, 24))));
  }
}

bool TPatternColorEditor::Edit(QWidget* parent, int& pattern, int& color) {
  TPatternColorEditor editor(parent);
  editor.SetLook(pattern, color);
  const bool ok = ModalRun ? ModalRun(editor) : editor.exec() == QDialog::Accepted;
  if (!ok) return false;
  pattern = editor.Pattern();
  color = editor.Color();
  return true;
}
