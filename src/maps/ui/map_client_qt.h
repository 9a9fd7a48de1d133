#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <functional>
#include <string>

#include "core/arrays.h"
#include "maps/map_service.h"

class QNetworkAccessManager;

// The map service reached over HTTP(S) with Qt's network access. Each request
// waits in a local event loop, so the windows keep painting and a Cancel
// button can stop it. The timeout covers all requests of the transport
// together (one picture), headers and bodies alike; a request whose answer
// grows beyond MaxReplyBytes is stopped as the bytes come, whatever their
// framing. Redirects
// are followed only to https (or within this machine from it), and one
// transport makes at most MaxMapRequests requests. The service's address comes from the settings: without a scheme
// it is taken as https; plain http is accepted only for the local machine.
// Neither the request address (which carries the key) nor Qt's error texts
// (which quote it) are ever passed on.
class QtMapTransport : public MapTransport {
 public:
  QtMapTransport(const std::string& BaseAddress, int TimeoutMs);
  ~QtMapTransport() override;
  // False with a message when the address is empty or not acceptable.
  bool Usable(std::string& Error) const;
  bool Get(const std::string& PathAndQuery, std::string& Body, std::string& Error) override;
  // Stops the running request; every later one fails at once.
  void Cancel();
  bool Cancelled() const override { return cancelled_; }
  int RequestCount() const { return requests_; }
  // Told the number of each request as it starts (the progress box).
  std::function<void(int)> OnRequest;
  // An answer beyond this (a map picture is a few megabytes) is stopped.
  qint64 MaxReplyBytes = 8 * 1024 * 1024;

 private:
  QString base_;
  QString refusal_;
  int timeoutMs_;
  bool cancelled_ = false;
  int requests_ = 0;
  QNetworkAccessManager* nam_;
  QElapsedTimer clock_;  // from the first request: the limit covers them all
  std::function<void()> abort_;
};

// Asks the user for the map service's base address (an input box starting at
// the current one); the answer, trimmed, becomes the setting "mapserver"
// (empty clears it). False when the user cancels. Label says why it is asked.
bool AskMapServiceAddress(const std::string& Label);

// An aerial picture of a UTM extent from the configured map service, cropped
// to the extent: the address and centre go into ProjectInfo (entries 2 and
// 5). A null image when nothing was asked or nothing came; Error then says
// why (empty when there simply was no picture). Without an address of the
// service the user is first offered to set one. With a parent window a
// progress box with a Cancel button is shown while the requests run.
QImage FetchAerialImage(int WidthPx, int HeightPx, int Zone, double X1, double Y1, double X2, double Y2,
                        arofstrM& ProjectInfo, std::string& Error, class QWidget* Parent = nullptr);
