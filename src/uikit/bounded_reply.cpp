#include "uikit/bounded_reply.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <utility>

namespace {

std::atomic<bool> gSkipLookups{false};

void SkipPendingLookupsAtExit() { gSkipLookups = true; }

}  // namespace

bool ExitWillSkipPendingLookups() { return gSkipLookups; }

namespace {
constexpr const char* kStoppedMark = "qorvStoppedReply";
}  // namespace

void RetireNetworkAccess(QNetworkAccessManager* manager) {
  if (!manager) return;
  if (!manager->property(kStoppedMark).toBool()) {
    delete manager;
    return;
  }
  // Its replies end with it all the same: nothing of it calls back.
  manager->setParent(nullptr);
  manager->disconnect();
  for (QNetworkReply* r : manager->findChildren<QNetworkReply*>()) r->disconnect();
}

BoundedRequest* BoundedRequest::Start(QNetworkAccessManager& manager, QNetworkRequest request, bool head,
                                      const ReplyLimits& limits, std::function<bool(const QUrl& to)> redirectAllowed,
                                      std::function<void(const BoundedAnswer&)> done) {
  auto* self = new BoundedRequest;
  self->limits_ = limits;
  self->limits_.MaxBytes = std::max<qint64>(0, limits.MaxBytes);
  self->redirectAllowed_ = std::move(redirectAllowed);
  self->done_ = std::move(done);
  // Every redirect is put to the caller's rule before it is followed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(std::max(0, limits.MaxRedirects));
  // The read-ahead bound below holds the HTTP/1 reader back from the socket;
  // HTTP/2's flow-control window would let a server push far more first.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // Asked for as it is: Qt's network thread would otherwise expand a
  // compressed body on its own, where no count of ours reaches it (a small
  // compressed reply expanding without end ran until the time limit). A
  // server that compresses all the same is counted by the bytes it sends.
  request.setRawHeader("Accept-Encoding", "identity");
  QNetworkReply* reply = head ? manager.head(request) : manager.get(request);
  // Set before the network thread takes the request up (that happens on a
  // later turn of the event loop), so it holds from the first byte.
  reply->setReadBufferSize(kReadAheadBytes);
  self->reply_ = reply;

  connect(reply, &QNetworkReply::readyRead, self, &BoundedRequest::TakeAvailable);
  // An announced length beyond the limit ends the request before any body.
  connect(reply, &QNetworkReply::metaDataChanged, self, [self] {
    self->headerCame_ = true;
    const QVariant length = self->reply_ ? self->reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
    if (length.isValid() && length.toLongLong() > self->limits_.MaxBytes) self->Stop(BoundedAnswer::End::TooLarge);
  });
  connect(reply, &QNetworkReply::redirected, self, [self](const QUrl& to) {
    if (++self->hops_ > self->limits_.MaxRedirects)
      self->Stop(BoundedAnswer::End::TooManyRedirects);
    else if (self->redirectAllowed_ && self->redirectAllowed_(to))
      emit self->reply_->redirectAllowed();
    else
      self->Stop(BoundedAnswer::End::RedirectRefused);
  });
  connect(reply, &QNetworkReply::finished, self, &BoundedRequest::Finish);
  // A manager deleted under a running request takes the reply with it.
  connect(reply, &QObject::destroyed, self, [self] {
    if (self->finished_) return;
    self->NoteStopBeforeHeader();
    self->finished_ = true;
    self->done_ = nullptr;
    self->deleteLater();
  });
  // One limit for the whole request, headers and body, however slowly they come.
  self->timer_ = new QTimer(self);
  self->timer_->setSingleShot(true);
  connect(self->timer_, &QTimer::timeout, self, [self] { self->Stop(BoundedAnswer::End::TimedOut); });
  self->timer_->start(std::max(1, limits.TimeoutMs));
  return self;
}

BoundedRequest::~BoundedRequest() {
  if (reply_ && !finished_) {
    NoteStopBeforeHeader();
    reply_->disconnect(this);
    reply_->abort();
  }
  if (reply_) reply_->deleteLater();
}

void BoundedRequest::Abort() { Stop(BoundedAnswer::End::Aborted); }

void BoundedRequest::Drop() {
  done_ = nullptr;
  Stop(BoundedAnswer::End::Aborted);
  if (!finished_) {  // abort() normally finishes the reply at once
    finished_ = true;
    deleteLater();
  }
}

void BoundedRequest::Stop(BoundedAnswer::End why) {
  if (stopped_ || finished_) return;
  stopped_ = true;
  answer_.Ending = why;
  NoteStopBeforeHeader();
  if (reply_ && reply_->manager()) reply_->manager()->setProperty(kStoppedMark, true);
  if (reply_) reply_->abort();  // emits finished: Finish runs from here
}

void BoundedRequest::NoteStopBeforeHeader() {
  if (headerCame_ || !reply_) return;
  // An address written as numbers needs no lookup.
  if (!QHostAddress(reply_->url().host()).isNull()) return;
  SkipPendingLookupsAtExit();
}

void BoundedRequest::TakeAvailable() {
  while (!stopped_ && reply_ && reply_->bytesAvailable() > 0) {
    // Never more than one byte past the limit is taken in.
    const qint64 room = limits_.MaxBytes + 1 - answer_.Body.size();
    const QByteArray piece = reply_->read(std::min(reply_->bytesAvailable(), std::max<qint64>(1, room)));
    if (piece.isEmpty()) break;
    answer_.BytesReceived += piece.size();
    if (answer_.Body.size() + piece.size() > limits_.MaxBytes) {
      Stop(BoundedAnswer::End::TooLarge);
      return;
    }
    answer_.Body += piece;
  }
}

void BoundedRequest::Finish() {
  if (finished_) return;
  if (!stopped_) TakeAvailable();
  if (finished_) return;  // TakeAvailable stopped the request, which finished it
  finished_ = true;
  timer_->stop();
  if (reply_) {
    answer_.Status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer_.NetworkError = reply_->error();
    const QVariant lm = reply_->header(QNetworkRequest::LastModifiedHeader);
    if (lm.isValid()) answer_.LastModified = lm.toDateTime().toUTC();
    reply_->disconnect(this);
    reply_->deleteLater();
  }
  if (answer_.Ending != BoundedAnswer::End::Complete) answer_.Body.clear();
  deleteLater();
  if (auto done = std::move(done_)) done(answer_);
}
