#include "maps/ui/map_client_qt.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "core/loopback_host.h"
#include "core/prompt.h"
#include "core/settings.h"

QtMapTransport::QtMapTransport(const std::string& BaseAddress, int TimeoutMs)
    : timeoutMs_(std::max(1, TimeoutMs)), nam_(new QNetworkAccessManager) {
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  QString b = QString::fromStdString(BaseAddress).trimmed();
  if (b.isEmpty()) {
    refusal_ = "No address of the map service is set (setting \"mapserver\").";
    return;
  }
  if (!b.contains("://")) b = "https://" + b;
  const QUrl url(b);
  if (!url.isValid() || url.host().isEmpty()) {
    refusal_ = "The address of the map service is not a valid web address.";
    return;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme != "https" && !(scheme == "http" && IsLoopbackHost(url.host().toStdString()))) {
    refusal_ = "The map service must be reached over https.";
    return;
  }
  if (!b.endsWith('/')) b += '/';
  base_ = b;
}

QtMapTransport::~QtMapTransport() { delete nam_; }

bool QtMapTransport::Usable(std::string& Error) const {
  if (refusal_.isEmpty()) return true;
  Error = refusal_.toStdString();
  return false;
}

void QtMapTransport::Cancel() {
  cancelled_ = true;
  if (abort_) abort_();
}

bool QtMapTransport::Get(const std::string& PathAndQuery, std::string& Body, std::string& Error) {
  Body.clear();
  if (!Usable(Error)) return false;
  if (cancelled_) {
    Error = "The map request was cancelled.";
    return false;
  }
  if (requests_ >= MaxMapRequests) {
    Error = "The map service asked for more requests than one picture takes.";
    return false;
  }
  ++requests_;
  if (OnRequest) OnRequest(requests_);
  if (cancelled_) {  // cancelled from the progress box as this request began
    Error = "The map request was cancelled.";
    return false;
  }
  const QUrl first(base_ + QString::fromStdString(PathAndQuery));
  QNetworkRequest req(first);
  req.setHeader(QNetworkRequest::UserAgentHeader, "qorvtem1d");
  // Each redirect is checked before it is followed: https, or plain http
  // within this machine when the service itself is on it.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  req.setMaximumRedirectsAllowed(5);
  QNetworkReply* reply = nam_->get(req);
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  std::string stopped;  // why the reply was stopped before it ended
  auto stop = [&stopped, reply](const std::string& why) {
    if (stopped.empty()) stopped = why;
    reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::redirected, &loop, [&, reply](const QUrl& to) {
    const QString scheme = to.scheme().toLower();
    const bool here = IsLoopbackHost(to.host().toStdString());
    const bool fromHere = IsLoopbackHost(first.host().toStdString());
    if ((scheme == "https" && (fromHere || !here)) || (scheme == "http" && here && fromHere))
      emit reply->redirectAllowed();
    else
      stop("The map service sent the request to an address that is not allowed.");
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
    if (received > MaxReplyBytes || total > MaxReplyBytes)
      stop("The map service's answer is larger than " + std::to_string(MaxReplyBytes / (1024 * 1024)) + " MB.");
  });
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    stop("The map service did not answer within " + std::to_string((timeoutMs_ + 999) / 1000) + " s.");
  });
  abort_ = [reply] { reply->abort(); };
  timer.start(timeoutMs_);
  if (!reply->isFinished()) loop.exec();
  abort_ = nullptr;
  timer.stop();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError err = reply->error();
  bool ok = false;
  if (cancelled_) {
    Error = "The map request was cancelled.";
  } else if (!stopped.empty()) {
    Error = stopped;
  } else if (err != QNetworkReply::NoError) {
    // Qt's own error text quotes the address with its key: not used.
    Error = status > 0 ? "The map service answered with HTTP status " + std::to_string(status) + "."
                       : "The map service could not be reached (network error " + std::to_string(err) + ").";
  } else {
    const QByteArray data = reply->read(MaxReplyBytes + 1);
    if (data.size() > MaxReplyBytes) {
      Error = "The map service's answer is larger than " + std::to_string(MaxReplyBytes / (1024 * 1024)) + " MB.";
    } else {
      Body.assign(data.constData(), static_cast<size_t>(data.size()));
      ok = true;
    }
  }
  reply->deleteLater();
  return ok;
}

bool AskMapServiceAddress(const std::string& Label) {
  const std::optional<std::string> answer =
      CurrentPrompt().InputText("Map service address", Label, MapServiceAddress);
  if (!answer) return false;
  MapServiceAddress = QString::fromStdString(*answer).trimmed().toStdString();
  return true;
}

QImage FetchAerialImage(int WidthPx, int HeightPx, int Zone, double X1, double Y1, double X2, double Y2,
                        arofstrM& ProjectInfo, std::string& Error, QWidget* Parent) {
  Error.clear();
  int w = 0, h = 0;
  if (!AerialPictureSize(WidthPx, HeightPx, w, h)) return {};
  if (QString::fromStdString(MapServiceAddress).trimmed().isEmpty())
    AskMapServiceAddress("No address of the map service is set. Its base address (https://...):");
  QtMapTransport transport(MapServiceAddress, MapTimeoutSeconds * 1000);
  if (!transport.Usable(Error)) return {};
  std::unique_ptr<QProgressDialog> progress;
  if (Parent != nullptr) {
    progress =
        std::make_unique<QProgressDialog>("Requesting the map picture...", "Cancel", 0, MaxMapRequests, Parent);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300);
    progress->setValue(0);  // starts the clock: the box shows once 300 ms have passed
    QObject::connect(progress.get(), &QProgressDialog::canceled, [&transport] { transport.Cancel(); });
    transport.OnRequest = [&progress](int n) { progress->setValue(std::min(n, MaxMapRequests - 1)); };
  }
  const AerialPicture pic = FetchAerialPicture(transport, MapApiKey, WidthPx, HeightPx, Zone, X1, Y1, X2, Y2);
  if (!pic.Requested) return {};
  if (ProjectInfo.size() < 6) ProjectInfo.resize(6);
  ProjectInfo[2] = pic.Address;
  ProjectInfo[5] = pic.Centre;
  Error = pic.Error;
  if (pic.Png.empty()) return {};
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(pic.Png.data()), static_cast<int>(pic.Png.size()),
                          "PNG")) {
    Error = "The map service's answer is not a PNG picture.";
    return {};
  }
  const QRect crop = QRect(QPoint(std::min(pic.Left, pic.Right), std::min(pic.Top, pic.Bottom)),
                           QSize(std::abs(pic.Right - pic.Left), std::abs(pic.Bottom - pic.Top)));
  return image.copy(crop);
}
