#pragma once
// The print preview page: several page items (charts, tables as pictures,
// picture frames) share one sheet of paper. Each item lies inside the page
// by its print margins in percent of the page; the user moves and resizes
// items with the mouse, edits tables and puts pictures (a logo, a map, a
// compass rose) into frames by a right click. The places, pictures and
// stretch flags are kept in the settings per sheet, and the page is printed
// through any QPrinter (PDF included) or saved as a BMP or PNG picture.

#include <QDialog>
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ChartSettingsStore;
class QCheckBox;
class QMenu;
class QPainter;
class QPrinter;

inline constexpr int kItemTable = 2;    // right click edits it
inline constexpr int kItemPicture = 3;  // right click offers pictures

struct PageItem {
  int ItemId = 0;
  int ItemKind = 0;
  int Margins[4] = {10, 10, 10, 10};  // left, top, right, bottom, percent of the page
  QImage ItemPicture;
  QString ItemPictureFile;
  bool ItemStretch = true;
  bool Visible = true;
  QRect ScreenRect;  // where the item lies on the preview now (hit tests)
  // Draws the item's content into its rectangle (on screen, into a picture or onto paper).
  std::function<void(QPainter&, const QRect&)> Draw;
  std::function<void(PageItem&)> OnTableEdit;
};

class TTeePreviewPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TTeePreviewPanel(QWidget* parent = nullptr);

  std::vector<std::unique_ptr<PageItem>> Items;
  QPageLayout::Orientation Orientation = QPageLayout::Portrait;
  int CurrentItem = -1;

  PageItem& AddItem(int id, int kind, int left, int top, int right, int bottom);
  PageItem* FindItem(int id);

  // The page rectangle on the widget (A4 proportions, centred).
  QRect PageRect() const;
  // The rectangle of an item inside a page rectangle.
  static QRect ItemRect(const PageItem& item, const QRect& page);
  // Draws every item onto a page rectangle (white page, items in list order
  // from the last to the first, so the front item is drawn last).
  void RenderPage(QPainter& p, const QRect& page);
  bool Print(QPrinter& printer);
  // The page as shown, written as a BMP of 300 dots per inch, or as PNG.
  bool SavePage(const QString& fileName, bool png);

  void SavePageItems(ChartSettingsStore& store, const std::string& prefix) const;
  void LoadPageItems(ChartSettingsStore& store, const std::string& prefix);

  // Mouse handling, also callable from tests (widget coordinates).
  void PagePress(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void PageMove(QPoint p, Qt::KeyboardModifiers mods);
  void PageRelease();
  QString HintAt(QPoint p) const;

  // Picture menu of frames; the chosen picture goes into PlacePendingPicture.
  QImage PendingPicture;
  int PendingPictureKind = -1;  // -1 none, 0 user logo, 1..8 compass roses, 9 map
  QString PendingPictureFile;
  int CurrentPictureItem = 0;
  std::function<QImage(int width, int height)> MapPictureSource;
  QMenu* PictureMenu();
  void ChoosePicture(int kind, const QString& file = QString());
  // Asked for a user logo: true keeps the real dimensions (tests answer it).
  std::function<bool()> KeepRealDimensions;
  std::function<QString()> ChooseLogoFile;
  void PlacePendingPicture();
  std::function<void(QMenu*, QPoint)> PopupMenu;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void SetMarginsFromRect(PageItem& item, const QRect& r);
  int HandleAt(const PageItem& item, QPoint p) const;
  QMenu* pictureMenu_ = nullptr;
  int drag_ = 0;  // 0 none, 1 left, 2 top, 3 right, 4 bottom, 5 whole, 6.. corners
  QPoint dragStart_;
  QRect dragRect_;
};

// A compass rose (k = 1 N .. 8 NW): a north arrow turned by 45 degrees per step.
QImage CompassRose(int k);

// The preview window: the page, "Print", "Save" and "print as metafile".
class TPrintPreviewWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TPrintPreviewWindow(QWidget* parent = nullptr);
  TTeePreviewPanel* Page;
  QCheckBox* MetafileBox;
  void PrintClicked();
  void SaveClicked();
};

extern bool PrintAsMetafile;
