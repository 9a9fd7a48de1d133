#include "exchange/ui/output_scales_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/prompt.h"

namespace {
const char* const kCaptions[3] = {"Horizontal scale      1 unit : ", "Vertical scale          1 unit : ",
                                  "Scale                      1 meter : "};
const char* const kNames[3] = {"Horizontal scale", "Vertical scale", "Scale"};
}  // namespace

Tcadoutp::Tcadoutp(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Output scales");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Qorv                         CAD"), 0, 0, 1, 3);
  QLineEdit** edits[3] = {&Edit1, &Edit2, &Edit3};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(kCaptions[i]), i + 1, 0);
    *edits[i] = new QLineEdit("1");
    (*edits[i])->setObjectName(QString("Edit%1").arg(i + 1));
    grid->addWidget(*edits[i], i + 1, 1);
    grid->addWidget(new QLabel("unit"), i + 1, 2);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 4, 0, 1, 3);
}

std::optional<double> Tcadoutp::ScaleOf(const QLineEdit* Edit) {
  const double v = StrToFloatOrMissing(Edit->text().trimmed().toStdString(), true, 0, 0);
  if (v == MissingValue || !std::isfinite(v) || v <= 0 || v > 1e6) return std::nullopt;
  return v;
}

double Tcadoutp::Horizontal() const { return ScaleOf(Edit1).value_or(1.0); }
double Tcadoutp::Vertical() const { return ScaleOf(Edit2).value_or(1.0); }
double Tcadoutp::Metre() const { return ScaleOf(Edit3).value_or(1.0); }

void Tcadoutp::accept() {
  QLineEdit* edits[3] = {Edit1, Edit2, Edit3};
  for (int i = 0; i < 3; ++i) {
    if (ScaleOf(edits[i])) continue;
    CurrentPrompt().ShowMessage(std::string(kNames[i]) + ": \"" +
                                edits[i]->text().toStdString() + "\" is not a scale (a number above 0, at most 1000000)");
    edits[i]->setFocus();
    edits[i]->selectAll();
    return;
  }
  QDialog::accept();
}
