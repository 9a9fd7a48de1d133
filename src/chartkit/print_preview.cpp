#include "chartkit/print_preview.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart_settings_store.h"
#include "chartkit/png_files.h"

bool PrintAsMetafile = false;

namespace {

constexpr int kHandle = 4;  // pixels around an edge that grab it

int Percent(double distance, double length) {
  return length > 0 ? static_cast<int>(std::nearbyint(distance * 100.0 / length)) : 0;
}

int ReadInt(ChartSettingsStore& s, const std::string& sec, const char* key, int def) {
  const std::string t = s.ReadString(sec, key, std::to_string(def));
  try {
    size_t used = 0;
    const int v = std::stoi(t, &used);
    return used == t.size() ? v : def;
  } catch (...) {
    return def;
  }
}

bool LoadPicture(QImage& picture, const QString& file) {
  if (file.toLower().section('.', -1).contains("png")) return LoadPngIntoBitmap(picture, file);
  QImage img;
  if (!img.load(file)) return false;
  picture = img;
  return true;
}

}  // namespace

QImage CompassRose(int k) {
  QImage img(64, 64, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(32, 32);
  p.rotate(45.0 * (std::clamp(k, 1, 8) - 1));
  QPainterPath arrow;
  arrow.moveTo(0, -26);
  arrow.lineTo(9, 12);
  arrow.lineTo(0, 5);
  arrow.lineTo(-9, 12);
  arrow.closeSubpath();
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(Qt::black);
  p.drawPath(arrow);
  p.setFont(QFont("DejaVu Sans", 9, QFont::Bold));
  p.drawText(QRect(-8, -32, 16, 10), Qt::AlignCenter, "N");
  return img;
}

TTeePreviewPanel::TTeePreviewPanel(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setMinimumSize(300, 300);
  KeepRealDimensions = [this] {
    return QMessageBox::question(this, "Confirm", "Would you like to keep real image dimensions?",
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  ChooseLogoFile = [this] { return QFileDialog::getOpenFileName(this, QString(), QString(), "Pictures (*.bmp *.png)"); };
}

PageItem& TTeePreviewPanel::AddItem(int id, int kind, int left, int top, int right, int bottom) {
  auto item = std::make_unique<PageItem>();
  item->ItemId = id;
  item->ItemKind = kind;
  item->Margins[0] = left;
  item->Margins[1] = top;
  item->Margins[2] = right;
  item->Margins[3] = bottom;
  Items.push_back(std::move(item));
  return *Items.back();
}

PageItem* TTeePreviewPanel::FindItem(int id) {
  for (auto& i : Items)
    if (i->ItemId == id) return i.get();
  return nullptr;
}

QRect TTeePreviewPanel::PageRect() const {
  const double ratio = Orientation == QPageLayout::Portrait ? 210.0 / 297.0 : 297.0 / 210.0;
  const int w = width() - 20, h = height() - 20;
  int pw = w, ph = static_cast<int>(w / ratio);
  if (ph > h) {
    ph = h;
    pw = static_cast<int>(h * ratio);
  }
  return QRect((width() - pw) / 2, (height() - ph) / 2, std::max(1, pw), std::max(1, ph));
}

QRect TTeePreviewPanel::ItemRect(const PageItem& item, const QRect& page) {
  const int l = page.left() + static_cast<int>(std::nearbyint(page.width() * item.Margins[0] / 100.0));
  const int t = page.top() + static_cast<int>(std::nearbyint(page.height() * item.Margins[1] / 100.0));
  const int r = page.left() + page.width() - static_cast<int>(std::nearbyint(page.width() * item.Margins[2] / 100.0));
  const int b = page.top() + page.height() - static_cast<int>(std::nearbyint(page.height() * item.Margins[3] / 100.0));
  return QRect(QPoint(l, t), QPoint(std::max(l, r - 1), std::max(t, b - 1)));
}

void TTeePreviewPanel::RenderPage(QPainter& p, const QRect& page) {
  p.fillRect(page, Qt::white);
  for (int i = static_cast<int>(Items.size()) - 1; i >= 0; --i) {
    PageItem& item = *Items[i];
    if (!item.Visible) continue;
    const QRect r = ItemRect(item, page);
    p.save();
    p.setClipRect(r);
    if (item.Draw) item.Draw(p, r);
    if (!item.ItemPicture.isNull()) {
      if (item.ItemStretch)
        p.drawImage(r, item.ItemPicture);
      else
        p.drawImage(r.topLeft(), item.ItemPicture);
    }
    p.restore();
  }
}

void TTeePreviewPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(128, 128, 128));
  const QRect page = PageRect();
  RenderPage(p, page);
  for (auto& i : Items) i->ScreenRect = ItemRect(*i, page);
  if (CurrentItem >= 0 && CurrentItem < static_cast<int>(Items.size())) {
    p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Items[CurrentItem]->ScreenRect);
  }
}

bool TTeePreviewPanel::Print(QPrinter& printer) {
  printer.setPageOrientation(Orientation);
  QPainter p;
  if (!p.begin(&printer)) return false;
  // Items are laid out on the page at screen scale (so fonts keep their
  // proportions) and the painter scales them onto the paper.
  const QRect paper = p.viewport();
  const int w = 800, h = std::max(1, w * paper.height() / std::max(1, paper.width()));
  p.setWindow(0, 0, w, h);
  RenderPage(p, QRect(0, 0, w, h));
  return p.end();
}

bool TTeePreviewPanel::SavePage(const QString& fileName, bool png) {
  const QRect page = PageRect();
  QImage img(page.size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    RenderPage(p, QRect(QPoint(0, 0), page.size()));
  }
  // Written as a bitmap first, then turned into PNG in place when asked.
  if (!img.save(fileName, "BMP") || !SetBmpFileResolution(fileName, 300)) return false;
  return png ? ConvertBmpFileToPng(fileName) : true;
}

void TTeePreviewPanel::SavePageItems(ChartSettingsStore& store, const std::string& prefix) const {
  for (const auto& i : Items) {
    const std::string sec = prefix + std::to_string(i->ItemId);
    store.WriteString(sec, "left", std::to_string(i->Margins[0]));
    store.WriteString(sec, "right", std::to_string(i->Margins[2]));
    store.WriteString(sec, "top", std::to_string(i->Margins[1]));
    store.WriteString(sec, "bottom", std::to_string(i->Margins[3]));
    store.WriteString(sec, "filename", i->ItemPictureFile.toStdString());
    store.WriteString(sec, "stre", i->ItemStretch ? "1" : "0");
  }
}

void TTeePreviewPanel::LoadPageItems(ChartSettingsStore& store, const std::string& prefix) {
  for (auto& i : Items) {
    const std::string sec = prefix + std::to_string(i->ItemId);
    int m[4] = {ReadInt(store, sec, "left", i->Margins[0]), ReadInt(store, sec, "top", i->Margins[1]),
                ReadInt(store, sec, "right", i->Margins[2]), ReadInt(store, sec, "bottom", i->Margins[3])};
    // Margins outside the page are a damaged setting: the item stays where the sheet put it.
    if (std::all_of(m, m + 4, [](int v) { return v >= -50 && v <= 100; }) && m[0] + m[2] < 100 &&
        m[1] + m[3] < 100)
      std::copy(m, m + 4, i->Margins);
    i->ItemStretch = ReadInt(store, sec, "stre", i->ItemStretch ? 1 : 0) != 0;
    i->ItemPictureFile = QString::fromStdString(store.ReadString(sec, "filename", ""));
    if (!i->ItemPictureFile.isEmpty()) LoadPicture(i->ItemPicture, i->ItemPictureFile);
  }
  update();
}

void TTeePreviewPanel::SetMarginsFromRect(PageItem& item, const QRect& r) {
  const QRect page = PageRect();
  item.Margins[0] = Percent(r.left() - page.left(), page.width());
  item.Margins[1] = Percent(r.top() - page.top(), page.height());
  item.Margins[2] = Percent(page.right() - r.right(), page.width());
  item.Margins[3] = Percent(page.bottom() - r.bottom(), page.height());
}

int TTeePreviewPanel::HandleAt(const PageItem& item, QPoint p) const {
  const QRect r = item.ScreenRect;
  if (!r.adjusted(-kHandle, -kHandle, kHandle, kHandle).contains(p)) return 0;
  const bool l = std::abs(p.x() - r.left()) <= kHandle, ri = std::abs(p.x() - r.right()) <= kHandle;
  const bool t = std::abs(p.y() - r.top()) <= kHandle, b = std::abs(p.y() - r.bottom()) <= kHandle;
  if (l && t) return 6;
  if (ri && t) return 7;
  if (ri && b) return 8;
  if (l && b) return 9;
  if (l) return 1;
  if (t) return 2;
  if (ri) return 3;
  if (b) return 4;
  return r.contains(p) ? 5 : 0;
}

QString TTeePreviewPanel::HintAt(QPoint p) const {
  for (const auto& i : Items) {
    if (!i->Visible || !i->ScreenRect.contains(p)) continue;
    if (i->ItemKind == kItemPicture) return "Upload your logo here(right click)";
    if (i->ItemKind == kItemTable) return "Use right click for  table editing";
    return "Use mouse to move or change size";
  }
  return QString();
}

void TTeePreviewPanel::PagePress(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers) {
  for (auto& i : Items) i->ScreenRect = ItemRect(*i, PageRect());
  const bool onHandle = CurrentItem >= 0 && CurrentItem < static_cast<int>(Items.size()) &&
                        HandleAt(*Items[CurrentItem], p) != 0 && HandleAt(*Items[CurrentItem], p) != 5;
  if (!onHandle || button == Qt::RightButton) {
    CurrentItem = -1;
    for (size_t k = 0; k < Items.size(); ++k)
      if (Items[k]->Visible && Items[k]->ScreenRect.contains(p)) {
        // The item found comes to the front of the list.
        std::swap(Items[0], Items[k]);
        CurrentItem = 0;
        break;
      }
  }
  if (CurrentItem < 0) return;
  PageItem& front = *Items[CurrentItem];
  if (button == Qt::RightButton) {
    if (front.ItemKind == kItemTable && front.OnTableEdit) {
      front.OnTableEdit(front);
      update();
    } else if (front.ItemKind == kItemPicture) {
      PendingPictureKind = -1;
      CurrentPictureItem = front.ItemId;
      QMenu* m = PictureMenu();
      if (PopupMenu)
        PopupMenu(m, mapToGlobal(p));
      else
        m->popup(mapToGlobal(p));
    }
    return;
  }
  if (button == Qt::LeftButton) {
    drag_ = HandleAt(front, p);
    dragStart_ = p;
    dragRect_ = front.ScreenRect;
  }
  update();
}

void TTeePreviewPanel::PageMove(QPoint p, Qt::KeyboardModifiers mods) {
  if (drag_ == 0 || CurrentItem < 0 || CurrentItem >= static_cast<int>(Items.size())) {
    setToolTip(HintAt(p));
    return;
  }
  const QRect page = PageRect();
  const QPoint d = p - dragStart_;
  QRect r = dragRect_;
  const double aspect = dragRect_.height() > 0 ? static_cast<double>(dragRect_.width()) / dragRect_.height() : 1;
  switch (drag_) {
    case 1:
      r.setLeft(std::min(r.right() - 2, dragRect_.left() + d.x()));
      break;
    case 2:
      r.setTop(std::min(r.bottom() - 2, dragRect_.top() + d.y()));
      break;
    case 3:
      r.setRight(std::max(r.left() + 2, dragRect_.right() + d.x()));
      break;
    case 4:
      r.setBottom(std::max(r.top() + 2, dragRect_.bottom() + d.y()));
      break;
    case 5:
      r.translate(d);
      break;
    default: {
      // Corners move two edges, stay inside the page and do not pass the opposite edges.
      const bool left = drag_ == 6 || drag_ == 9, top = drag_ == 6 || drag_ == 7;
      if (left)
        r.setLeft(std::clamp(dragRect_.left() + d.x(), page.left(), r.right() - 2));
      else
        r.setRight(std::clamp(dragRect_.right() + d.x(), r.left() + 2, page.right()));
      if (top)
        r.setTop(std::clamp(dragRect_.top() + d.y(), page.top(), r.bottom() - 2));
      else
        r.setBottom(std::clamp(dragRect_.bottom() + d.y(), r.top() + 2, page.bottom()));
      break;
    }
  }
  // Ctrl keeps the proportions: the neighbouring edge follows.
  if ((mods & Qt::ControlModifier) && drag_ >= 1 && drag_ <= 4) {
    if (drag_ == 1 || drag_ == 3)
      r.setBottom(r.top() + static_cast<int>(std::nearbyint(r.width() / aspect)));
    else
      r.setRight(r.left() + static_cast<int>(std::nearbyint(r.height() * aspect)));
  }
  SetMarginsFromRect(*Items[CurrentItem], r);
  Items[CurrentItem]->ScreenRect = ItemRect(*Items[CurrentItem], page);
  update();
}

void TTeePreviewPanel::PageRelease() { drag_ = 0; }

void TTeePreviewPanel::mousePressEvent(QMouseEvent* e) { PagePress(e->pos(), e->button(), e->modifiers()); }
void TTeePreviewPanel::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::RightButton) return;
  PageMove(e->pos(), e->modifiers());
}
void TTeePreviewPanel::mouseReleaseEvent(QMouseEvent*) { PageRelease(); }

QMenu* TTeePreviewPanel::PictureMenu() {
  if (pictureMenu_) return pictureMenu_;
  pictureMenu_ = new QMenu(this);
  pictureMenu_->addAction("User logo", this, [this] {
    const QString f = ChooseLogoFile ? ChooseLogoFile() : QString();
    if (!f.isEmpty()) ChoosePicture(0, f);
  });
  pictureMenu_->addSeparator();
  pictureMenu_->addAction("MAP", this, [this] { ChoosePicture(9); });
  const char* names[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  for (int k = 1; k <= 8; ++k)
    pictureMenu_->addAction(QString("compass ") + names[k - 1], this, [this, k] { ChoosePicture(k); });
  return pictureMenu_;
}

void TTeePreviewPanel::ChoosePicture(int kind, const QString& file) {
  PageItem* target = FindItem(CurrentPictureItem);
  if (!target) return;
  QImage picture;
  if (kind == 0) {
    if (!LoadPicture(picture, file)) return;
    PendingPictureFile = file;
  } else if (kind == 9) {
    if (!MapPictureSource) return;
    const QRect r = ItemRect(*target, PageRect());
    picture = MapPictureSource(r.width(), r.height());
    if (picture.isNull()) return;
    PendingPictureFile.clear();
  } else if (kind >= 1 && kind <= 8) {
    picture = CompassRose(kind);
    PendingPictureFile.clear();
  } else {
    return;
  }
  PendingPicture = picture;
  PendingPictureKind = kind;
  PlacePendingPicture();
}

void TTeePreviewPanel::PlacePendingPicture() {
  PageItem* item = FindItem(CurrentPictureItem);
  if (!item || PendingPicture.isNull()) return;
  const QRect page = PageRect();
  QRect frame = ItemRect(*item, page);
  const QSize pic = PendingPicture.size();
  const bool fit = PendingPictureKind == 9 || (PendingPictureKind == 0 && !(KeepRealDimensions && KeepRealDimensions()));
  if (fit) {
    item->ItemStretch = true;
    if (frame.width() * 1.2 >= pic.width() && frame.height() * 1.2 >= pic.height()) {
      frame.setSize(pic);
    } else if (static_cast<double>(frame.width()) / std::max(1, frame.height()) >= 1 ||
               static_cast<double>(pic.width()) / std::max(1, pic.height()) >= 1) {
      frame.setHeight(static_cast<int>(std::nearbyint(frame.width() * pic.height() / double(std::max(1, pic.width())))));
    } else {
      frame.setWidth(static_cast<int>(std::nearbyint(frame.height() * pic.width() / double(std::max(1, pic.height())))));
    }
  } else {
    item->ItemStretch = false;
    frame.setSize(pic);
  }
  if (PendingPictureKind == 0 || PendingPictureKind == 9) item->ItemPictureFile = PendingPictureFile;
  SetMarginsFromRect(*item, frame);
  item->ItemPicture = PendingPicture;
  update();
}

TPrintPreviewWindow::TPrintPreviewWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Print preview");
  auto* top = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* print = new QPushButton("Print");
  auto* save = new QPushButton("Save");
  MetafileBox = new QCheckBox("print as metafile");
  MetafileBox->setChecked(PrintAsMetafile);
  bar->addWidget(print);
  bar->addWidget(save);
  bar->addWidget(MetafileBox);
  bar->addStretch();
  top->addLayout(bar);
  Page = new TTeePreviewPanel;
  top->addWidget(Page, 1);
  connect(print, &QPushButton::clicked, this, [this] { PrintClicked(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveClicked(); });
  connect(MetafileBox, &QCheckBox::toggled, this, [](bool on) { PrintAsMetafile = on; });
}

void TPrintPreviewWindow::PrintClicked() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(Page->Orientation);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) Page->Print(printer);
}

void TPrintPreviewWindow::SaveClicked() {
  QString filter;
  QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "Bitmap files (*.bmp);;PNG files (*.png)",
                                              &filter);
  if (name.isEmpty()) return;
  const bool png = filter.startsWith("PNG");
  const QString ext = png ? ".png" : ".bmp";
  if (!name.endsWith(ext, Qt::CaseInsensitive)) name += ext;
  if (!Page->SavePage(name, png))
    QMessageBox::warning(this, "Print preview", "Cannot write " + name);
}
