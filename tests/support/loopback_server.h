#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A small HTTP server on 127.0.0.1 for the tests of the program's web
// clients: every request's method, path and query is kept and answered by the
// handler. A handler that returns status 0 leaves the request unanswered; an
// answer whose status is negative sends the body as it stands (a malformed
// answer).
class LoopbackServer {
 public:
  struct Answer {
    int Status = 200;
    QByteArray Body;
    QByteArray ExtraHeaders;  // whole header lines, each ending in "\r\n"
  };
  using Handler = std::function<std::pair<int, QByteArray>(const QString& path, const QUrlQuery& query)>;
  using FullHandler = std::function<Answer(const QString& method, const QString& path, const QUrlQuery& query)>;

  explicit LoopbackServer(Handler h)
      : LoopbackServer(FullHandler([h = std::move(h)](const QString&, const QString& p, const QUrlQuery& q) {
          const auto [status, body] = h(p, q);
          return Answer{status, body, {}};
        })) {}
  explicit LoopbackServer(FullHandler h) : handler_(std::move(h)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { Serve(s); });
      }
    });
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/"; }
  std::vector<QString> Methods;
  std::vector<QString> Paths;
  std::vector<QUrlQuery> Queries;
  std::vector<QByteArray> RawTargets;  // the request target as sent
  std::vector<QByteArray> Headers;     // each request's header block

 private:
  void Serve(QTcpSocket* s) {
    buffer_[s] += s->readAll();
    if (!buffer_[s].contains("\r\n\r\n")) return;
    const QByteArray head = buffer_[s].left(buffer_[s].indexOf("\r\n\r\n"));
    buffer_.erase(s);
    const QByteArray line = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = line.split(' ');
    const QUrl url("http://x" + QString::fromLatin1(parts.value(1)));
    Methods.push_back(QString::fromLatin1(parts.value(0)));
    Paths.push_back(url.path());
    Queries.emplace_back(url.query());
    RawTargets.push_back(parts.value(1));
    Headers.push_back(head);
    const Answer a = handler_(Methods.back(), url.path(), QUrlQuery(url.query()));
    if (a.Status == 0) return;
    if (a.Status < 0) {
      s->write(a.Body);
    } else {
      const bool head = Methods.back() == "HEAD";
      s->write("HTTP/1.1 " + QByteArray::number(a.Status) + " X\r\nContent-Length: " +
               QByteArray::number(a.Body.size()) + "\r\n" + a.ExtraHeaders + "Connection: close\r\n\r\n" +
               (head ? QByteArray() : a.Body));
    }
    s->disconnectFromHost();
  }
  QTcpServer server_;
  FullHandler handler_;
  std::map<QTcpSocket*, QByteArray> buffer_;
};

// A server on 127.0.0.1 that answers every request with a header and then
// one byte of body every IntervalMs, never ending (Content-Length promises
// far more): a reply that must end by an overall time limit.
class DribblingServer {
 public:
  explicit DribblingServer(int IntervalMs) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this, IntervalMs] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, IntervalMs] {
          if (!s->readAll().contains("\r\n\r\n") || s->property("answered").toBool()) return;
          s->setProperty("answered", true);
          ++Requests;
          s->write("HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n");
          auto* t = new QTimer(s);
          QObject::connect(t, &QTimer::timeout, s, [s] { s->write("x"); });
          t->start(IntervalMs);
        });
      }
    });
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/"; }
  int Requests = 0;

 private:
  QTcpServer server_;
};
