#pragma once

// The record player: the drawing state of the device context and one small
// handler for each record it draws or keeps state for.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "picture/metafile/canvas.h"
#include "picture/metafile/mapping.h"
#include "picture/metafile/objects.h"
#include "picture/metafile/records.h"
#include "picture/metafile/state.h"
#include "picture/metafile/text.h"

namespace picture::metafile::detail {

struct Dib;

class Player {
 public:
  // Plays onto the rows `canvas` holds; the canvas outlives the player. A null
  // canvas measures instead: nothing is painted and Bounds() gathers what the
  // records would draw.
  Player(Canvas& canvas, const Frame& frame, int objectCapacity);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Whether the player acts on records of `function`: it skips every other.
  static bool Plays(quint16 function) { return Find(function) != nullptr; }

  // Plays one record. Throws DecodeError for a damaged record, and (kTooLarge)
  // for one that asks for too much or brings the file's work past its budget.
  void Play(quint16 function, const Params& p);

  // The pixels the records played so far draw on (when measuring), rounded outwards.
  QRect Bounds() const;

 private:
  using Handler = void (Player::*)(const Params&);
  struct Entry {
    quint16 function;
    Handler play;
  };
  static const Entry kEntries[];
  static const Entry* Find(quint16 function);

  Transform T() const { return Transform(state_.mapping, placement_); }

  // Budget and reach.
  bool Charge(std::int64_t cost);
  bool Reach(const QRectF& pixels);
  QRect Whole() const;
  QRegion CurrentClip() const;
  // The part of `area` (picture pixels) on the rows the canvas holds.
  QRegion Drawn(const QRegion& area) const;
  void SyncClip();
  QPainter& Painter();

  // The player loop's own records: state, saving and clipping.
  void SetBkMode(const Params& p);
  void SetBkColor(const Params& p);
  void SetTextColor(const Params& p);
  void SetTextAlign(const Params& p);
  void SetPolyFillMode(const Params& p);
  void SetTextCharExtra(const Params& p);
  void SaveDc(const Params& p);
  void RestoreDc(const Params& p);
  void IntersectClipRect(const Params& p);
  void ExcludeClipRect(const Params& p);
  void SelectClipRegion(const Params& p);
  void OffsetClipRgn(const Params& p);
  void SetClip(QRegion clip);

  // Mapping.
  void SetWindowOrg(const Params& p);
  void SetWindowExt(const Params& p);
  void SetViewportOrg(const Params& p);
  void SetViewportExt(const Params& p);
  void OffsetWindowOrg(const Params& p);
  void OffsetViewportOrg(const Params& p);
  void ScaleWindowExt(const Params& p);
  void ScaleViewportExt(const Params& p);
  void SetMapMode(const Params& p);

  // Objects.
  void CreatePen(const Params& p);
  void CreateBrush(const Params& p);
  void CreateFont(const Params& p);
  void CreatePatternBrush(const Params& p);
  void CreateUndrawn(const Params& p);
  void SelectObject(const Params& p);
  void DeleteObject(const Params& p);

  // Palettes.
  void CreatePalette(const Params& p);
  void SelectPalette(const Params& p);
  void SetPalEntries(const Params& p);
  void AnimatePalette(const Params& p);
  void ResizePalette(const Params& p);
  void ChangeEntries(const Params& p, bool reservedOnly);
  void StorePaletteEntries(std::int64_t count);
  const Palette& SelectedPalette() const;
  void Recolour();

  // Lines and shapes.
  void MoveTo(const Params& p);
  void LineTo(const Params& p);
  void Polyline(const Params& p);
  void Polygon(const Params& p);
  void PolyPolygon(const Params& p);
  void Rectangle(const Params& p);
  void Ellipse(const Params& p);
  void RoundRect(const Params& p);
  void Arc(const Params& p);
  void Pie(const Params& p);
  void Chord(const Params& p);
  void SetPixel(const Params& p);
  QPolygonF ReadPoints(const Params& p, qsizetype word, qsizetype count) const;
  void Poly(const Params& p, bool closed);
  void BoxShape(quint16 function, int l, int t, int r, int b, int cornerW, int cornerH);
  void ArcShape(quint16 function, const Params& p);
  void DrawPath(const QPainterPath& path, bool filled);
  std::int64_t PathCost(const QPainterPath& path, bool filled, double w) const;

  // Text.
  struct TextPiece {
    QString text;
    double x;
  };
  struct TextRun {
    QFont font;
    std::vector<TextPiece> pieces;
    double width, ascent, descent;
    std::int64_t glyphs;  // characters
    double glyphWidth;    // the font's widest
  };
  // What a font is made from: the metafile's font, the scales and the spacing.
  using FontKey = std::tuple<QString, int, int, int, int, bool, bool, bool, double, double, int>;
  bool ChargeFont();
  void TextOut(const Params& p);
  void ExtTextOut(const Params& p);
  void DrawText(int x, int y, const QByteArray& bytes, const std::vector<int>& dx, quint16 options,
                const std::optional<QRect>& box);
  TextRun LayOut(const QByteArray& bytes, const std::vector<int>& dx);
  QRectF Cell(const TextRun& run) const;
  std::int64_t TextCost(const TextRun& run, const QRectF& cell) const;
  void PaintText(const TextRun& run, const QRectF& cell, const QTransform& place,
                 const std::optional<QRect>& clip);

  // Bitmaps and raster operations.
  void PatBlt(const Params& p);
  void PatternBlit(const Params& p, qsizetype x);
  void StretchDib(const Params& p);
  void DibStretchBlt(const Params& p);
  void DibBitBlt(const Params& p);
  void SetDibToDev(const Params& p);
  std::optional<Dib> ReadBitmap(quint16 function, const Params& p);
  void DrawDib(const Dib* dib, QRect source, bool fromBottom, int dx, int dy, int dw, int dh, quint32 rop);
  void Blit(const Dib* source, const QRect& src, QPointF a, QPointF b, quint32 rop);
  void FillUniform(const QRegion& area, const QRect& dest, quint32 rop);

  Canvas& image_;
  const bool measuring_;
  const Placement placement_;
  QPainter painter_;
  ObjectTable objects_;
  DcState state_;
  std::vector<DcState> saved_;
  std::int64_t unsavedDepth_ = 0;
  std::int64_t records_ = 0;
  std::int64_t work_ = 0;
  std::int64_t storedPatternPixels_ = 0;
  std::int64_t storedPaletteEntries_ = 0;
  QRectF bounds_;
  bool clipDirty_ = false;
  TextDecoder text_;
  std::set<FontKey> madeFonts_;  // at most a font for each kFontCost of the budget
};

}  // namespace picture::metafile::detail
