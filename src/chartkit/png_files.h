#pragma once
// Pictures as PNG files, and the resolution field of BMP files.

#include <QImage>
#include <QString>

class QPicture;

// The bitmap as an RGB PNG (16 bits per sample).
bool SaveBitmapAsPng(const QImage& bitmap, const QString& path);
// Reads the BMP file at path and writes it back to the same path as PNG.
bool ConvertBmpFileToPng(const QString& path);
// The picture stretched into width by |height| pixels (upside down for a
// height of 0 or below), black as transparent colour, as an RGB PNG.
bool SaveGraphicAsPngSized(const QImage& picture, int width, int height, const QString& path);
// Loads a PNG file into bitmap (resized to the image); false on failure.
bool LoadPngIntoBitmap(QImage& bitmap, const QString& path);
// Writes the resolution (dots per inch) into a BMP file with a 40-byte info
// header; other files are left unchanged (false).
bool SetBmpFileResolution(const QString& path, int dotsPerInch);
// The same with a resolution of any real number of dots per inch (rounded
// to whole pixels per metre).
bool SetBmpFileResolutionF(const QString& path, double dotsPerInch);
