/*
 * Finds an aerial picture for a rectangle given in UTM metres and works out which of its pixels
 * match that rectangle. FetchAerialPicture sends its requests through the caller's transport in a
 * fixed order: address, map metadata, a search down the zoom levels, then the picture. The zoom
 * and box that steer the later steps are read from the answers by plain tag search, without an XML
 * parser. Cancelling ends the sequence early, and the result keeps what was found so far.
 */
#include "maps/map_service.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/utm.h"

namespace {

constexpr size_t kAnswerWindow = 10000;  // only the start of an answer is searched

std::string Head(const std::string& s) { return s.substr(0, std::min(s.size(), kAnswerWindow)); }

double NumberAfterTag(const std::string& text, const std::string& tag, bool minus) {
  const size_t at = text.find(tag);
  if (at == std::string::npos) return MissingValue;
  std::string collected;
  const size_t from = at + tag.size();
  for (size_t i = from; i < text.size() && i < from + 20; ++i) {
    const char c = text[i];
    if (c == '<') break;
    // Other characters are skipped and do not end the number: without minus, "12-34" collects as
    // 1234, which shows that digits are present but is no value to calculate with.
    if (c == ',' || c == '.' || (c >= '0' && c <= '9') || (minus && c == '-')) collected += c;
  }
  const arofdoubleM v = StrToFloatArray2d(collected, 0);
  return v.size() == 1 ? v[0] : MissingValue;
}

std::string Coord(double v) { return FloatToStrFixed2d(v, 6, true); }

std::string Area(double S, double W, double N, double E) {
  return "mapArea=" + Coord(S) + "," + Coord(W) + "," + Coord(N) + "," + Coord(E);
}

struct Box {
  double S = MissingValue, W = MissingValue, N = MissingValue, E = MissingValue;
  double Zoom = MissingValue;
};

Box ReadBox(const std::string& a) {
  Box b;
  // The tag includes its closing bracket, so the value starts right after the match.
  b.S = XmlNumberAfterTag(a, "SouthLatitude>");
  b.W = XmlNumberAfterTag(a, "WestLongitude>");
  b.N = XmlNumberAfterTag(a, "NorthLatitude>");
  b.E = XmlNumberAfterTag(a, "EastLongitude>");
  b.Zoom = XmlNumberAfterTag(a, "Zoom>");
  return b;
}

// A zoom level of an answer, within the levels map services use (1 to
// MaxMapZoom); 0 when the answer names none.
int ServiceZoom(double zoom) {
  // NaN has to leave here, since clamp would pass it on to the integer conversion. Real levels
  // start at 1, which leaves 0 free to mean none.
  if (zoom == MissingValue || std::isnan(zoom)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(zoom, 1.0, static_cast<double>(MaxMapZoom))));
}

}  // namespace

double XmlNumberAfterTag(const std::string& Text, const std::string& Tag) { return NumberAfterTag(Text, Tag, true); }
double XmlDigitsAfterTag(const std::string& Text, const std::string& Tag) {
  return NumberAfterTag(Text, Tag, false);
}

std::string XmlTextAfterTag(const std::string& Text, const std::string& Tag) {
  const size_t at = Text.find(Tag);
  if (at == std::string::npos) return {};
  const std::string window = Text.substr(at + Tag.size(), 200);
  return window.substr(0, window.find('<'));
}

std::string QueryEncode(const std::string& v) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a negative char is not a valid argument for isalnum and would give
  // a negative index into hex. A space (0x20) becomes %20.
  for (unsigned char c : v) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool AerialPictureSize(int WidthPx, int HeightPx, int& W, int& H) {
  const double L = std::nearbyint(std::max(1.5 * WidthPx, 1.5 * HeightPx));
  if (L <= 0) return false;
  if (L <= 1024) {
    W = static_cast<int>(std::nearbyint(1.5 * WidthPx));
    H = static_cast<int>(std::nearbyint(1.5 * HeightPx));
  } else {
    // Both sides shrink by the same factor: 1000 x 600 is enlarged to 1500 x 900, L is 1500, and
    // the result is 1024 x 614.
    W = static_cast<int>(std::floor(1.5 * WidthPx / L * 1024));
    H = static_cast<int>(std::floor(1.5 * HeightPx / L * 1024));
  }
  return true;
}

void AerialCrop(int W, int H, double S, double Wl, double N, double E, double bS, double bW, double bN, double bE,
                int& Left, int& Top, int& Right, int& Bottom) {
  const double dx = std::abs(bE - bW), dy = std::abs(bN - bS);
  if (!(dx > 0.0) || !(dy > 0.0)) {  // a degenerate box: the picture as it came
    Left = Top = 0;
    Right = W;
    Bottom = H;
    return;
  }
  // The box comes from the service's answer: a crop beyond the picture is
  // cut to it (before the conversion, which a far box would overflow).
  const auto pixel = [](double v, int size) {
    return std::isnan(v) ? 0 : static_cast<int>(std::nearbyint(std::clamp(v, 0.0, static_cast<double>(size))));
  };
  // Degrees map linearly to pixels. With a box from 10 to 12, an extent from 10.5 to 11.5 and W =
  // 1000, Left is 250 and Right 750. Top is measured from the northern edge because rows count
  // downwards.
  Left = pixel(std::abs(Wl - std::min(bW, bE)) / dx * W, W);
  Right = pixel(W - std::abs(std::max(bW, bE) - E) / dx * W, W);
  Top = pixel(std::abs(std::max(bN, bS) - N) / dy * H, H);
  Bottom = pixel(H - std::abs(S - std::min(bN, bS)) / dy * H, H);
}

AerialPicture FetchAerialPicture(MapTransport& t, const std::string& key, int WidthPx, int HeightPx, int Zone,
                                 double X1, double Y1, double X2, double Y2) {
  AerialPicture r;
  int w = 0, h = 0;
  if (!AerialPictureSize(WidthPx, HeightPx, w, h)) return r;
  const LatLon c1 = UtmToLatLon(Zone, Y1, X1), c2 = UtmToLatLon(Zone, Y2, X2);
  // Coordinates that are not UTM metres of the zone give absurd angles.
  if (!std::isfinite(c1.Lat) || !std::isfinite(c1.Lon) || std::max(std::abs(c1.Lat), std::abs(c1.Lon)) > 10000)
    return r;
  if (!std::isfinite(c2.Lat) || !std::isfinite(c2.Lon)) return r;
  r.Requested = true;
  const std::string k = QueryEncode(key);
  std::string body;
  bool failed = false;  // the user cancelled: no more requests are made
  auto get = [&](const std::string& pq) {
    std::string err;
    body.clear();
    failed = failed || t.Cancelled();
    // A transport error does not set failed: only the first message is kept and the sequence goes
    // on, so the missing tags decide whether it can continue.
    if (!failed && !t.Get(pq, body, err) && r.Error.empty()) r.Error = err;
    // Asked again because the user may cancel while the request is running.
    failed = failed || t.Cancelled();
    body = Head(body);
    return body;
  };

  const double cLat = (c1.Lat + c2.Lat) / 2, cLon = (c1.Lon + c2.Lon) / 2;
  get("REST/v1/Locations/" + Coord(cLat) + "," + Coord(cLon) + "?o=xml&key=" + k);
  r.Address = XmlTextAfterTag(body, "FormattedAddress>");
  if (r.Address.empty()) r.Address = XmlTextAfterTag(body, "Name>");
  r.Centre = FloatToStrFixed2d(cLat, 4, true) + "," + FloatToStrFixed2d(cLon, 4, true);

  const double S = std::min(c1.Lat, c2.Lat), W = std::min(c1.Lon, c2.Lon);
  const double N = std::max(c1.Lat, c2.Lat), E = std::max(c1.Lon, c2.Lon);
  const std::string size = "&mapSize=" + std::to_string(w) + "," + std::to_string(h);
  const std::string meta = "REST/v1/Imagery/Map/Aerial?" + Area(S, W, N, E) + size;
  Box box = ReadBox(get(meta + "&mapMetadata=1&o=xml&key=" + k));
  const int zoom = ServiceZoom(box.Zoom);
  if (zoom == 0 || failed) return r;

  // At most one metadata request per zoom level the services have.
  int level = zoom;
  // Stops at the first level whose answer carries a vintage number, or at level 2 without one.
  // From 23 that is at most 22 requests, which with the address, two metadata requests and the
  // picture makes the 26 of MaxMapRequests.
  while (!failed) {
    get("REST/V1/Imagery/Metadata/Aerial/" + Coord(cLat) + "," + Coord(cLon) + "?zl=" + std::to_string(level) +
        "&o=xml&key=" + k);
    if (XmlDigitsAfterTag(body, "VintageStart>") != MissingValue) break;
    if (level <= 2) break;
    --level;
  }
  int useZoom = zoom;
  if (level != zoom) {
    // The box depends on the zoom level, so it is read again; the crop would otherwise be computed
    // for a different picture.
    box = ReadBox(get(meta + "&zl=" + std::to_string(level) + "&mapMetadata=1&o=xml&key=" + k));
    if (ServiceZoom(box.Zoom) != 0) useZoom = ServiceZoom(box.Zoom);
  }
  if (failed) return r;
  // The crop needs all four edges, so the picture is not requested without them.
  if (box.S == MissingValue || box.W == MissingValue || box.N == MissingValue || box.E == MissingValue) return r;

  std::string err;
  std::string png;
  // Calls the transport directly, since get would cut the picture to the first kAnswerWindow
  // bytes.
  if (!t.Get("REST/v1/Imagery/Map/Aerial?" + Area(S, W, N, E) + size + "&zoomlevel=" + std::to_string(useZoom) +
                 "&fmt=png&dpi=Large&key=" + k,
             png, err)) {
    if (r.Error.empty()) r.Error = err;
    return r;
  }
  r.Png = std::move(png);
  AerialCrop(w, h, S, W, N, E, box.S, box.W, box.N, box.E, r.Left, r.Top, r.Right, r.Bottom);
  return r;
}
