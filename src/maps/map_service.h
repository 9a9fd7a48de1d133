#pragma once

#include <string>

#include "core/arrays.h"

// The client side of the map web service: the request texts, the reading of
// its XML answers, and the sequence that finds an aerial picture of a UTM
// extent and the crop that makes it cover exactly that extent. The transport
// (and the picture decoding) belong to the caller; the service's address,
// key and every other detail are the caller's settings.

// One GET of a path and query relative to the service's address. False (and
// an empty body) when the request failed; Error then says why, in words that
// never include the request itself.
class MapTransport {
 public:
  virtual ~MapTransport() = default;
  virtual bool Get(const std::string& PathAndQuery, std::string& Body, std::string& Error) = 0;
  // True once the user has cancelled the picture: no further request is made.
  virtual bool Cancelled() const { return false; }
};

// The answer tags read as the service's conventions have them: the first
// occurrence of the tag, then a window of 20 characters for numbers (200 for
// text) up to the first '<'. MissingValue / empty when absent.
double XmlNumberAfterTag(const std::string& Text, const std::string& Tag);
double XmlDigitsAfterTag(const std::string& Text, const std::string& Tag);  // '-' not collected
std::string XmlTextAfterTag(const std::string& Text, const std::string& Tag);

// Percent-encoding of a query value (unreserved characters kept).
std::string QueryEncode(const std::string& Value);

// Size of the picture to ask for a chart area of WidthPx x HeightPx: 1.5
// times larger, the longer side at most 1024. False for a zero size.
bool AerialPictureSize(int WidthPx, int HeightPx, int& W, int& H);

// The deepest zoom level map services use; a deeper one in an answer is taken as this.
constexpr int MaxMapZoom = 23;
// Requests one picture takes at most: the address, the metadata, one per
// zoom level searched, the metadata again and the picture.
constexpr int MaxMapRequests = MaxMapZoom + 3;

struct AerialPicture {
  bool Requested = false;  // false: nothing asked (zero size or not UTM metres)
  std::string Png;         // the picture as the service sent it; empty: none
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // crop rectangle in its pixels
  std::string Address;     // the address found for the centre
  std::string Centre;      // "lat,lon" of the centre, 4 decimals
  std::string Error;       // the first transport error, if any
};

// The whole request sequence: the address of the centre, the map metadata,
// the search for the deepest zoom level with imagery, the metadata again at
// that level when it differs, and the picture; then the crop. (X1, Y1),
// (X2, Y2): opposite corners in UTM metres of Zone.
AerialPicture FetchAerialPicture(MapTransport& Transport, const std::string& Key, int WidthPx, int HeightPx,
                                 int Zone, double X1, double Y1, double X2, double Y2);

// The crop of a picture of W x H pixels covering the box (bS, bW, bN, bE)
// to the requested extent (S, W, N, E), in degrees.
void AerialCrop(int W, int H, double S, double Wl, double N, double E, double bS, double bW, double bN, double bE,
                int& Left, int& Top, int& Right, int& Bottom);
