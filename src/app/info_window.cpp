/*
 * Shows a small grid of editable texts and moves it to and from tab-separated text files. The
 * toolbar handlers ask for a file name and pass it to LoadFromFile or SaveToFile, which hand back
 * a failure text that the handlers then show. Both file methods reach the grid through Cell and
 * SetCell, which cover cells that have no item yet. Closing the window commits an open editor
 * first, so the last typed text is in the grid.
 */
#include "app/info_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <sstream>
#include <vector>

#include "app/app_state.h"
#include "core/atomic_file.h"
#include "core/prompt.h"

namespace {
constexpr int kCols = 2, kRows = 4;

// Keeps one cell on one line of the file. The backslash is escaped too, so that a typed backslash
// followed by n does not come back as a line break.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char n = text[++i];
    // A character with no special meaning stands for itself, which also turns a doubled backslash
    // into one.
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}
}  // namespace

TInfoWindow::TInfoWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Tinfofrm");
  setWindowTitle("Information");
  AdvStringGrid1 = new QTableWidget(kRows, kCols, this);
  AdvStringGrid1->horizontalHeader()->hide();
  AdvStringGrid1->verticalHeader()->hide();
  for (int c = 0; c < kCols; ++c) AdvStringGrid1->setColumnWidth(c, 400);
  auto* tools = new QToolBar(this);
  tools->addAction("Load", this, [this] { LoadClicked(); });
  tools->addAction("Save", this, [this] { SaveClicked(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tools);
  layout->addWidget(AdvStringGrid1);
  resize(820, 180);
}

QString TInfoWindow::Cell(int col, int row) const {
  QTableWidgetItem* item = AdvStringGrid1->item(row, col);
  return item ? item->text() : QString();
}

void TInfoWindow::SetCell(int col, int row, const QString& text) {
  QTableWidgetItem* item = AdvStringGrid1->item(row, col);
  // The table creates no items by itself; it owns the one handed over here.
  if (!item) AdvStringGrid1->setItem(row, col, item = new QTableWidgetItem);
  item->setText(text);
}

bool TInfoWindow::SaveToFile(const std::string& fileName, std::string* message) const {
  std::string text;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      text += std::to_string(c) + "\t" + std::to_string(r) + "\t" + Escape(Cell(c, r).toStdString()) + "\n";
  if (!WriteFileAtomically(fileName, text, nullptr)) {
    if (message) *message = "Cannot Create " + fileName;
    return false;
  }
  return true;
}

bool TInfoWindow::LoadFromFile(const std::string& fileName, std::string* message) {
  std::string contents;
  if (!ReadWholeFile(fileName, contents, nullptr)) {
    if (message) *message = "Cannot open file " + fileName;
    return false;
  }
  std::vector<std::pair<std::pair<int, int>, std::string>> cells;
  std::istringstream in(contents);
  std::string line;
  while (std::getline(in, line)) {
    // Drops the carriage return of files with CR LF line ends. One that belongs to a cell was
    // written as an escape and is not touched.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // With no first tab, b stays npos as well, so the line is skipped below.
    size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;
    int c = -1, r = -1;
    try {
      c = std::stoi(line.substr(0, a));
      r = std::stoi(line.substr(a + 1, b - a - 1));
    } catch (...) {
      // std::stoi throws on text that is no number or is out of int range; such a line is skipped
      // and the rest is still read.
      continue;
    }
    if (c < 0 || c >= kCols || r < 0 || r >= kRows) continue;
    cells.push_back({{c, r}, Unescape(line.substr(b + 1))});
  }
  // The grid is cleared only after the whole file has been read. Cells the file lacks end up
  // empty, and of two lines for the same cell the later wins.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) SetCell(c, r, QString());
  for (const auto& [pos, text] : cells) SetCell(pos.first, pos.second, QString::fromStdString(text));
  return true;
}

void TInfoWindow::LoadClicked() {
  QString name = QFileDialog::getOpenFileName(this, "Load", QString(), "Table files (*.tbl)");
  if (name.isEmpty()) return;
  std::string message;
  if (!LoadFromFile(name.toStdString(), &message)) CurrentPrompt().ShowMessage(message);
}

void TInfoWindow::SaveClicked() {
  QString name = QFileDialog::getSaveFileName(this, "Save", QString(), "Table files (*.tbl)");
  if (name.isEmpty()) return;
  std::string file = WithoutExtension(name.toStdString()) + ".tbl";
  std::string message;
  if (!SaveToFile(file, &message)) CurrentPrompt().ShowMessage(message);
}

void TInfoWindow::CommitEditing() {
  // Moving the current cell closes an open editor and commits its text.
  QModelIndex current = AdvStringGrid1->currentIndex();
  AdvStringGrid1->setCurrentIndex(QModelIndex());
  AdvStringGrid1->setCurrentIndex(current);
  AdvStringGrid1->viewport()->update();
}

void TInfoWindow::closeEvent(QCloseEvent* event) {
  CommitEditing();
  QWidget::closeEvent(event);
}
