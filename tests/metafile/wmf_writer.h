#pragma once

// Writes small Windows metafiles record by record for the tests.

#include <QByteArray>
#include <QPoint>
#include <QRgb>
#include <QtGlobal>
#include <array>
#include <initializer_list>
#include <vector>

#include "core/le.h"

namespace test {

class WmfWriter {
 public:
  // Records are written after a standard header; Placeable() puts the 22-byte
  // placeable header in front.
  WmfWriter& Placeable(int left, int top, int right, int bottom, int inch) {
    placeable_ = true;
    box_ = {left, top, right, bottom, inch};
    return *this;
  }
  WmfWriter& DeclaredObjects(int count) {
    objects_ = count;
    return *this;
  }

  // A record of 16-bit parameter words.
  WmfWriter& Record(quint16 function, std::initializer_list<int> words) {
    return Record(function, std::vector<int>(words));
  }
  WmfWriter& Record(quint16 function, const std::vector<int>& words) {
    QByteArray params;
    for (int w : words) AppendU16(params, quint16(w));
    return Raw(function, params);
  }
  // A record whose parameters are the given bytes, padded to whole words.
  WmfWriter& Raw(quint16 function, QByteArray params) {
    if (params.size() % 2) params.append('\0');
    AppendU32(records_, quint32(3 + params.size() / 2));
    AppendU16(records_, function);
    records_.append(params);
    return *this;
  }
  // Bytes as they are, for damaged files.
  WmfWriter& Junk(const QByteArray& bytes) {
    records_.append(bytes);
    return *this;
  }

  WmfWriter& WindowOrg(int x, int y) { return Record(0x020B, {y, x}); }
  WmfWriter& WindowExt(int x, int y) { return Record(0x020C, {y, x}); }
  WmfWriter& ViewportOrg(int x, int y) { return Record(0x020D, {y, x}); }
  WmfWriter& ViewportExt(int x, int y) { return Record(0x020E, {y, x}); }
  WmfWriter& MapMode(int mode) { return Record(0x0103, {mode}); }
  WmfWriter& BkMode(int mode) { return Record(0x0102, {mode}); }
  WmfWriter& BkColor(QRgb c) { return Record(0x0201, {Lo(c), Hi(c)}); }
  WmfWriter& TextColor(QRgb c) { return Record(0x0209, {Lo(c), Hi(c)}); }
  WmfWriter& TextAlign(int align) { return Record(0x012E, {align}); }
  WmfWriter& PolyFillMode(int mode) { return Record(0x0106, {mode}); }
  WmfWriter& Pen(int style, int width, QRgb c) { return Record(0x02FA, {style, width, 0, Lo(c), Hi(c)}); }
  WmfWriter& Brush(int style, QRgb c, int hatch = 0) { return Record(0x02FC, {style, Lo(c), Hi(c), hatch}); }
  WmfWriter& Palette() { return Record(0x00F7, {0x0300, 1, 0, 0}); }

  // Colours given as COLORREFs as they are: a palette index (PaletteIndex) or
  // PALETTERGB (0x02 in the high byte) as well as plain RGB.
  static quint32 PaletteIndex(int index) { return 0x01000000u | quint32(index); }
  WmfWriter& PenRef(int style, int width, quint32 ref) {
    return Record(0x02FA, {style, width, 0, int(ref & 0xFFFF), int(ref >> 16)});
  }
  WmfWriter& BrushRef(int style, quint32 ref) {
    return Record(0x02FC, {style, int(ref & 0xFFFF), int(ref >> 16), 0});
  }
  WmfWriter& BkColorRef(quint32 ref) { return Record(0x0201, {int(ref & 0xFFFF), int(ref >> 16)}); }
  WmfWriter& SetPixelRef(int x, int y, quint32 ref) {
    return Record(0x041F, {int(ref & 0xFFFF), int(ref >> 16), y, x});
  }
  // CreatePalette (0x00F7) of the colours, each with `flags`.
  WmfWriter& Palette(const std::vector<QRgb>& colours, int flags = 0) {
    return Record(0x00F7, PaletteWords(0x0300, colours, flags));
  }
  WmfWriter& SelectPalette(int index) { return Record(0x0234, {index}); }
  WmfWriter& RealizePalette() { return Record(0x0035, {}); }
  // SetPaletteEntries (0x0037) or AnimatePalette (0x0436) of the selected palette from `start` on.
  WmfWriter& PaletteEntries(quint16 function, int start, const std::vector<QRgb>& colours) {
    return Record(function, PaletteWords(start, colours, 0));
  }
  WmfWriter& ResizePalette(int count) { return Record(0x0139, {count}); }
  WmfWriter& Select(int index) { return Record(0x012D, {index}); }
  WmfWriter& Delete(int index) { return Record(0x01F0, {index}); }
  WmfWriter& SaveDc() { return Record(0x001E, {}); }
  WmfWriter& RestoreDc(int which) { return Record(0x0127, {which}); }
  WmfWriter& MoveTo(int x, int y) { return Record(0x0214, {y, x}); }
  WmfWriter& LineTo(int x, int y) { return Record(0x0213, {y, x}); }
  WmfWriter& Rectangle(int l, int t, int r, int b) { return Record(0x041B, {b, r, t, l}); }
  WmfWriter& Ellipse(int l, int t, int r, int b) { return Record(0x0418, {b, r, t, l}); }
  WmfWriter& IntersectClip(int l, int t, int r, int b) { return Record(0x0416, {b, r, t, l}); }
  // Arc (0x0817), Pie (0x081A) or Chord (0x0830) in the box, from one radial point to another.
  WmfWriter& ArcLike(quint16 function, int l, int t, int r, int b, QPoint start, QPoint end) {
    return Record(function, {end.y(), end.x(), start.y(), start.x(), b, r, t, l});
  }
  WmfWriter& Points(quint16 function, const std::vector<QPoint>& points) {
    QByteArray params;
    AppendU16(params, quint16(points.size()));
    for (QPoint p : points) {
      AppendU16(params, quint16(p.x()));
      AppendU16(params, quint16(p.y()));
    }
    return Raw(function, params);
  }
  WmfWriter& Polygon(const std::vector<QPoint>& points) { return Points(0x0324, points); }
  WmfWriter& Polyline(const std::vector<QPoint>& points) { return Points(0x0325, points); }

  // CreateFontIndirect; `face` is in the font's own character set.
  WmfWriter& Font(int height, const QByteArray& face, int charset = 0, int weight = 400, int escapement = 0) {
    QByteArray params;
    for (int w : {height, 0, escapement, escapement, weight}) AppendU16(params, quint16(w));
    params.append(char(0)).append(char(0)).append(char(0)).append(char(charset));
    params.append(QByteArray(4, '\0'));
    params.append(face.left(31)).append('\0');
    return Raw(0x02FB, params);
  }
  WmfWriter& TextOut(int x, int y, const QByteArray& text) {
    QByteArray params;
    AppendU16(params, quint16(text.size()));
    params.append(text);
    if (params.size() % 2) params.append('\0');
    AppendU16(params, quint16(y));
    AppendU16(params, quint16(x));
    return Raw(0x0521, params);
  }
  // ExtTextOut with options (2 opaque, 4 clipped: then `rect` is l, t, r, b) and an
  // optional spacing array of one entry a byte.
  WmfWriter& ExtTextOut(int x, int y, int options, const std::vector<int>& rect, const QByteArray& text,
                        const std::vector<int>& dx = {}) {
    QByteArray params;
    for (int w : {y, x, int(text.size()), options}) AppendU16(params, quint16(w));
    for (int w : rect) AppendU16(params, quint16(w));
    params.append(text);
    if (params.size() % 2) params.append('\0');
    for (int d : dx) AppendU16(params, quint16(d));
    return Raw(0x0A32, params);
  }

  // StretchDIB of a DIB (as from Dib()) to the logical box, whole source.
  WmfWriter& StretchDib(const QByteArray& dib, int srcW, int srcH, int x, int y, int w, int h,
                        quint32 rop = 0x00CC0020) {
    return StretchDibPart(dib, 0, 0, srcW, srcH, x, y, w, h, rop);
  }
  // StretchDIB of part of a DIB; for a bottom-up bitmap `sy` counts from its bottom row.
  WmfWriter& StretchDibPart(const QByteArray& dib, int sx, int sy, int sw, int sh, int x, int y, int w, int h,
                            quint32 rop = 0x00CC0020) {
    QByteArray params;
    AppendU32(params, rop);
    for (int v : {0, sh, sw, sy, sx, h, w, y, x}) AppendU16(params, quint16(v));
    params.append(dib);
    return Raw(0x0F43, params);
  }
  // DIBStretchBlt (0x0B41) of part of a DIB; `sy` counts from the top row.
  WmfWriter& DibStretchBlt(const QByteArray& dib, int sx, int sy, int sw, int sh, int x, int y, int w, int h,
                           quint32 rop = 0x00CC0020) {
    QByteArray params;
    AppendU32(params, rop);
    for (int v : {sh, sw, sy, sx, h, w, y, x}) AppendU16(params, quint16(v));
    params.append(dib);
    return Raw(0x0B41, params);
  }
  // DIBBitBlt (0x0940) with a bitmap, unstretched.
  WmfWriter& DibBitBlt(const QByteArray& dib, int w, int h, int x, int y, quint32 rop = 0x00CC0020) {
    QByteArray params;
    AppendU32(params, rop);
    for (int v : {0, 0, h, w, y, x}) AppendU16(params, quint16(v));
    params.append(dib);
    return Raw(0x0940, params);
  }

  // A 24-bit DIB, bottom-up unless `topDown`; `rows` are given top row first.
  static QByteArray Dib(const std::vector<std::vector<QRgb>>& rows, bool topDown = false) {
    const int height = int(rows.size()), width = int(rows.front().size());
    const int stride = (width * 3 + 3) / 4 * 4;
    QByteArray dib;
    for (quint32 v : {40u, quint32(width), quint32(topDown ? -height : height)}) AppendU32(dib, v);
    AppendU16(dib, 1);
    AppendU16(dib, 24);
    for (quint32 v : {0u, quint32(stride * height), 0u, 0u, 0u, 0u}) AppendU32(dib, v);
    for (int i = 0; i < height; ++i) {
      const int y = topDown ? i : height - 1 - i;
      QByteArray line;
      for (QRgb c : rows[std::size_t(y)])
        line.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
      line.append(QByteArray(stride - line.size(), '\0'));
      dib.append(line);
    }
    return dib;
  }

  // A DIB with a 40-byte header as given: `extra` (bit fields) and `palette`
  // (one RGBQUAD each) follow the header, then `bits` as they are.
  static QByteArray RawDib(int width, int height, int bits, int compression, const QByteArray& extra,
                           const std::vector<QRgb>& palette, const QByteArray& pixels) {
    QByteArray dib;
    for (quint32 v : {40u, quint32(width), quint32(height)}) AppendU32(dib, v);
    AppendU16(dib, 1);
    AppendU16(dib, quint16(bits));
    for (quint32 v : {quint32(compression), quint32(pixels.size()), 0u, 0u, quint32(palette.size()), 0u})
      AppendU32(dib, v);
    dib.append(extra);
    for (QRgb c : palette)
      dib.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    return dib + pixels;
  }

  // The records written so far, without any header.
  QByteArray Records() const { return records_; }

  // The file, ended with the end-of-file record unless `withEof` is false.
  QByteArray Bytes(bool withEof = true) const {
    QByteArray body = records_;
    if (withEof) {
      AppendU32(body, 3);
      AppendU16(body, 0);
    }
    QByteArray out;
    if (placeable_) {
      AppendU32(out, 0x9AC6CDD7);
      AppendU16(out, 0);
      for (int v : {box_[0], box_[1], box_[2], box_[3], box_[4]}) AppendU16(out, quint16(v));
      AppendU32(out, 0);
      quint16 sum = 0;
      for (int i = 0; i < 20; i += 2) sum ^= core::Le16(out.constData(), std::size_t(i));
      AppendU16(out, sum);
    }
    AppendU16(out, 1);
    AppendU16(out, 9);
    AppendU16(out, 0x0300);
    AppendU32(out, quint32((18 + body.size()) / 2));
    AppendU16(out, quint16(objects_));
    AppendU32(out, 0);
    AppendU16(out, 0);
    return out + body;
  }

  // A palette's words: the first word, the count, then red, green, blue and flags of each.
  static std::vector<int> PaletteWords(int first, const std::vector<QRgb>& colours, int flags) {
    std::vector<int> words{first, int(colours.size())};
    for (QRgb c : colours) {
      words.push_back(Lo(c));
      words.push_back(Hi(c) | flags << 8);
    }
    return words;
  }
  static int Lo(QRgb c) { return qRed(c) | qGreen(c) << 8; }
  static int Hi(QRgb c) { return qBlue(c); }
  static void AppendU16(QByteArray& out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); }
  static void AppendU32(QByteArray& out, quint32 v) {
    AppendU16(out, quint16(v & 0xFFFF));
    AppendU16(out, quint16(v >> 16));
  }

 private:
  bool placeable_ = false;
  std::array<int, 5> box_ = {};
  int objects_ = 16;
  QByteArray records_;
};

}  // namespace test
