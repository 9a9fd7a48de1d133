#include "app/project_info_dialog.h"

#include <QFormLayout>
#include <QLineEdit>

#include "app/info_window.h"

namespace {
// Information table cell (column, row) per edit; column -1 = none.
constexpr int kLiveCells[10][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {-1, -1}, {1, 0}, {1, 1}, {-1, -1}, {-1, -1}};
const char* const kLabels[10] = {"   Company",       "   Client",       "  Territory", "  Project title",
                                 "  Project dates",  "  Coordinates",   "  Instruments", "  Operators", "", ""};
}  // namespace

TProjectInfoDialog::TProjectInfoDialog(QWidget* parent, TInfoWindow* info) : QDialog(parent), info_(info) {
  setObjectName("Tprjinf");
  setWindowTitle("Project information");
  setWindowFlag(Qt::Tool);
  auto* form = new QFormLayout(this);
  for (int i = 0; i < 10; ++i) {
    Edits[i] = new QLineEdit;
    Edits[i]->setObjectName(QString("Edit%1").arg(i + 1));
    form->addRow(kLabels[i], Edits[i]);
    const int col = kLiveCells[i][0], row = kLiveCells[i][1];
    if (col < 0) continue;
    // textEdited fires only for the user's typing, not for setText.
    connect(Edits[i], &QLineEdit::textEdited, this, [this, col, row](const QString& text) {
      if (info_) info_->SetCell(col, row, text);
    });
  }
  resize(420, 320);
}

void TProjectInfoDialog::Fill(const arofstrM& projectInfo) {
  for (int i = 0; i < 10; ++i)
    Edits[i]->setText(i < static_cast<int>(projectInfo.size()) ? QString::fromStdString(projectInfo[i]) : QString());
}

void TProjectInfoDialog::Store(arofstrM& projectInfo) const {
  if (projectInfo.size() < 10) projectInfo.resize(100);
  for (int i = 0; i < 10; ++i) projectInfo[i] = Edits[i]->text().toStdString();
  if (!info_) return;
  for (int i = 0; i < 4; ++i) info_->SetCell(0, i, Edits[i]->text());
  info_->SetCell(1, 0, Edits[6]->text());
  info_->SetCell(1, 1, Edits[7]->text());
}
