/*
 * Lets the user edit one LevelSet through a five-column table. The set is the single source:
 * FillLevelsGrid copies it into the table, the itemChanged handler writes edits back, and
 * LevelColorsDelegate reads the colours straight from it at paint time. Mouse presses and moves on
 * the grid and its header reach the form through eventFilter, which turns them into HeaderClick,
 * CellRightClick or a new hint. The caller fills the set and the two palette pointers; after the
 * set is changed from outside, FillLevelsGrid has to run before the table shows it.
 */
#include "sections/ui/level_editor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "chartkit/chart_styles.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "sections/ui/palette_editor.h"
#include "sections/ui/section_common.h"

arofdoubleM ContourValues;
bool ContourLogScale = false;

std::function<QColor(const QColor&)> Tcontsetfrm::ChooseColor = [](const QColor& c) {
  return QColorDialog::getColor(c);
};

namespace {

// Column 1 in two halves (the bands below and above the level), column 2 a
// line in the isoline's colour.
class LevelColorsDelegate : public QStyledItemDelegate {
 public:
  // The form is both parent and data source, so the delegate cannot outlive the set it reads. No
  // colours are copied: after a colour change a viewport update is enough.
  LevelColorsDelegate(Tcontsetfrm* form) : QStyledItemDelegate(form), form_(form) {}
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    const LevelSet& s = form_->Set;
    const int k = i.row();
    // Row k lies between bands k and k + 1, so 5 levels go with 6 fill colours and the last row
    // shows colours 4 and 5. A row without a second band falls through to the default painting.
    if (i.column() == 1 && k + 1 < static_cast<int>(s.FillColors.size())) {
      const QRect r = o.rect;
      p->fillRect(QRect(r.left(), r.top(), r.width(), r.height() / 2), ToQColor(s.FillColors[k]));
      // The lower half takes what the integer division leaves over: a cell 25 pixels high splits
      // into 12 and 13, with no unpainted line.
      p->fillRect(QRect(r.left(), r.top() + r.height() / 2, r.width(), r.height() - r.height() / 2),
                  ToQColor(s.FillColors[k + 1]));
      return;
    }
    if (i.column() == 2 && k < static_cast<int>(s.IsoColors.size())) {
      p->setPen(QPen(ToQColor(s.IsoColors[k]), 2));
      p->drawLine(o.rect.left() + 2, o.rect.center().y(), o.rect.right() - 2, o.rect.center().y());
      return;
    }
    QStyledItemDelegate::paint(p, o, i);
  }

 private:
  Tcontsetfrm* form_;
};

}  // namespace

Tcontsetfrm::Tcontsetfrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Edit levels");
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  auto* load = new QPushButton("Load", this);
  load->setToolTip("Load levels from file");
  auto* save = new QPushButton("Save", this);
  save->setToolTip("Save levels to file");
  buttons->addWidget(load);
  buttons->addWidget(save);
  buttons->addStretch();
  layout->addLayout(buttons);
  AdvStringGrid1 = new QTableWidget(this);
  AdvStringGrid1->setColumnCount(5);
  AdvStringGrid1->setHorizontalHeaderLabels({"N", "Fill", "Line", "Level", "Visible"});
  AdvStringGrid1->verticalHeader()->hide();
  // Narrow number and colour columns leave "Visible" in view at the dialog's
  // own size; the last column takes what width is left.
  AdvStringGrid1->setColumnWidth(0, 36);
  AdvStringGrid1->setColumnWidth(1, 64);
  AdvStringGrid1->setColumnWidth(2, 64);
  AdvStringGrid1->setColumnWidth(3, 110);
  AdvStringGrid1->horizontalHeader()->setStretchLastSection(true);
  AdvStringGrid1->setItemDelegate(new LevelColorsDelegate(this));
  AdvStringGrid1->setToolTip("Use right click on table to change contour colors");
  // The hint follows the pointer over the grid and its header.
  for (QWidget* w : {AdvStringGrid1->horizontalHeader()->viewport(), AdvStringGrid1->viewport()}) {
    // Mouse events of an item view arrive at its viewport, so the filter sits there and not on the
    // table. Without tracking, moves would come in only while a button is held.
    w->installEventFilter(this);
    w->setMouseTracking(true);
  }
  layout->addWidget(AdvStringGrid1);
  connect(AdvStringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // FillLevelsGrid sets check states on items already in the table, which emits itemChanged. The
    // flag keeps those signals from being taken for the user's edits.
    if (filling_) return;
    const int k = item->row();
    if (k < 0 || k >= static_cast<int>(Set.Levels.size())) return;
    if (item->column() == 3) {
      const double v = StrToFloatOrMissing(item->text().toStdString(), false, 0, 0);
      // Text that gives MissingValue leaves the level alone. The refill runs in both cases, so the
      // cell returns to the stored value in the grid's own format.
      if (v != MissingValue) {
        Set.Levels[k] = v;
        Changed = true;
      }
      FillLevelsGrid();
    } else if (item->column() == 4 && k < static_cast<int>(Set.LevelVisible.size())) {
      Set.LevelVisible[k] = item->checkState() == Qt::Checked;
    }
  });
  connect(load, &QPushButton::clicked, this, [this] {
    const SectionFileChoice c = SectionFileDialog(false, "Load levels", {"Level files[*.lvl, *.clr] (*.lvl *.lev *.clr)"});
    std::string message;
    // An empty file name ends the command without a message; otherwise a failed load shows the
    // text that LoadLevels passed back.
    if (!c.File.isEmpty() && !LoadLevels(c.File.toStdString(), &message)) CurrentPrompt().ShowMessage(message);
  });
  connect(save, &QPushButton::clicked, this, [this] {
    const SectionFileChoice c = SectionFileDialog(true, "Save levels", {"Levels files (*.lvl)"});
    std::string message;
    if (!c.File.isEmpty() && !SaveLevels(WithExtension(c.File.toStdString(), ".lvl"), &message))
      CurrentPrompt().ShowMessage(message);
  });
  resize(420, 480);
}

void Tcontsetfrm::FillLevelsGrid() {
  filling_ = true;
  const int n = static_cast<int>(Set.Levels.size());
  // A set whose flags do not match its levels in number starts with all isolines shown. This also
  // makes the index k valid for the flags in the loop below.
  if (static_cast<int>(Set.LevelVisible.size()) != n) Set.LevelVisible.assign(n, 1);
  AdvStringGrid1->setRowCount(n);
  for (int k = 0; k < n; ++k) {
    auto cell = [&](int column, const QString& text, bool editable) {
      auto* item = new QTableWidgetItem(text);
      item->setTextAlignment(Qt::AlignCenter);
      // Only the level cells can be selected and edited. The colour cells stay enabled but empty,
      // since the delegate paints them, and column 4 gets its own flags below.
      Qt::ItemFlags flags = Qt::ItemIsEnabled;
      if (editable) flags |= Qt::ItemIsEditable | Qt::ItemIsSelectable;
      item->setFlags(flags);
      // The table takes ownership of the item and deletes the one it replaces, so refilling leaks
      // nothing.
      AdvStringGrid1->setItem(k, column, item);
      return item;
    };
    cell(0, QString::number(k + 1), false);
    cell(1, QString(), false);
    cell(2, QString(), false);
    cell(3, QString::fromStdString(FloatToStrFixed(Set.Levels[k], 1, true)), true);
    QTableWidgetItem* v = cell(4, QString(), false);
    v->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    v->setCheckState(Set.LevelVisible[k] ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
  AdvStringGrid1->viewport()->update();
}

// Positions run from 0 to 100 in equal steps: three colours land on 0, 50 and 100, a single one on
// 0. A null palette or an empty colour list is passed over, leaving that palette as it was.
void Tcontsetfrm::RebuildPalettes() {
  auto spread = [](TGradPalette* p, const arofintM& colors) {
    if (!p || colors.empty()) return;
    p->Colors = colors;
    p->Positions.assign(colors.size(), 0.0);
    for (size_t i = 0; i < colors.size(); ++i) p->Positions[i] = colors.size() > 1 ? i * 100.0 / (colors.size() - 1) : 0.0;
  };
  spread(FillPalette, Set.FillColors);
  spread(IsoPalette, Set.IsoColors);
}

bool Tcontsetfrm::LoadLevels(const std::string& fileName, std::string* message) {
  // On failure the palettes, the grid and Changed are left untouched, and the reason is in message
  // if the caller gave one.
  if (!LoadLevelsFile(fileName, Set, message)) return false;
  RebuildPalettes();
  FillLevelsGrid();
  Changed = true;
  return true;
}

bool Tcontsetfrm::SaveLevels(const std::string& fileName, std::string* message) {
  // Editing works on the Levels array, so the separate count is brought in line before the set is
  // written.
  Set.NumLevels = static_cast<int>(Set.Levels.size());
  return SaveLevelsLvl(fileName, Set, message);
}

void Tcontsetfrm::AutomaticLevelsCommand() {
  // The dialog starts from the first and last level, which an empty set does not have.
  if (Set.Levels.empty()) return;
  QDialog d(this);
  d.setObjectName("mimalevfrm");
  d.setWindowTitle("Automatic");
  auto* form = new QFormLayout(&d);
  auto* lo = new QLineEdit(QString::fromStdString(FloatToStrFixed(Set.Levels.front(), 1, true)), &d);
  auto* hi = new QLineEdit(QString::fromStdString(FloatToStrFixed(Set.Levels.back(), 1, true)), &d);
  lo->setObjectName("Edit1");
  hi->setObjectName("Edit2");
  auto* log = new QCheckBox("  Logarithmic", &d);
  log->setObjectName("CheckBox1");
  auto* apply = new QPushButton("Apply", &d);
  form->addRow("  Minimal value", lo);
  form->addRow("  Maximal value", hi);
  form->addRow(log);
  form->addRow(apply);
  connect(apply, &QPushButton::clicked, &d, &QDialog::accept);
  if (SectionDialogExec(d) != QDialog::Accepted) return;
  arofdoubleM levels;
  // The present number of levels is passed on, so colours and visibility flags can keep their
  // rows. The result goes to a local array first: when the call refuses the input, the set stays
  // as it is.
  if (!AutomaticLevels(static_cast<int>(Set.Levels.size()), StrToFloatOrMissing(lo->text().toStdString(), false, 0, 0),
                       StrToFloatOrMissing(hi->text().toStdString(), false, 0, 0), log->isChecked(), levels))
    return;
  Set.Levels = levels;
  Changed = true;
  FillLevelsGrid();
}

void Tcontsetfrm::HeaderClick(int column, Qt::MouseButton button) {
  if (column == 4) {
    // The left button writes 1 to every flag, any other button 0; the refill then brings the check
    // boxes up to date.
    std::fill(Set.LevelVisible.begin(), Set.LevelVisible.end(), button == Qt::LeftButton ? 1 : 0);
    FillLevelsGrid();
  } else if (button == Qt::RightButton && column == 3) {
    AutomaticLevelsCommand();
  } else if (button == Qt::RightButton && (column == 1 || column == 2)) {
    EditPalette(column == 2);
  }
}

void Tcontsetfrm::CellRightClick(int row, int column, bool upperHalf) {
  if (row < 0 || row >= static_cast<int>(Set.Levels.size())) return;
  int* target = nullptr;
  if (column == 2 && row < static_cast<int>(Set.IsoColors.size())) target = &Set.IsoColors[row];
  if (column == 1) {
    // Same split as in the delegate: on row 4 the upper half means fill colour 4, the lower half
    // colour 5. An index past the end leaves target null and the click has no effect.
    const int k = upperHalf ? row : row + 1;
    if (k < static_cast<int>(Set.FillColors.size())) target = &Set.FillColors[k];
  }
  if (!target) return;
  const QColor c = ChooseColor(ToQColor(*target));
  // Cancelling the colour dialog gives an invalid colour, which must not overwrite the stored one.
  if (c.isValid()) *target = FromQColor(c);
  AdvStringGrid1->viewport()->update();
}

void Tcontsetfrm::EditPalette(bool isolines) {
  TGradPalette* p = isolines ? IsoPalette : FillPalette;
  if (!p) return;
  Tgradfrmsetup editor(this);
  editor.Palette = p;
  // The histogram is handed over in a global, so it has to be set before the editor loads the
  // palette, and it is cleared once editing is finished so that it does not linger for another use
  // of the editor.
  PaletteValueHistogram = BuildLevelHistogram(Set.Levels, ContourValues, ContourLogScale);
  editor.LoadFromPalette();
  SectionDialogExec(editor);
  editor.FinishEditing();
  PaletteValueHistogram.clear();
  arofintM& colors = isolines ? Set.IsoColors : Set.FillColors;
  const int n = static_cast<int>(colors.size());
  // The editor works on the palette itself, so the level colours are sampled again from it however
  // the dialog was closed. The argument is one less than the number of colours: 11 for a set of
  // 12.
  if (n > 0) colors = p->GetContinuousColorTable(n - 1);
  AdvStringGrid1->viewport()->update();
}

QString Tcontsetfrm::GridHint(int row, int column) {
  if (column != 1 && column != 2) return QString();
  return row < 0 ? "Use right click for palette setup" : "Use right click to set specific color";
}

bool Tcontsetfrm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseMove) {
    // What a right click does where the pointer is: the grid's hint.
    const auto* m = static_cast<QMouseEvent*>(e);
    const QPoint at = m->position().toPoint();
    QHeaderView* header = AdvStringGrid1->horizontalHeader();
    QString hint;
    if (watched == header->viewport()) {
      hint = GridHint(-1, header->logicalIndexAt(at));
    } else if (watched == AdvStringGrid1->viewport()) {
      const QModelIndex i = AdvStringGrid1->indexAt(at);
      if (i.isValid()) hint = GridHint(i.row(), i.column());
    } else {
      return QDialog::eventFilter(watched, e);
    }
    // The tip is touched only when its text changes, not on every pixel the pointer moves.
    if (hint != AdvStringGrid1->toolTip()) {
      AdvStringGrid1->setToolTip(hint);
      // A hint already showing changes with the place (or goes) at once.
      if (QToolTip::isVisible()) {
        if (hint.isEmpty())
          QToolTip::hideText();
        else
          QToolTip::showText(m->globalPosition().toPoint(), hint, AdvStringGrid1);
      }
    }
    return QDialog::eventFilter(watched, e);
  }
  if (e->type() != QEvent::MouseButtonPress) return QDialog::eventFilter(watched, e);
  const auto* m = static_cast<QMouseEvent*>(e);
  if (watched == AdvStringGrid1->horizontalHeader()->viewport()) {
    HeaderClick(AdvStringGrid1->horizontalHeader()->logicalIndexAt(m->pos()), m->button());
    // Header presses are consumed here, so the header's own press handling, such as resizing a
    // column, does not start.
    return true;
  }
  if (watched == AdvStringGrid1->viewport() && m->button() == Qt::RightButton) {
    const QModelIndex i = AdvStringGrid1->indexAt(m->pos());
    if (i.isValid()) {
      const QRect r = AdvStringGrid1->visualRect(i);
      // Both the event position and visualRect are in viewport coordinates, so they compare
      // directly. Left presses are not handled here and go on to the table, which needs them for
      // editing and for the check boxes.
      CellRightClick(i.row(), i.column(), m->pos().y() < r.center().y());
    }
    return true;
  }
  return QDialog::eventFilter(watched, e);
}
