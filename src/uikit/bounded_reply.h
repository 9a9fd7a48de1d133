#pragma once
// One HTTP request whose reply is held to a byte limit and a time limit,
// however the server frames it.
//
// A server may announce no length (chunked framing), announce a false one or
// never stop sending, headers included. Qt's own progress signal is emitted
// at most a few times a second and only counts what its network thread has
// already handed over, so a fast server fills memory long before such a
// check runs, and the flood of handed-over pieces keeps the window's event
// loop busy. Here the network thread is held to a small read buffer (it reads
// no more from the socket until that buffer is taken), every piece is taken
// and counted as it arrives, and the request ends as soon as its count passes
// the limit. One timer started with the request ends it at its overall limit,
// whether the server is still sending headers or body.

#include <QByteArray>
#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QTimer;

struct BoundedAnswer {
  enum class End {
    Complete,          // the reply ended by itself (any status, or a network error)
    TooLarge,          // the body passed its byte limit
    TimedOut,          // the overall time limit ran out
    RedirectRefused,   // the redirect rule refused a target
    TooManyRedirects,  // more redirects than allowed
    Aborted,           // Abort() was called
  };
  End Ending = End::Complete;
  int Status = 0;  // HTTP status; 0 when none was read
  QNetworkReply::NetworkError NetworkError = QNetworkReply::NoError;
  QByteArray Body;         // empty unless the reply is complete
  QDateTime LastModified;  // UTC; invalid when absent
  qint64 BytesReceived = 0;  // body bytes taken in, counted as they came
};

// A host-name lookup cannot be stopped: a request ended during one leaves a
// thread of Qt's waiting in the system's resolver, and Qt's application
// object waits for that thread as it is destroyed (half a minute with a name
// server that does not answer). True once a request was stopped before its
// server's header came, to a host given by name: the program's application
// object then ends the process without that wait.
bool ExitWillSkipPendingLookups();

// Deletes a network access manager, unless one of its requests was stopped
// while its server was still sending: Qt's network thread may then be stuck
// taking in what that server sends (an endless header block keeps it busy
// until the server stops), and deleting the manager waits up to 5 s for the
// thread, with the window standing still. Such a manager is left to the end
// of the program instead.
void RetireNetworkAccess(QNetworkAccessManager* manager);

struct ReplyLimits {
  qint64 MaxBytes = 64 * 1024;
  int TimeoutMs = 15000;
  int MaxRedirects = 5;
};

// Starts at once; done runs exactly once on the thread that started it
// (never from inside Start), unless the request is deleted first. The object
// deletes itself after done. redirectAllowed decides every redirect.
class BoundedRequest : public QObject {
  Q_OBJECT
 public:
  static BoundedRequest* Start(QNetworkAccessManager& manager, QNetworkRequest request, bool head,
                               const ReplyLimits& limits, std::function<bool(const QUrl& to)> redirectAllowed,
                               std::function<void(const BoundedAnswer&)> done);
  // Ends the request now; done is told Aborted.
  void Abort();
  // Ends the request without telling anyone (its owner is going away).
  void Drop();
  ~BoundedRequest() override;

  // Bytes Qt's network thread may read ahead of what has been taken.
  static constexpr qint64 kReadAheadBytes = 64 * 1024;

 private:
  BoundedRequest() = default;
  void Stop(BoundedAnswer::End why);
  void TakeAvailable();
  void Finish();

  // Stopped before the server's header came: the host name may still be
  // being looked up.
  void NoteStopBeforeHeader();

  QPointer<QNetworkReply> reply_;
  QTimer* timer_ = nullptr;
  ReplyLimits limits_;
  std::function<bool(const QUrl&)> redirectAllowed_;
  std::function<void(const BoundedAnswer&)> done_;
  BoundedAnswer answer_;
  bool stopped_ = false;
  bool finished_ = false;
  bool headerCame_ = false;
  int hops_ = 0;
};
