#pragma once
// The "Record video" tool window: films a window's picture into an AVI file
// (Motion-JPEG) at a fixed frame time while the 3D view turns, and ends the
// film by itself two minutes after its last repaint. Frames are grabbed from
// the program's own view (not from the screen), so the film shows the view
// whatever lies over it.

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "fence/avi_writer.h"

class QTimer;
class QToolButton;
class QLabel;

class Tvidfrm : public QWidget {
  Q_OBJECT

 public:
  // grab gives the current picture; its size at the start fixes the film's
  // size (each side rounded down to an even number).
  Tvidfrm(std::function<QImage()> grab, QTimer* rotationTimer, QWidget* parent = nullptr);
  ~Tvidfrm() override;

  std::string FileName;         // the film; replaced by every new film once that is complete
  int FrameTime = 67;           // milliseconds
  int Result() const { return result_; }  // -1 open, 0 closed without a film, 1 film finished
  bool Recording() const { return writer_.IsOpen(); }
  int Countdown() const { return countdown_; }
  const AviWriter& Writer() const { return writer_; }
  // Why the recording did not start, or stopped by itself.
  QString LastError;

  void ButtonStartStop();
  void GrabFrame();
  void ShowTime();
  void ToggleRotation();

 signals:
  // The window closed: Result() is 0 or 1.
  void Finished();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // A write failed: the unfinished film is removed and the user told.
  void RecordingFailed();
  std::function<QImage()> grab_;
  QTimer* rotation_ = nullptr;
  QTimer* grabTimer_ = nullptr;
  QTimer* showTimer_ = nullptr;
  QToolButton* record_ = nullptr;
  QToolButton* rotate_ = nullptr;
  QLabel* status_ = nullptr;
  AviWriter writer_;
  int countdown_ = 120;
  int result_ = -1;
};

// JPEG bytes of a picture cut to an even size (width x height from its top left).
std::string EncodeJpegFrame(const QImage& picture, int width, int height, int quality = 90);
