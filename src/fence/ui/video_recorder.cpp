/*
 * Two timers drive a recording: one offers a frame at each frame time, the other counts seconds
 * down to the automatic stop. The frame timer runs from construction on, and whether writer_ is
 * open decides if its ticks do anything. The button, the countdown and the closing of the window
 * each end a film by closing the writer, and a failed write or close goes through RecordingFailed.
 * result_ has to be settled before Finished goes out.
 */
#include "fence/ui/video_recorder.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/prompt.h"
#include "uikit/asking_window.h"

std::string EncodeJpegFrame(const QImage& picture, int width, int height, int quality) {
  QImage frame = picture.convertToFormat(QImage::Format_RGB888);
  if (frame.width() != width || frame.height() != height) {
    QImage sized(width, height, QImage::Format_RGB888);
    sized.fill(Qt::white);
    // Scan lines can carry padding bytes, so rows are copied one by one, three bytes a pixel. A
    // picture 10 pixels too narrow keeps a white strip of 10 at its right; one too wide is cut,
    // not scaled.
    for (int y = 0; y < std::min(height, frame.height()); ++y)
      std::copy_n(frame.constScanLine(y), std::min(width, frame.width()) * 3, sized.scanLine(y));
    frame = sized;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  frame.save(&buffer, "JPG", quality);
  return bytes.toStdString();
}

Tvidfrm::Tvidfrm(std::function<QImage()> grab, QTimer* rotationTimer, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), grab_(std::move(grab)), rotation_(rotationTimer) {
  setObjectName("vidfrm");
  setWindowTitle("Record video");
  // The object survives its closing, so Result() and LastError can still be read after Finished.
  setAttribute(Qt::WA_DeleteOnClose, false);
  move(50, 50);
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  record_ = new QToolButton(this);
  record_->setObjectName("abcToolbarButton1");
  record_->setText("Rec");
  record_->setToolTip("Start/Stop recording");
  rotate_ = new QToolButton(this);
  rotate_->setObjectName("abcToolbarButton2");
  rotate_->setText("Rotate");
  rotate_->setToolTip("Start/Stop rotation");
  buttons->addWidget(record_);
  buttons->addWidget(rotate_);
  layout->addLayout(buttons);
  status_ = new QLabel(this);
  layout->addWidget(status_);
  connect(record_, &QToolButton::clicked, this, [this] { ButtonStartStop(); });
  connect(rotate_, &QToolButton::clicked, this, [this] { ToggleRotation(); });
  grabTimer_ = new QTimer(this);
  grabTimer_->setInterval(FrameTime);
  connect(grabTimer_, &QTimer::timeout, this, &Tvidfrm::GrabFrame);
  grabTimer_->start();
  showTimer_ = new QTimer(this);
  showTimer_->setInterval(1000);
  connect(showTimer_, &QTimer::timeout, this, &Tvidfrm::ShowTime);
}

Tvidfrm::~Tvidfrm() {
  if (writer_.IsOpen()) writer_.Close();
}

void Tvidfrm::paintEvent(QPaintEvent* e) {
  // The film runs on for two minutes after the window was last drawn.
  countdown_ = 120;
  QWidget::paintEvent(e);
}

void Tvidfrm::ButtonStartStop() {
  if (!writer_.IsOpen()) {
    // This picture only gives the film its size and is not written itself.
    const QImage first = grab_ ? grab_() : QImage();
    std::string message;
    if (first.isNull() || !writer_.Open(FileName, first.width(), first.height(), FrameTime * 1000, message)) {
      LastError = first.isNull() ? QString("Nothing to film") : QString::fromStdString(message);
      const AskingFrom asker(this);  // the box opens over this window, which stays on top
      CurrentPrompt().ShowMessage(LastError.toStdString());
      return;
    }
    countdown_ = 120;
    showTimer_->start();
    status_->setText("Recording");
    return;
  }
  showTimer_->stop();
  if (!writer_.Close()) {
    // The film could not be completed: there is none, and the one before
    // stays. The window closes as after a film, without one.
    RecordingFailed();
    close();
    return;
  }
  // Set before close(), because closeEvent turns a result still at -1 into 0.
  result_ = 1;
  status_->setText(QString::fromStdString(FileName));
  close();
}

void Tvidfrm::RecordingFailed() {
  // Writer and countdown are stopped before the message, so that ticks arriving while it is up
  // find nothing to do.
  writer_.Abandon();
  showTimer_->stop();
  LastError = QString::fromStdString(writer_.Error()) + ". The recording has stopped; the film before is kept.";
  status_->setText("Recording stopped");
  const AskingFrom asker(this);
  CurrentPrompt().ShowMessage(LastError.toStdString());
}

void Tvidfrm::GrabFrame() {
  if (!writer_.IsOpen() || !grab_) return;
  const QImage picture = grab_();
  // A null picture skips this tick and leaves the recording running.
  if (picture.isNull()) return;
  // A frame that cannot be written (a full disk) ends the recording at once:
  // a film with a hole, or cut off with no word, is no film.
  const std::string jpeg = EncodeJpegFrame(picture, writer_.Width(), writer_.Height());
  if (!jpeg.empty() && !writer_.AddFrame(jpeg)) RecordingFailed();
}

void Tvidfrm::ShowTime() {
  // The test comes before the decrement: from 120, the 120th tick reaches 0 and the 121st stops
  // the film.
  if (countdown_ <= 0 && writer_.IsOpen()) ButtonStartStop();
  --countdown_;
}

void Tvidfrm::ToggleRotation() {
  if (!rotation_) return;
  if (rotation_->isActive())
    rotation_->stop();
  else
    rotation_->start();
}

void Tvidfrm::closeEvent(QCloseEvent* e) {
  // Reached with an open writer only when the window is closed during a recording; the film is
  // then completed as by the button.
  if (writer_.IsOpen()) {
    showTimer_->stop();
    if (writer_.Close())
      result_ = 1;
    else
      RecordingFailed();
  }
  if (result_ == -1) result_ = 0;
  QWidget::closeEvent(e);
  emit Finished();
}
