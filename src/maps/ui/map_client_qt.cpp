/*
 * Fetches an aerial picture over the network while the caller waits, and cuts it to the wanted
 * area. FetchAerialImage builds one QtMapTransport per picture and passes it to
 * FetchAerialPicture, whose requests run through Get; Get waits in a local event loop, so the
 * window stays alive and Cancel can arrive in the middle. The request count, the clock and the
 * cancelled flag belong to the transport and are not reset, so they limit the picture as a whole.
 * Failures come back as a text in Error, not as exceptions.
 */
#include "maps/ui/map_client_qt.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/loopback_host.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "uikit/bounded_reply.h"

// Checks the address once and, if it cannot be used, keeps the reason in refusal_ and leaves base_
// empty. The object still exists then, but Usable and Get report that reason and nothing is sent.
QtMapTransport::QtMapTransport(const std::string& BaseAddress, int TimeoutMs)
    : timeoutMs_(std::max(1, TimeoutMs)), nam_(new QNetworkAccessManager) {
  // This applies to the whole application, not just to this transport's requests.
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
  // Plain http is accepted only for a service on this machine, so requests do not cross a network
  // unencrypted. An address typed without a scheme has been given https above.
  if (scheme != "https" && !(scheme == "http" && IsLoopbackHost(url.host().toStdString()))) {
    refusal_ = "The map service must be reached over https.";
    return;
  }
  // Get simply appends the path to base_, which therefore has to end with a slash.
  if (!b.endsWith('/')) b += '/';
  base_ = b;
}

QtMapTransport::~QtMapTransport() { RetireNetworkAccess(nam_); }

bool QtMapTransport::Usable(std::string& Error) const {
  if (refusal_.isEmpty()) return true;
  Error = refusal_.toStdString();
  return false;
}

void QtMapTransport::Cancel() {
  // The flag is set before the abort, so Get finds it however the request ends. Nothing clears it:
  // after a cancel, this transport refuses each further request.
  cancelled_ = true;
  if (abort_) abort_();
}

// Runs one request to its end and returns true only with Body filled. The checks before it go from
// cheap to costly, and a call refused by the first of them does not count as a request.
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
  // One time limit for every request of the transport (one picture): a
  // service that stalls each request in turn must not multiply it.
  if (!clock_.isValid()) clock_.start();
  // What earlier requests left of the common limit: with 30000 ms in total and 12000 ms gone, this
  // one may take 18000 ms.
  const qint64 left = timeoutMs_ - clock_.elapsed();
  // The seconds are rounded up, so a limit of 1500 ms reads as (1500 + 999) / 1000 = 2 s and a
  // short one never as 0 s.
  const std::string lateText =
      "The map service did not answer within " + std::to_string((timeoutMs_ + 999) / 1000) + " s.";
  if (left <= 0) {
    Error = lateText;
    return false;
  }
  const QUrl first(base_ + QString::fromStdString(PathAndQuery));
  QNetworkRequest req(first);
  req.setHeader(QNetworkRequest::UserAgentHeader, "qorvtem1d");
  ReplyLimits limits;
  limits.MaxBytes = MaxReplyBytes;
  limits.TimeoutMs = static_cast<int>(left);
  limits.MaxRedirects = 5;
  // Each redirect is checked before it is followed: https, or plain http
  // within this machine when the service itself is on it.
  auto allowed = [first](const QUrl& to) {
    const QString scheme = to.scheme().toLower();
    const bool here = IsLoopbackHost(to.host().toStdString());
    const bool fromHere = IsLoopbackHost(first.host().toStdString());
    // From a remote service, only https to another remote host passes; a redirect to this machine
    // is refused even over https. From a service on this machine, https may lead anywhere and http
    // only back to this machine.
    return (scheme == "https" && (fromHere || !here)) || (scheme == "http" && here && fromHere);
  };
  // The window keeps painting while the request runs: its pieces are taken
  // as they come in this local loop.
  QEventLoop loop;
  std::optional<BoundedAnswer> answer;
  // The callback writes to answer and loop, which are locals of this call, so the request must not
  // report any more once Get has returned.
  QPointer<BoundedRequest> request =
      BoundedRequest::Start(*nam_, req, false, limits, allowed, [&](const BoundedAnswer& a) {
        answer = a;
        loop.quit();
      });
  // Holds a guarded pointer, which turns null when the request is deleted, so a late Cancel does
  // not reach a dead object.
  abort_ = [request] {
    if (request) request->Abort();
  };
  // If the answer arrived during Start, quit has run before the loop began and has no effect;
  // entering the loop then would wait with nothing left to end it.
  if (!answer) loop.exec();
  abort_ = nullptr;
  if (!answer) {
    // The program is quitting (its window closed): that ends every event
    // loop, this one too. The request stops, and no further one starts.
    if (request) request->Drop();
    cancelled_ = true;
    Error = "The map request was cancelled.";
    return false;
  }

  const std::string tooLarge =
      "The map service's answer is larger than " + std::to_string(MaxReplyBytes / (1024 * 1024)) + " MB.";
  using End = BoundedAnswer::End;
  const int status = answer->Status;
  const QNetworkReply::NetworkError err = answer->NetworkError;
  // Tested first so that a cancel wins over every other ending, even over an answer that arrived
  // complete at the same moment.
  if (cancelled_) {
    Error = "The map request was cancelled.";
  } else if (answer->Ending == End::TooLarge) {
    Error = tooLarge;
  } else if (answer->Ending == End::TimedOut) {
    Error = lateText;
  } else if (answer->Ending == End::RedirectRefused || answer->Ending == End::TooManyRedirects) {
    Error = "The map service sent the request to an address that is not allowed.";
  } else if (answer->Ending == End::Aborted) {
    Error = "The map request was cancelled.";
  } else if (err != QNetworkReply::NoError) {
    // Qt's own error text quotes the address with its key: not used.
    Error = status > 0 ? "The map service answered with HTTP status " + std::to_string(status) + "."
                       : "The map service could not be reached (network error " + std::to_string(err) + ").";
  } else {
    Body.assign(answer->Body.constData(), static_cast<size_t>(answer->Body.size()));
    return true;
  }
  return false;
}

// False when the question is dismissed, with the stored address unchanged. An empty answer counts
// as given and is stored; the transport then refuses it with its own message.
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
  // Only the verdict matters here: a plot size that allows no picture ends the call before any
  // question or request.
  if (!AerialPictureSize(WidthPx, HeightPx, w, h)) return {};
  if (QString::fromStdString(MapServiceAddress).trimmed().isEmpty())
    AskMapServiceAddress("No address of the map service is set. Its base address (https://...):");
  QtMapTransport transport(MapServiceAddress, MapTimeoutSeconds * 1000);
  if (!transport.Usable(Error)) return {};
  // Declared after the transport and so destroyed before it: the box's cancel handler refers to
  // the transport.
  std::unique_ptr<QProgressDialog> progress;
  if (Parent != nullptr) {
    progress =
        std::make_unique<QProgressDialog>("Requesting the map picture...", "Cancel", 0, MaxMapRequests, Parent);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300);
    progress->setValue(0);  // starts the clock: the box shows once 300 ms have passed
    QObject::connect(progress.get(), &QProgressDialog::canceled, [&transport] { transport.Cancel(); });
    // The value stays below the maximum, since reaching it would reset and hide the box while
    // requests still run. For a modal box setValue also handles waiting events, so Cancel can be
    // pressed inside this call; that is why Get tests the flag again after OnRequest.
    transport.OnRequest = [&progress](int n) { progress->setValue(std::min(n, MaxMapRequests - 1)); };
  }
  const AerialPicture pic = FetchAerialPicture(transport, MapApiKey, WidthPx, HeightPx, Zone, X1, Y1, X2, Y2);
  if (!pic.Requested) return {};
  // Entries 2 and 5 are written next, so six are needed. They are recorded for every picture that
  // was requested, even if none came back.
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
  // The edges may come in either order, so the corner is the smaller value and the size the
  // absolute difference: Left 40, Right 440, Top 300 and Bottom 20 give a 400 by 280 cut at (40,
  // 20).
  const QRect crop = QRect(QPoint(std::min(pic.Left, pic.Right), std::min(pic.Top, pic.Bottom)),
                           QSize(std::abs(pic.Right - pic.Left), std::abs(pic.Bottom - pic.Top)));
  return image.copy(crop);
}
