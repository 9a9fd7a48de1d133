#include "maps/ui/map_client_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/loopback_host.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/scripted_prompt.h"
#include "core/utm.h"
#include "support/event_loop_watch.h"
#include "support/flood_server.h"
#include "support/loopback_server.h"

namespace {

const std::string kKey = "Secret_Key~0123456789abcdefXYZ";

QByteArray Png(int w, int h, int left, int top, int right, int bottom) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::red);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) img.setPixel(x, y, qRgb(0, 200, 0));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

std::vector<double> AreaOf(const QUrlQuery& q) {
  std::vector<double> v;
  for (const QString& s : q.queryItemValue("mapArea").split(',')) v.push_back(s.toDouble());
  return v;
}

// Captures Qt's log output so that a test can look for the key in it.
QString gLog;
void Capture(QtMsgType, const QMessageLogContext&, const QString& m) { gLog += m + "\n"; }

class MapClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keptKey_ = MapApiKey;
    keptAddress_ = MapServiceAddress;
    keptTimeout_ = MapTimeoutSeconds;
    MapApiKey = kKey;
    gLog.clear();
    previous_ = qInstallMessageHandler(Capture);
  }
  void TearDown() override {
    qInstallMessageHandler(previous_);
    MapApiKey = keptKey_;
    MapServiceAddress = keptAddress_;
    MapTimeoutSeconds = keptTimeout_;
  }
  // Two corners of about 2 km by 1.5 km around Moscow in zone 37.
  const double x1 = 410000, y1 = 6180000, x2 = 412000, y2 = 6178500;
  std::string keptKey_, keptAddress_;
  int keptTimeout_ = 20;
  QtMessageHandler previous_ = nullptr;
};

// The service's box is the requested area widened by an eighth of its size on
// every side, so the crop keeps the middle 80 % of the picture.
TEST_F(MapClientTest, RequestSequenceZoomSearchAndCrop) {
  int zoomOfPicture = -1;
  LoopbackServer server([&](const QString& path, const QUrlQuery& q) -> std::pair<int, QByteArray> {
    if (path.startsWith("/REST/v1/Locations/"))
      return {200, "<Response><Name>Moscow</Name><FormattedAddress>Red Square, Moscow</FormattedAddress>"};
    if (path.startsWith("/REST/V1/Imagery/Metadata/Aerial/")) {
      const int zl = q.queryItemValue("zl").toInt();
      return {200, zl <= 15 ? "<VintageStart>2019-05-01</VintageStart>" : "<ImageUrl>x</ImageUrl>"};
    }
    if (path == "/REST/v1/Imagery/Map/Aerial") {
      const std::vector<double> a = AreaOf(q);
      const double dy = (a[2] - a[0]) / 8, dx = (a[3] - a[1]) / 8;
      if (q.hasQueryItem("mapMetadata")) {
        const QString zoom = q.hasQueryItem("zl") ? q.queryItemValue("zl") : "17";
        return {200, QString("<BoundingBox><SouthLatitude>%1</SouthLatitude><WestLongitude>%2</WestLongitude>"
                             "<NorthLatitude>%3</NorthLatitude><EastLongitude>%4</EastLongitude></BoundingBox>"
                             "<Zoom>%5</Zoom>")
                         .arg(a[0] - dy, 0, 'f', 8)
                         .arg(a[1] - dx, 0, 'f', 8)
                         .arg(a[2] + dy, 0, 'f', 8)
                         .arg(a[3] + dx, 0, 'f', 8)
                         .arg(zoom)
                         .toUtf8()};
      }
      zoomOfPicture = q.queryItemValue("zoomlevel").toInt();
      return {200, Png(600, 450, 60, 45, 540, 405)};
    }
    return {404, "no"};
  });
  MapServiceAddress = server.Address();
  arofstrM info(100);
  std::string error;
  const QImage img = FetchAerialImage(400, 300, 37, x1, y1, x2, y2, info, error);
  EXPECT_EQ(error, "");

  // Address, metadata, imagery metadata at 17, 16, 15, metadata at 15, picture.
  const std::vector<QString> expected = {
      "/REST/v1/Locations/", "/REST/v1/Imagery/Map/Aerial", "/REST/V1/Imagery/Metadata/Aerial/",
      "/REST/V1/Imagery/Metadata/Aerial/", "/REST/V1/Imagery/Metadata/Aerial/", "/REST/v1/Imagery/Map/Aerial",
      "/REST/v1/Imagery/Map/Aerial"};
  ASSERT_EQ(server.Paths.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(server.Paths[i].startsWith(expected[i])) << i << " " << server.Paths[i].toStdString();
    EXPECT_EQ(server.Queries[i].queryItemValue("key").toStdString(), kKey) << i;
  }
  EXPECT_EQ(server.Queries[2].queryItemValue("zl"), "17");
  EXPECT_EQ(server.Queries[4].queryItemValue("zl"), "15");
  EXPECT_EQ(server.Queries[5].queryItemValue("zl"), "15");
  EXPECT_EQ(server.Queries[1].queryItemValue("mapSize"), "600,450");
  EXPECT_EQ(zoomOfPicture, 15);
  EXPECT_EQ(server.Queries[6].queryItemValue("fmt"), "png");

  // The crop: 0.125 / 1.25 of 600 = 60 to 540 across, 45 to 405 down.
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), 480);
  EXPECT_EQ(img.height(), 360);
  for (QPoint p : {QPoint(0, 0), QPoint(479, 0), QPoint(0, 359), QPoint(479, 359), QPoint(240, 180)})
    EXPECT_EQ(img.pixel(p), qRgb(0, 200, 0)) << p.x() << "," << p.y();

  EXPECT_EQ(info[2], "Red Square, Moscow");
  const LatLon c1 = UtmToLatLon(37, y1, x1), c2 = UtmToLatLon(37, y2, x2);
  EXPECT_EQ(info[5], FloatToStrFixed2d((c1.Lat + c2.Lat) / 2, 4, true) + "," +
                         FloatToStrFixed2d((c1.Lon + c2.Lon) / 2, 4, true));
  EXPECT_FALSE(gLog.contains(QString::fromStdString(kKey)));
}

TEST_F(MapClientTest, ZoomLevelOneAsksTheImageryMetadataOnce) {
  LoopbackServer server([&](const QString& path, const QUrlQuery& q) -> std::pair<int, QByteArray> {
    if (path == "/REST/v1/Imagery/Map/Aerial" && q.hasQueryItem("mapMetadata")) return {200, "<Zoom>1</Zoom>"};
    return {200, "<Response/>"};
  });
  MapServiceAddress = server.Address();
  arofstrM info(100);
  info[2] = "old";
  std::string error;
  const QImage img = FetchAerialImage(400, 300, 37, x1, y1, x2, y2, info, error);
  EXPECT_TRUE(img.isNull());  // no bounding box: no picture
  EXPECT_EQ(info[2], "");     // no address in the answer
  ASSERT_EQ(server.Paths.size(), 3u);
  EXPECT_EQ(server.Queries[2].queryItemValue("zl"), "1");
}

TEST_F(MapClientTest, ZoomLevelsOfTheAnswerAreBoundedToThoseOfMapServices) {
  // An answer's zoom far beyond (or below) any level a service has, and no
  // level ever naming a date: one request per real level at most.
  for (const char* zoom : {"123456", "-99999999999999", "nan"}) {
    SCOPED_TRACE(zoom);
    LoopbackServer server([&](const QString& path, const QUrlQuery& q) -> std::pair<int, QByteArray> {
      if (path == "/REST/v1/Imagery/Map/Aerial" && q.hasQueryItem("mapMetadata"))
        return {200, QByteArray("<Zoom>") + zoom + "</Zoom>"};
      return {200, "<Response/>"};
    });
    MapServiceAddress = server.Address();
    arofstrM info(100);
    std::string error;
    EXPECT_TRUE(FetchAerialImage(400, 300, 37, x1, y1, x2, y2, info, error).isNull());
    EXPECT_LE(server.Paths.size(), static_cast<size_t>(MaxMapRequests));
    for (const QUrlQuery& q : server.Queries)
      if (q.hasQueryItem("zl")) {
        EXPECT_LE(q.queryItemValue("zl").toInt(), MaxMapZoom);
        EXPECT_GE(q.queryItemValue("zl").toInt(), 1);
      }
  }
}

TEST_F(MapClientTest, CancelStopsTheRequestsOfAPicture) {
  LoopbackServer server([](const QString& path, const QUrlQuery& q) -> std::pair<int, QByteArray> {
    if (path == "/REST/v1/Imagery/Map/Aerial" && q.hasQueryItem("mapMetadata")) return {200, "<Zoom>20</Zoom>"};
    return {200, "<Response/>"};
  });
  QtMapTransport t(server.Address(), 5000);
  t.OnRequest = [&t](int n) {
    if (n == 3) t.Cancel();
  };
  const AerialPicture pic = FetchAerialPicture(t, kKey, 400, 300, 37, x1, y1, x2, y2);
  EXPECT_EQ(server.Paths.size(), 2u);  // the third was cancelled as it started
  EXPECT_EQ(t.RequestCount(), 3);
  EXPECT_TRUE(pic.Png.empty());
  EXPECT_EQ(pic.Error, "The map request was cancelled.");
}

TEST_F(MapClientTest, AWindowGetsAProgressBoxWhoseCancelEndsThePicture) {
  // A service that trickles: without Cancel the picture would wait 20 s.
  DribblingServer slow(100);
  MapServiceAddress = slow.Address();
  MapTimeoutSeconds = 20;
  QWidget window;
  window.resize(500, 300);
  window.show();
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = window.findChild<QProgressDialog*>();
    if (!box || !box->isVisible() || seen) return;
    seen = true;
    EXPECT_EQ(box->maximum(), MaxMapRequests);
    if (const char* out = std::getenv("QORV_MAP_PROGRESS_SCREENSHOT")) box->grab().save(out);
    box->findChild<QPushButton*>()->click();
  });
  poll.start(50);
  arofstrM info(100);
  std::string error;
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(FetchAerialImage(400, 300, 37, x1, y1, x2, y2, info, error, &window).isNull());
  EXPECT_TRUE(seen);
  EXPECT_EQ(error, "The map request was cancelled.");
  EXPECT_EQ(slow.Requests, 1);
  EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(MapClientTest, RedirectsOversizedAndTricklingAnswersEndTheRequest) {
  LoopbackServer server([](const QString&, const QString& path, const QUrlQuery&) -> LoopbackServer::Answer {
    if (path == "/here") return {302, "", "Location: /fine\r\n"};
    if (path == "/elsewhere") return {302, "", "Location: http://maps.example.invalid/x\r\n"};
    if (path == "/big") return {200, QByteArray(3 * 1024 * 1024, 'p'), {}};
    return {200, "fine", {}};
  });
  QtMapTransport t(server.Address(), 5000);
  t.MaxReplyBytes = 1024 * 1024;
  std::string body, error;
  EXPECT_TRUE(t.Get("here?key=" + kKey, body, error)) << error;
  EXPECT_EQ(body, "fine");
  EXPECT_FALSE(t.Get("elsewhere?key=" + kKey, body, error));
  EXPECT_NE(error.find("not allowed"), std::string::npos) << error;
  EXPECT_FALSE(t.Get("big?key=" + kKey, body, error));
  EXPECT_NE(error.find("larger than 1 MB"), std::string::npos) << error;
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(error.find(kKey), std::string::npos);

  // One byte every 50 ms: the overall limit ends it.
  DribblingServer slow(50);
  QtMapTransport s(slow.Address(), 500);
  EXPECT_FALSE(s.Get("x?key=" + kKey, body, error));
  EXPECT_NE(error.find("did not answer within 1 s"), std::string::npos) << error;
}

// Answers that flood: an endless chunked body, a chunked body beyond the
// cap, a header block that never ends. Each request ends at the cap or the
// time limit, the transport holds little more than the cap meanwhile, and
// the window's event loop keeps turning.
TEST_F(MapClientTest, FloodedAnswersEndAtTheCapOrTheLimitWithoutHoldingTheWindow) {
  struct Case {
    FloodServer::Kind kind;
    const char* error;
  } cases[] = {
      {FloodServer::Kind::EndlessChunked, "larger than 8 MB"},
      {FloodServer::Kind::OversizedChunked, "larger than 8 MB"},
      {FloodServer::Kind::EndlessHeaders, "did not answer within 2 s"},
  };
  constexpr int kLimitMs = 1500;
  // A chunked flood is ended by the cap: 8 MB pass through the window
  // thread's loop first. The checking build's sanitizers move them several
  // times slower, past the limit on a loaded machine, so there the time limit
  // of those cases is longer; the message still tells which of the two ended
  // the request.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kCapCaseLimitMs = 4 * kLimitMs;
#else
  constexpr int kCapCaseLimitMs = kLimitMs;
#endif
  for (const Case& c : cases) {
    FloodServer server(c.kind, 12 * 1024 * 1024);
    if (!server.Listening()) GTEST_SKIP() << "no loopback server can listen here";
    const int limitMs = c.kind == FloodServer::Kind::EndlessHeaders ? kLimitMs : kCapCaseLimitMs;
    QtMapTransport t(server.Address(), limitMs);
    ASSERT_EQ(t.MaxReplyBytes, 8 * 1024 * 1024);
    std::string body = "stale", error;
    EventLoopWatch watch;
    EXPECT_FALSE(t.Get("x?key=" + kKey, body, error));
    watch.Stop();
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(body.empty());
    EXPECT_LT(watch.ElapsedMs(), limitMs + 1500) << c.error;
    EXPECT_LT(watch.LongestGapMs(), 100) << c.error;
    EXPECT_LT(watch.PeakGrowthBytes(), (8 + 32) * 1024 * 1024) << c.error;
  }
}

// The time limit is the picture's, not each request's: a service that
// stalls every request in turn ends the picture once.
TEST_F(MapClientTest, TheTimeLimitCoversEveryRequestOfAPicture) {
  FloodServer server(FloodServer::Kind::EndlessHeaders);
  if (!server.Listening()) GTEST_SKIP() << "no loopback server can listen here";
  MapServiceAddress = server.Address();
  MapTimeoutSeconds = 2;
  arofstrM info(100);
  std::string error;
  EventLoopWatch watch;
  EXPECT_TRUE(FetchAerialImage(400, 300, 37, x1, y1, x2, y2, info, error).isNull());
  watch.Stop();
  EXPECT_EQ(error, "The map service did not answer within 2 s.");
  EXPECT_GE(watch.ElapsedMs(), 1900);
  EXPECT_LT(watch.ElapsedMs(), 3500);
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_LT(watch.LongestGapMs(), 100);
}

TEST_F(MapClientTest, ATimeoutEndsTheRequestWithAMessageWithoutTheKey) {
  LoopbackServer server([](const QString&, const QUrlQuery&) -> std::pair<int, QByteArray> { return {0, {}}; });
  QtMapTransport t(server.Address(), 200);
  std::string body = "stale", error;
  EXPECT_FALSE(t.Get("REST/v1/Locations/1,2?o=xml&key=" + kKey, body, error));
  EXPECT_EQ(body, "");
  EXPECT_NE(error.find("did not answer"), std::string::npos) << error;
  EXPECT_EQ(error.find(kKey), std::string::npos);
  EXPECT_FALSE(gLog.contains(QString::fromStdString(kKey)));
}

TEST_F(MapClientTest, ErrorsNeverQuoteTheRequest) {
  LoopbackServer server([](const QString&, const QUrlQuery&) -> std::pair<int, QByteArray> { return {403, "no"}; });
  MapServiceAddress = server.Address();
  arofstrM info(100);
  std::string error;
  const QImage img = FetchAerialImage(400, 300, 37, x1, y1, x2, y2, info, error);
  EXPECT_TRUE(img.isNull());
  EXPECT_EQ(error, "The map service answered with HTTP status 403.");
  for (const std::string& s : info) EXPECT_EQ(s.find(kKey), std::string::npos);
  EXPECT_FALSE(gLog.contains(QString::fromStdString(kKey)));

  // A closed port: a network error, again without the address.
  QtMapTransport closed("http://127.0.0.1:1/", 2000);
  std::string body;
  EXPECT_FALSE(closed.Get("x?key=" + kKey, body, error));
  EXPECT_EQ(error.find(kKey), std::string::npos);
  EXPECT_EQ(error.find("127.0.0.1"), std::string::npos);
}

// Without an address the user is offered to set it; the answer is kept and
// used at once. Cancelled, nothing is asked of any service.
TEST_F(MapClientTest, AnAddressThatIsNotSetIsAskedForAndKept) {
  int requests = 0;
  LoopbackServer server([&requests](const QString&, const QUrlQuery&) -> std::pair<int, QByteArray> {
    ++requests;
    return {403, "no"};
  });
  arofstrM info(100);
  std::string error;
  {
    QueuedPrompt prompt;  // no answer: cancelled
    MapServiceAddress = "";
    EXPECT_TRUE(FetchAerialImage(400, 300, 37, x1, y1, x2, y2, info, error).isNull());
    EXPECT_EQ(prompt.asked.size(), 1u);
    EXPECT_NE(error.find("No address"), std::string::npos) << error;
    EXPECT_EQ(MapServiceAddress, "");
  }
  EXPECT_EQ(requests, 0);
  QueuedPrompt prompt;
  prompt.inputs = {" " + server.Address() + " "};
  EXPECT_TRUE(FetchAerialImage(400, 300, 37, x1, y1, x2, y2, info, error).isNull());
  EXPECT_EQ(MapServiceAddress, server.Address());
  EXPECT_GT(requests, 0);
  EXPECT_EQ(error, "The map service answered with HTTP status 403.");
}

TEST_F(MapClientTest, AddressesThatAreRefused) {
  struct Case {
    const char* Address;
    bool Usable;
  } cases[] = {
      {"", false},
      {"http://maps.example.com/", false},  // plain http to another machine
      {"maps.example.com", true},           // taken as https
      {"https://maps.example.com/api", true},
      {"http://localhost:8080/", true},
      {"http://127.0.0.1:8080/", true},
      {"http://[::1]:8080/", true},
      {"http://[0:0:0:0:0:0:0:1]/", true},
      {"http://[::ffff:127.0.0.1]/", true},
      {"http://127.0.0.1.example.com/", false},
      {"http://localhost.example.com/", false},
      {"http://[::2]/", false},
      {"ftp://maps.example.com/", false},
  };
  for (const Case& c : cases) {
    QtMapTransport t(c.Address, 1000);
    std::string error;
    EXPECT_EQ(t.Usable(error), c.Usable) << c.Address << " " << error;
  }
  // Nothing is asked for a zero size or for coordinates that are not UTM metres.
  MapServiceAddress = "";
  arofstrM info(100);
  std::string error;
  EXPECT_TRUE(FetchAerialImage(0, 0, 37, x1, y1, x2, y2, info, error).isNull());
  EXPECT_EQ(error, "");
}

// The shared loopback rule against Qt's own reading of the host a web
// address names: they agree wherever the rule says "this machine", and the
// rule never allows a host that Qt would send elsewhere.
TEST(MapService, LoopbackRuleAgreesWithQtAddresses) {
  const char* urls[] = {"http://localhost/",        "http://LOCALHOST:81/",      "http://127.0.0.1/",
                        "http://127.9.8.7:1/",      "http://[::1]/",             "http://[0:0::1]/",
                        "http://[::ffff:127.0.0.1]/", "http://[::ffff:10.0.0.1]/", "http://10.0.0.1/",
                        "http://192.168.1.1/",      "http://[::2]/",             "http://[fe80::1]/",
                        "http://example.com/",      "http://127.0.0.1.nip.io/"};
  for (const char* u : urls) {
    const QString host = QUrl(u).host();
    QHostAddress a;
    const bool qt = host.compare("localhost", Qt::CaseInsensitive) == 0 || (a.setAddress(host) && a.isLoopback());
    EXPECT_EQ(IsLoopbackHost(host.toStdString()), qt) << u << " host " << host.toStdString();
  }
}

TEST(MapService, TagWindowsAndPictureSizes) {
  EXPECT_EQ(XmlNumberAfterTag("<Zoom>17</Zoom>", "Zoom>"), 17.0);
  EXPECT_EQ(XmlNumberAfterTag("<A>-33.5</A>", "A>"), -33.5);
  EXPECT_EQ(XmlNumberAfterTag("<A></A>", "A>"), MissingValue);
  EXPECT_EQ(XmlNumberAfterTag("<B>1</B>", "A>"), MissingValue);
  EXPECT_EQ(XmlDigitsAfterTag("<VintageStart>2019-05-01</VintageStart>", "VintageStart>"), 20190501.0);
  EXPECT_EQ(XmlNumberAfterTag("<VintageStart>2019-05-01</VintageStart>", "VintageStart>"), MissingValue);
  EXPECT_EQ(XmlTextAfterTag("<Name>Red Square</Name>", "Name>"), "Red Square");
  EXPECT_EQ(XmlTextAfterTag("<Name>x", "Other>"), "");
  // Only 20 characters after a tag are looked at.
  EXPECT_EQ(XmlNumberAfterTag("<A>                     5</A>", "A>"), MissingValue);

  struct Case {
    int w, h, W, H;
  } sizes[] = {{800, 500, 1024, 640}, {400, 300, 600, 450}, {500, 1000, 512, 1024}};
  for (const Case& c : sizes) {
    int W = 0, H = 0;
    ASSERT_TRUE(AerialPictureSize(c.w, c.h, W, H));
    EXPECT_EQ(W, c.W);
    EXPECT_EQ(H, c.H);
  }
  int W = 0, H = 0;
  EXPECT_FALSE(AerialPictureSize(0, 0, W, H));
  // Requested extent equal to the box: the whole picture.
  int l, t, r, b;
  AerialCrop(600, 450, 10, 20, 11, 21, 10, 20, 11, 21, l, t, r, b);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(r, 600);
  EXPECT_EQ(b, 450);
  EXPECT_EQ(QueryEncode("a b&c=d~_"), "a%20b%26c%3Dd~_");
}

}  // namespace
