/*
 * Turns the bytes of a Windows metafile into a QImage by replaying its drawing records. Render
 * reads the headers, walks the record chain once to check it and find the first window extent,
 * settles the picture size, then walks the chain again and hands each record to a Player. The
 * Player keeps the current pens, text settings, mapping and clip in one DcState, takes objects
 * from a numbered slot table, and draws both through QPainter and by writing straight into the
 * same image memory. A malformed header or record ends in Fail, while a spent work budget just
 * stops the second walk and keeps what is drawn so far.
 */
#include "picture/metafile/metafile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <variant>
#include <vector>

#include "core/limits.h"
#include "picture/metafile/internal.h"

namespace picture::metafile {

namespace {

using detail::Dib;
using detail::Fail;

// A natural size above this is refused even when it would fit the decode limit: no
// real picture for a 29-pixel icon is wider than this, and a smaller canvas keeps a
// hostile file's drawing cheap.
constexpr int kMaxSide = 16384;
// Each kept state may hold a brush image, a font and a clip region, so the stack is bounded.
// SaveDc only counts the saves beyond this number.
constexpr std::size_t kMaxSavedStates = 1024;
// Playing stops (keeping what is drawn) after this many records or this much work,
// counted roughly in pixels touched, so no file can keep the loader busy for long.
constexpr std::int64_t kMaxRecords = 4'000'000;
// Checked by Charge, which adds up work over the whole file. The total is never reset between
// records.
constexpr std::int64_t kWorkBudget = std::int64_t{1} << 31;
// BlitPixels multiplies the destination area by this, so the budget pays for 2^31 / 32 = 2^26
// blitted pixels, the area of an 8192 by 8192 square.
constexpr std::int64_t kBlitCostFactor = 32;
// Charged for each record even if it draws nothing. 4,000,000 records cost 64,000,000, about 3% of
// the budget, so a file of cheap records reaches kMaxRecords first.
constexpr std::int64_t kRecordCost = 16;
// Device coordinates are clamped here, well outside any canvas but inside the range
// the raster engine handles exactly.
constexpr double kCoordLimit = 1 << 22;
// In device pixels, applied after scaling. MakePen and PenWidth must use the same cap, because the
// second measures the cost of what the first draws.
constexpr double kMaxPenWidth = 1 << 16;
constexpr int kMaxFontPixels = 16384;
// Pattern brushes are small tiles; a file may create thousands of them.
constexpr std::int64_t kMaxPatternPixels = 256 * 256;
// Room for 64 full tiles of 256 by 256. It counts the tiles created over the whole file: deleting
// a brush gives nothing back.
constexpr std::int64_t kMaxStoredPatternPixels = std::int64_t{1} << 22;

constexpr char kNotMetafile[] = "メタファイルではありません";
constexpr char kBrokenHeader[] = "メタファイルのヘッダーが壊れています";
constexpr char kBrokenRecord[] = "メタファイルの記録が壊れています";
constexpr char kBadSize[] = "メタファイルの大きさが正しくありません";
constexpr char kNoSize[] = "メタファイルの大きさがわかりません";
constexpr char kTooLarge[] = "メタファイルの絵が大きすぎます";

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
// The placeable header sits in front of the standard one, so the first record starts at byte 22 +
// 18 = 40 in a placeable file and at byte 18 otherwise.
constexpr qsizetype kPlaceableBytes = 22;
constexpr qsizetype kStandardBytes = 18;

enum Function : quint16 {
  kEof = 0x0000,
  kSaveDc = 0x001E,
  kCreatePalette = 0x00F7,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetPolyFillMode = 0x0106,
  kSetTextCharExtra = 0x0108,
  kRestoreDc = 0x0127,
  kSelectClipRegion = 0x012C,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kDibCreatePatternBrush = 0x0142,
  kDeleteObject = 0x01F0,
  kCreatePatternBrush = 0x01F9,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kOffsetWindowOrg = 0x020F,
  kOffsetViewportOrg = 0x0211,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kOffsetClipRgn = 0x0220,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kScaleWindowExt = 0x0410,
  kScaleViewportExt = 0x0412,
  kExcludeClipRect = 0x0415,
  kIntersectClipRect = 0x0416,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kSetPixel = 0x041F,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
  kPatBlt = 0x061D,
  kCreateRegion = 0x06FF,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kDibBitBlt = 0x0940,
  kExtTextOut = 0x0A32,
  kDibStretchBlt = 0x0B41,
  kSetDibToDev = 0x0D33,
  kStretchDib = 0x0F43,
};

// SetMode is given the record's word as it stands, so these must stay consecutive from 1 to 8.
enum MapMode {
  kMmText = 1,
  kMmLoMetric,
  kMmHiMetric,
  kMmLoEnglish,
  kMmHiEnglish,
  kMmTwips,
  kMmIsotropic,
  kMmAnisotropic,
};

// Pen styles occupy the low four bits of the style word. The cap and join bits above them are
// masked separately in MakePen.
constexpr quint16 kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4, kPsNull = 5, kPsAlternate = 8;
constexpr quint16 kBsSolid = 0, kBsNull = 1, kBsHatched = 2, kBsPattern = 3;
// kTaCenter (6) contains the bit of kTaRight (2), and kTaBaseline (0x18) contains that of
// kTaBottom (8). Testing a single bit would confuse them, so DrawText masks with the wider value
// and compares the whole result.
constexpr quint16 kTaUpdateCp = 0x0001, kTaRight = 0x0002, kTaCenter = 0x0006, kTaBottom = 0x0008,
                  kTaBaseline = 0x0018;
constexpr quint16 kEtoOpaque = 0x0002, kEtoClipped = 0x0004, kEtoPdy = 0x2000;
constexpr quint8 kShiftJisCharset = 128;
constexpr quint32 kSrcCopy = 0x00CC0020, kPatCopy = 0x00F00021;

// Built byte by byte, so it works at odd addresses and on a host of either byte order.
quint16 ReadU16(const uchar* p) { return quint16(p[0] | p[1] << 8); }
// The low word comes first. The high word is widened to unsigned before the shift so that it
// cannot run into the sign bit of an int.
quint32 ReadU32(const uchar* p) { return ReadU16(p) | quint32(ReadU16(p + 2)) << 16; }

// One record's parameters: the words after its size and function.
class Params {
 public:
  // Borrows the record's bytes, so a Params must not outlive the QByteArray being walked. `words`
  // leaves out the three words that hold the size and function.
  Params(const uchar* p, qsizetype words) : p_(p), words_(words) {}
  qsizetype Words() const { return words_; }
  // Indexes count 16-bit words, not bytes. The length is checked before the read, so a record too
  // short for its function ends in Fail instead of reading into the next one.
  quint16 U16(qsizetype i) const {
    Need(i + 1);
    return ReadU16(p_ + 2 * i);
  }
  qint16 I16(qsizetype i) const { return qint16(U16(i)); }
  quint32 U32(qsizetype i) const { return U16(i) | quint32(U16(i + 1)) << 16; }
  // Red is in the lowest byte, then green, then blue: 0x000000FF is pure red. The top byte is
  // ignored and qRgb makes the result opaque.
  QRgb Color(qsizetype i) const {
    const quint32 c = U32(i);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  // `word` is a word index but `count` is in bytes, rounded up to whole words for the check: 3
  // bytes from word 1 need 1 + 2 = 3 words.
  const uchar* Bytes(qsizetype word, qsizetype count) const {
    Need(word + (count + 1) / 2);
    return p_ + 2 * word;
  }
  // Gives 0 past the end instead of failing, so a caller can ask how much of a variable tail is
  // there before it calls Bytes.
  qsizetype BytesFrom(qsizetype word) const { return word >= words_ ? 0 : (words_ - word) * 2; }
  void Need(qsizetype words) const {
    if (words > words_) Fail(kBrokenRecord);
  }

 private:
  const uchar* p_;
  qsizetype words_;
};

// The box and `inch` are filled in only for a placeable file. `firstRecord` is a byte offset from
// the start of the data.
struct Header {
  bool placeable = false;
  int left = 0, top = 0, right = 0, bottom = 0, inch = 0;
  int objectCount = 0;
  qsizetype firstRecord = 0;
};

// Looks at just six bytes, so it can judge a short head of a file. The 9 is the header's own
// length in words, which matches kStandardBytes.
bool StandardHeaderAt(const QByteArray& data, qsizetype at) {
  if (data.size() - at < 6) return false;
  const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
  const quint16 type = ReadU16(p), words = ReadU16(p + 2), version = ReadU16(p + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

bool PlaceableKey(const QByteArray& data) {
  return data.size() >= 4 && ReadU32(reinterpret_cast<const uchar*>(data.constData())) == kPlaceableKey;
}

// The sizes are checked before any field beyond the signature is read. The box corners are signed
// and may be in either order; `inch` is unsigned and may still be 0, which NaturalSize refuses.
Header ReadHeader(const QByteArray& data) {
  Header header;
  const auto* p = reinterpret_cast<const uchar*>(data.constData());
  qsizetype at = 0;
  if (PlaceableKey(data)) {
    if (data.size() < kPlaceableBytes + kStandardBytes) Fail(kBrokenHeader);
    header.placeable = true;
    header.left = qint16(ReadU16(p + 6));
    header.top = qint16(ReadU16(p + 8));
    header.right = qint16(ReadU16(p + 10));
    header.bottom = qint16(ReadU16(p + 12));
    header.inch = ReadU16(p + 14);
    at = kPlaceableBytes;
    if (!StandardHeaderAt(data, at)) Fail(kBrokenHeader);
  } else if (!StandardHeaderAt(data, 0)) {
    Fail(kNotMetafile);
  } else if (data.size() < kStandardBytes) {
    Fail(kBrokenHeader);
  }
  // The number of slots the file declares, which becomes the capacity of the ObjectTable.
  header.objectCount = ReadU16(p + at + 10);
  header.firstRecord = at + kStandardBytes;
  return header;
}

// Walks the records from `at`, calling `visit(function, params)` for each up to the
// end-of-file record or the end of the data. Throws for a record whose size does
// not fit.
template <typename Visit>
void WalkRecords(const QByteArray& data, qsizetype at, Visit&& visit) {
  const auto* base = reinterpret_cast<const uchar*>(data.constData());
  const qsizetype size = data.size();
  while (at < size) {
    // A tail of one to five bytes cannot hold a size and a function, so it is an error, whereas
    // data that ends exactly after a record is accepted without an end record.
    if (size - at < 6) Fail(kBrokenRecord);
    const std::int64_t words = ReadU32(base + at);
    // The size counts the record's own three leading words, and a size of 0 would keep the loop in
    // place. Comparing with the remaining words avoids multiplying an untested number: with 10
    // bytes left the largest valid size is 5.
    if (words < 3 || words > (size - at) / 2) Fail(kBrokenRecord);
    const quint16 function = ReadU16(base + at + 4);
    if (function == kEof) return;
    // A false from `visit` is a quiet stop, not an error. The checking walk in Render returns true
    // throughout, so it reaches the end of the chain.
    if (!visit(function, Params(base + at + 6, qsizetype(words - 3)))) return;
    at += qsizetype(words * 2);
  }
}

// Rounds a length given in 1/inch units to whole pixels at 96 dots per inch.
std::int64_t PixelsAt96(std::int64_t units, std::int64_t inch) {
  // Adding half the divisor makes the integer division round to nearest for the non-negative
  // lengths passed here: 100 units at 1440 per inch give (19200 + 1440) / 2880 = 7 pixels, from an
  // exact 6.67.
  return (units * 96 * 2 + inch) / (2 * inch);
}

// A placeable file is sized by its box and resolution, any other by the first window extent it
// sets, taken as pixels. Render relies on both results being non-zero, since they become the
// viewport extent, and on Fail being reached when `windowExt` is missing.
QSize NaturalSize(const Header& header, std::optional<QPoint> windowExt) {
  std::int64_t width = 0, height = 0;
  if (header.placeable) {
    if (header.inch == 0) Fail(kBadSize);
    const std::int64_t dx = std::abs(header.right - header.left), dy = std::abs(header.bottom - header.top);
    if (dx == 0 || dy == 0) Fail(kBadSize);
    // A tiny but not empty box still shows as one pixel rather than nothing.
    width = std::max<std::int64_t>(1, PixelsAt96(dx, header.inch));
    height = std::max<std::int64_t>(1, PixelsAt96(dy, header.inch));
  } else {
    if (!windowExt) Fail(kNoSize);
    width = std::abs(windowExt->x());
    height = std::abs(windowExt->y());
    if (width == 0 || height == 0) Fail(kBadSize);
  }
  // Tested in 64 bits before the narrowing below and before Render allocates the image.
  if (width > kMaxSide || height > kMaxSide || !FitsDecodeLimit(width, height)) Fail(kTooLarge);
  return QSize(int(width), int(height));
}

// Takes a 64-bit value so that callers can add or multiply first and clamp afterwards. The result
// fits an int with room to spare.
int ClampExtent(std::int64_t v) {
  return int(std::clamp<std::int64_t>(v, -(std::int64_t{1} << 30), std::int64_t{1} << 30));
}

// The window is a rectangle in logical units and the viewport its counterpart in device pixels;
// the ratio of their extents is the scale. Scales divides by the window extent, so it must not be
// 0 on either axis: Render starts from a checked size, and SetExtent and ScaleExtent refuse zeros.
struct Mapping {
  int mode = kMmAnisotropic;
  QPoint windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};

  bool Scalable() const { return mode == kMmIsotropic || mode == kMmAnisotropic; }

  // Device pixels per logical unit on each axis, with sign.
  std::pair<double, double> Scales() const {
    double sx = double(viewportExt.x()) / windowExt.x();
    double sy = double(viewportExt.y()) / windowExt.y();
    // Both axes take the smaller magnitude but keep their own sign, so shapes keep their
    // proportions. A 200 by 100 viewport over a 100 by -100 window gives 2 and -1, which become 1
    // and -1.
    if (mode == kMmIsotropic) {
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(m, sx);
      sy = std::copysign(m, sy);
    }
    return {sx, sy};
  }

  // Changes the extents and the mode but leaves both origins alone.
  void SetMode(int m) {
    // The fixed modes have y growing upwards; their units are taken at 96 pixels
    // per inch, the picture's own resolution. The scalable modes keep the extents
    // of the mode before them, as Windows does.
    int units = 0;
    switch (m) {
      case kMmText:
        windowExt = viewportExt = QPoint(1, 1);
        break;
      case kMmLoMetric:
        units = 254;
        break;
      case kMmHiMetric:
        units = 2540;
        break;
      case kMmLoEnglish:
        units = 100;
        break;
      case kMmHiEnglish:
        units = 1000;
        break;
      case kMmTwips:
        units = 1440;
        break;
      case kMmIsotropic:
      case kMmAnisotropic:
        break;
      default:
        return;
    }
    // Each unit count is the number of logical units in an inch, so 254 tenths of a millimetre
    // cover 96 pixels. The negative viewport height is what turns y upwards.
    if (units) {
      windowExt = QPoint(units, units);
      viewportExt = QPoint(96, -96);
    }
    mode = m;
  }
};

// The width stays in logical units and is scaled when something is drawn, so a mapping change
// after the pen is selected still affects it.
struct Pen {
  quint16 style = 0;
  int width = 0;
  QRgb color = qRgb(0, 0, 0);
};

// `pattern` matters only when the style is kBsPattern. If it is null there, the colour is used
// instead.
struct Brush {
  quint16 style = kBsSolid;
  QRgb color = qRgb(255, 255, 255);
  quint16 hatch = 0;
  QImage pattern;
};

// Holds the values as the record gives them, in logical units and with their signs. `escapement`
// is in tenths of a degree, and MakeFont reads the sign of `height` as a choice between two ways
// of measuring.
struct Font {
  int height = 0, width = 0, escapement = 0, weight = 0;
  bool italic = false, underline = false, strikeOut = false;
  quint8 charset = 0, pitchAndFamily = 0;
  QString face;
};

// std::monostate stands for the objects that take a slot but are not drawn with:
// palettes, regions, bitmap pattern brushes we cannot read.
using Object = std::variant<std::monostate, Pen, Brush, Font>;

// The metafile's object table: a created object takes the lowest free slot.
class ObjectTable {
 public:
  explicit ObjectTable(int capacity) : capacity_(capacity) {}

  // `free_` holds the index of each emptied slot and has the smallest on top, so holes are filled
  // before the table grows. With objects in 0, 1 and 2, deleting 1 makes the next object number 1.
  // The file refers to objects by these numbers, so a different order would select the wrong ones.
  void Add(Object object) {
    if (!free_.empty()) {
      slots_[std::size_t(free_.top())] = std::move(object);
      free_.pop();
    } else if (int(slots_.size()) < capacity_) {
      slots_.push_back(std::move(object));
    }
    // A full table drops the object, as Windows did when a file declared too few.
  }

  // The pointer goes into `slots_` and can dangle after the next Add or Remove, so copy what is
  // needed at once, as Select does.
  const Object* Get(int index) const {
    if (index < 0 || index >= int(slots_.size()) || !slots_[std::size_t(index)]) return nullptr;
    return &*slots_[std::size_t(index)];
  }

  // A slot that is already empty is ignored. Pushing its index twice would later hand the same
  // slot to two objects.
  void Remove(int index) {
    if (index < 0 || index >= int(slots_.size()) || !slots_[std::size_t(index)]) return;
    slots_[std::size_t(index)].reset();
    free_.push(index);
  }

 private:
  int capacity_;
  std::vector<std::optional<Object>> slots_;
  std::priority_queue<int, std::vector<int>, std::greater<>> free_;
};

// The whole struct is copied by SaveDc and put back by RestoreDc. Pen, brush and font are copies,
// so deleting an object from the table does not affect one that is already selected.
struct DcState {
  Pen pen;
  Brush brush;
  Font font;
  QRgb textColor = qRgb(0, 0, 0);
  QRgb bkColor = qRgb(255, 255, 255);
  bool opaqueBk = true;
  quint16 textAlign = 0;
  bool winding = false;
  int charExtra = 0;
  Mapping mapping;
  // In logical units, mapped only when used, so a mapping change moves the point it stands for.
  QPointF position;
  std::optional<QRegion> clip;  // in device pixels; none = the whole picture
};

// A plain or full-width P in the name marks the proportional variant: ＭＳ Ｐゴシック gives IPAPGothic
// and ＭＳ ゴシック gives IPAGothic. A name of neither family gives an empty string, and MakeFont then
// adds no substitute.
QString SubstituteFace(const QString& face) {
  // Japanese clip art names the Windows fonts; the IPA fonts are their usual stand-ins.
  const bool proportional = face.contains(u'P') || face.contains(QChar(0xFF30));
  if (face.contains(QStringLiteral("明朝")) || face.contains(QStringLiteral("Mincho"), Qt::CaseInsensitive))
    return proportional ? QStringLiteral("IPAPMincho") : QStringLiteral("IPAMincho");
  if (face.contains(QStringLiteral("ゴシック")) ||
      face.contains(QStringLiteral("Gothic"), Qt::CaseInsensitive))
    return proportional ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic");
  return {};
}

class Player {
 public:
  // `bits_` points into the same pixels that `painter_` draws on and is taken before painting
  // begins, because bits() may detach a shared image. The image must outlive the Player and must
  // not be copied meanwhile. Qt needs a QGuiApplication for fonts, so without one text is skipped
  // and everything else is still drawn.
  Player(QImage& image, const Mapping& mapping, int objectCapacity)
      : image_(image),
        bits_(image.bits()),
        stride_(image.bytesPerLine()),
        objects_(objectCapacity),
        sjis_("Shift_JIS", QStringConverter::Flag::Stateless),
        ansi_("windows-1252", QStringConverter::Flag::Stateless),
        textAvailable_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    state_.mapping = mapping;
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  }
  ~Player() { painter_.end(); }

  // Plays one record. False when the work budget is spent and playing should stop.
  bool Play(quint16 function, const Params& p) {
    // The test after Dispatch catches a record that used up the budget itself. Drawing methods
    // return early when Charge refuses them, and since `work_` is never lowered, that refusal
    // shows up here as false.
    if (++records_ > kMaxRecords || !Charge(kRecordCost)) return false;
    Dispatch(function, p);
    return work_ <= kWorkBudget;
  }

 private:
  // Most records store their arguments last to first, so y comes at word 0 and x at word 1, and a
  // rectangle is bottom, right, top, left. Point lists and the ExtTextOut box run forwards.
  // Coordinates are signed, hence I16.
  void Dispatch(quint16 function, const Params& p) {
    switch (function) {
      case kSetWindowOrg:
        state_.mapping.windowOrg = QPoint(p.I16(1), p.I16(0));
        break;
      case kSetWindowExt:
        SetExtent(state_.mapping.windowExt, p.I16(1), p.I16(0));
        break;
      case kSetViewportOrg:
        state_.mapping.viewportOrg = QPoint(p.I16(1), p.I16(0));
        break;
      case kSetViewportExt:
        SetExtent(state_.mapping.viewportExt, p.I16(1), p.I16(0));
        break;
      case kOffsetWindowOrg:
        Offset(state_.mapping.windowOrg, p.I16(1), p.I16(0));
        break;
      case kOffsetViewportOrg:
        Offset(state_.mapping.viewportOrg, p.I16(1), p.I16(0));
        break;
      case kScaleWindowExt:
        ScaleExtent(state_.mapping.windowExt, p.I16(3), p.I16(2), p.I16(1), p.I16(0));
        break;
      case kScaleViewportExt:
        ScaleExtent(state_.mapping.viewportExt, p.I16(3), p.I16(2), p.I16(1), p.I16(0));
        break;
      case kSetMapMode:
        state_.mapping.SetMode(p.U16(0));
        break;
      case kSetBkMode:
        state_.opaqueBk = p.U16(0) == 2;
        break;
      case kSetBkColor:
        state_.bkColor = p.Color(0);
        break;
      case kSetTextColor:
        state_.textColor = p.Color(0);
        break;
      case kSetTextAlign:
        state_.textAlign = p.U16(0);
        break;
      case kSetPolyFillMode:
        state_.winding = p.U16(0) == 2;
        break;
      case kSetTextCharExtra:
        state_.charExtra = p.I16(0);
        break;
      case kCreatePenIndirect:
        // The width is stored as an x and y pair. Only x is used, so word 2 is skipped and the
        // colour starts at word 3.
        objects_.Add(Pen{p.U16(0), p.I16(1), p.Color(3)});
        break;
      case kCreateBrushIndirect:
        objects_.Add(MakeBrushObject(p.U16(0), p.Color(1), p.U16(3)));
        break;
      case kCreateFontIndirect:
        objects_.Add(ReadFont(p));
        break;
      case kDibCreatePatternBrush:
        objects_.Add(ReadPatternBrush(p));
        break;
      case kCreatePalette:
      case kCreatePatternBrush:
      case kCreateRegion:
        // Nothing here can draw with these, but each must still take a slot, or later objects
        // would get lower numbers than the file expects.
        objects_.Add(std::monostate{});
        break;
      case kSelectObject:
        Select(p.U16(0));
        break;
      case kDeleteObject:
        objects_.Remove(p.U16(0));
        break;
      case kSaveDc:
        SaveDc();
        break;
      case kRestoreDc:
        RestoreDc(p.I16(0));
        break;
      case kIntersectClipRect:
      case kExcludeClipRect:
        ClipRect(function == kIntersectClipRect, p.I16(3), p.I16(2), p.I16(1), p.I16(0));
        break;
      case kSelectClipRegion:
        // Regions are not kept, so selecting one (or none) lifts the clipping.
        state_.clip.reset();
        SyncClip();
        break;
      case kOffsetClipRgn:
        OffsetClip(p.I16(1), p.I16(0));
        break;
      case kMoveTo:
        state_.position = QPointF(p.I16(1), p.I16(0));
        break;
      case kLineTo:
        LineTo(p.I16(1), p.I16(0));
        break;
      case kPolyline:
      case kPolygon:
        Poly(p, function == kPolygon);
        break;
      case kPolyPolygon:
        PolyPolygon(p);
        break;
      case kRectangle:
      case kEllipse:
        BoxShape(function, p.I16(3), p.I16(2), p.I16(1), p.I16(0), 0, 0);
        break;
      case kRoundRect:
        BoxShape(function, p.I16(5), p.I16(4), p.I16(3), p.I16(2), p.I16(1), p.I16(0));
        break;
      case kArc:
      case kPie:
      case kChord:
        ArcShape(function, p);
        break;
      case kSetPixel:
        SetPixel(p.I16(3), p.I16(2), p.Color(0));
        break;
      case kTextOut:
        TextOut(p);
        break;
      case kExtTextOut:
        ExtTextOut(p);
        break;
      case kPatBlt:
        Blit(nullptr, 0, 0, 0, 0, p.I16(5), p.I16(4), p.I16(3), p.I16(2), p.U32(0));
        break;
      case kStretchDib:
        StretchDib(p);
        break;
      case kDibStretchBlt:
        DibStretchBlt(p);
        break;
      case kDibBitBlt:
        DibBitBlt(p);
        break;
      case kSetDibToDev:
        SetDibToDev(p);
        break;
      default:
        break;  // records that change nothing we draw, or that we do not draw
    }
  }

  // --- Budget -------------------------------------------------------------

  bool Charge(std::int64_t cost) {
    // A negative cost counts as 0, so the total cannot go down and, once the budget is passed,
    // each later call also returns false.
    work_ += std::max<std::int64_t>(cost, 0);
    return work_ <= kWorkBudget;
  }

  // Only the part inside the picture is charged, without regard to the clip; something wholly
  // outside costs 1. The added 1 on each side allows for partly covered pixels, so a 10 by 10 area
  // costs 121.
  bool ChargeArea(const QRectF& deviceBounds) {
    const QRectF visible = deviceBounds.intersected(QRectF(image_.rect()));
    return Charge(visible.isEmpty() ? 1
                                    : std::int64_t(visible.width() + 1) * std::int64_t(visible.height() + 1));
  }

  // --- Coordinates ----------------------------------------------------------

  QPointF Map(double x, double y) const {
    const Mapping& m = state_.mapping;
    const auto [sx, sy] = m.Scales();
    // Distance from the window origin, times the scale, plus the viewport origin. With a window of
    // 1440 units shown on 96 pixels and both origins at 0, x = 720 lands on 48. Working in doubles
    // keeps large origins from overflowing before the clamp.
    const double dx = (x - m.windowOrg.x()) * sx + m.viewportOrg.x();
    const double dy = (y - m.windowOrg.y()) * sy + m.viewportOrg.y();
    return QPointF(std::clamp(std::round(dx), -kCoordLimit, kCoordLimit),
                   std::clamp(std::round(dy), -kCoordLimit, kCoordLimit));
  }

  double ScaleX() const { return std::abs(state_.mapping.Scales().first); }
  double ScaleY() const { return std::abs(state_.mapping.Scales().second); }

  // The device pixels a logical rectangle covers, right and bottom edges excluded.
  QRect DeviceBox(double l, double t, double r, double b) const {
    // The corners are sorted after mapping, so a mirrored axis still gives a non-negative size. At
    // one pixel a unit, 10 to 20 becomes x = 10 and width 10, which is pixels 10 to 19. The size
    // can be 0, and the shape methods test for that.
    const QPointF a = Map(l, t), c = Map(r, b);
    const int x0 = int(std::min(a.x(), c.x())), x1 = int(std::max(a.x(), c.x()));
    const int y0 = int(std::min(a.y(), c.y())), y1 = int(std::max(a.y(), c.y()));
    return QRect(x0, y0, x1 - x0, y1 - y0);
  }

  // The outline of a box shape runs through the centres of its edge pixels, so a
  // one-pixel pen covers exactly the box and a filled shape without a pen is one
  // pixel smaller, as on Windows.
  static QRectF OutlineRect(const QRect& box) {
    // A box 10 wide at x = 10 has an outline from 10 to 19. Callers make sure the box is at least
    // one pixel each way.
    return QRectF(box.x(), box.y(), box.width() - 1, box.height() - 1);
  }

  void SetExtent(QPoint& extent, int x, int y) {
    // A zero on either axis rejects the whole record, so the other axis keeps its old value too.
    if (!state_.mapping.Scalable() || x == 0 || y == 0) return;
    extent = QPoint(x, y);
  }

  static void Offset(QPoint& origin, int dx, int dy) {
    origin = QPoint(ClampExtent(std::int64_t{origin.x()} + dx), ClampExtent(std::int64_t{origin.y()} + dy));
  }

  void ScaleExtent(QPoint& extent, int xNum, int xDenom, int yNum, int yDenom) {
    if (!state_.mapping.Scalable() || xDenom == 0 || yDenom == 0) return;
    // Multiplying before dividing keeps precision, and 64 bits hold the product of a clamped
    // extent and a 16-bit factor. The division truncates: 10 * 1 / 20 is 0, in which case the old
    // extent stays on both axes.
    const int x = ClampExtent(std::int64_t{extent.x()} * xNum / xDenom);
    const int y = ClampExtent(std::int64_t{extent.y()} * yNum / yDenom);
    if (x != 0 && y != 0) extent = QPoint(x, y);
  }

  // --- Objects and state ----------------------------------------------------

  static Object MakeBrushObject(quint16 style, QRgb color, quint16 hatch) {
    // The style is stored unchecked. MakeBrush treats one it does not know as a solid colour, and
    // so too a pattern style made here, as it comes without an image.
    Brush brush;
    brush.style = style;
    brush.color = color;
    brush.hatch = hatch;
    return brush;
  }

  Font ReadFont(const Params& p) const {
    // The nine fixed words must be present; the face name after them may be short or missing.
    const uchar* b = p.Bytes(0, 18);
    Font font;
    font.height = qint16(ReadU16(b));
    font.width = qint16(ReadU16(b + 2));
    font.escapement = qint16(ReadU16(b + 4));
    font.weight = qint16(ReadU16(b + 8));
    font.italic = b[10] != 0;
    font.underline = b[11] != 0;
    font.strikeOut = b[12] != 0;
    font.charset = b[13];
    font.pitchAndFamily = b[17];
    // Writers often store only as much of the face name as it needs.
    const qsizetype room = std::min<qsizetype>(32, p.BytesFrom(9));
    const auto* face = reinterpret_cast<const char*>(p.Bytes(9, room));
    // The name ends at the first zero byte, or at the end of the field if there is none.
    const qsizetype length = std::find(face, face + room, '\0') - face;
    // Uses the new font's own charset, not that of the selected font. SubstituteFace can match
    // Japanese names only if they were decoded correctly here.
    font.face = Decode(QByteArray(face, length), font.charset);
    return font;
  }

  Object ReadPatternBrush(const Params& p) {
    p.Need(2);
    const qsizetype bytes = p.BytesFrom(2);
    Dib dib = detail::DecodeDib(p.Bytes(2, bytes), bytes, kMaxPatternPixels, p.U16(1) == 1);
    const std::int64_t pixels = std::int64_t(dib.image.width()) * dib.image.height();
    if (dib.image.isNull() || storedPatternPixels_ + pixels > kMaxStoredPatternPixels)
      return std::monostate{};
    // Added only once the tile is accepted. A tile that cannot be read or does not fit the total
    // becomes an empty object, which holds its slot and leaves the current brush alone when
    // selected.
    storedPatternPixels_ += pixels;
    Brush brush;
    brush.style = kBsPattern;
    brush.pattern = dib.image;
    return brush;
  }

  void Select(int index) {
    // The record does not say what kind of object it means; the stored type decides which part of
    // the state is replaced. An empty slot or a placeholder changes nothing.
    const Object* object = objects_.Get(index);
    if (!object) return;
    if (const auto* pen = std::get_if<Pen>(object)) state_.pen = *pen;
    if (const auto* brush = std::get_if<Brush>(object)) state_.brush = *brush;
    if (const auto* font = std::get_if<Font>(object)) state_.font = *font;
  }

  void SaveDc() {
    // Saves past the cap are counted, not kept, so restores still pair up.
    if (saved_.size() < kMaxSavedStates) {
      saved_.push_back(state_);
    } else {
      ++unsavedDepth_;
    }
  }

  void RestoreDc(int which) {
    // After three saves the depth is 3: -1 gives target 2, the latest, and 1 gives target 0, the
    // first. Restoring a save also discards it and those made after it.
    const std::int64_t depth = std::int64_t(saved_.size()) + unsavedDepth_;
    // Negative counts back from the latest save; positive names the nth save.
    const std::int64_t target = which < 0 ? depth + which : which - 1;
    if (which == 0 || target < 0 || target >= depth) return;
    // The target was counted but not kept, so there is nothing to bring back and the current state
    // stays. With 1024 kept and 2 counted, -1 gives target 1025 and leaves a count of 1.
    if (target >= std::int64_t(saved_.size())) {
      unsavedDepth_ = target - std::int64_t(saved_.size());
      return;
    }
    unsavedDepth_ = 0;
    state_ = std::move(saved_[std::size_t(target)]);
    saved_.resize(std::size_t(target));
    // The painter holds its own copy of the clip, so it must be told. Pen, brush and font need no
    // such step because they are read from the state at each draw.
    SyncClip();
  }

  void ClipRect(bool intersect, int l, int t, int r, int b) {
    // Converted to pixels at once, so later mapping changes do not move the clip. Without a clip
    // the starting area is the whole picture.
    const QRect box = DeviceBox(l, t, r, b);
    const QRegion current = state_.clip ? *state_.clip : QRegion(image_.rect());
    state_.clip = intersect ? current.intersected(box) : current.subtracted(box);
    SyncClip();
  }

  void OffsetClip(int dx, int dy) {
    if (!state_.clip) return;
    // An offset is a distance, so only the scales apply and not the origins. The part of the
    // region pushed outside the picture is cut off and does not return if the region is moved
    // back.
    const auto [sx, sy] = state_.mapping.Scales();
    const double ox = std::clamp(std::round(dx * sx), -kCoordLimit, kCoordLimit);
    const double oy = std::clamp(std::round(dy * sy), -kCoordLimit, kCoordLimit);
    state_.clip = state_.clip->translated(int(ox), int(oy)).intersected(image_.rect());
    SyncClip();
  }

  // Call this after each change to `state_.clip`. It affects QPainter only: SetPixel and
  // BlitPixels write pixels themselves and consult the state's clip directly.
  void SyncClip() {
    if (state_.clip) {
      painter_.setClipRegion(*state_.clip);
    } else {
      painter_.setClipping(false);
    }
  }

  // --- Pens and brushes -------------------------------------------------------

  QPen MakePen() const {
    const Pen& pen = state_.pen;
    const quint16 kind = pen.style & 0x000F;
    if (kind == kPsNull) return Qt::NoPen;
    // The horizontal scale alone decides the width, so a pen is equally thick in both directions.
    // A width of 3 at scale 0.2 is 0.6, rounds to 1 and takes the thin branch below, the only one
    // with dashes.
    const double width = std::min(std::round(pen.width * ScaleX()), kMaxPenWidth);
    QPen q{QColor(pen.color)};
    if (width <= 1) {
      // Width 0 is Qt's one-pixel pen. Qt measures dash lengths in pen widths, so the numbers
      // below are pixels.
      q.setWidth(0);
      q.setCapStyle(Qt::FlatCap);
      // Windows' own dash lengths in pixels; wide pens are always solid there.
      switch (kind) {
        case kPsDash:
          q.setDashPattern({18, 6});
          break;
        case kPsDot:
          q.setDashPattern({3, 3});
          break;
        case kPsDashDot:
          q.setDashPattern({9, 6, 3, 6});
          break;
        case kPsDashDotDot:
          q.setDashPattern({9, 3, 3, 3, 3, 3});
          break;
        case kPsAlternate:
          q.setDashPattern({1, 1});
          break;
        default:
          break;
      }
      return q;
    }
    q.setWidthF(width);
    switch (pen.style & 0x0F00) {
      case 0x0100:
        q.setCapStyle(Qt::SquareCap);
        break;
      case 0x0200:
        q.setCapStyle(Qt::FlatCap);
        break;
      default:
        q.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (pen.style & 0xF000) {
      case 0x1000:
        q.setJoinStyle(Qt::BevelJoin);
        break;
      case 0x2000:
        q.setJoinStyle(Qt::MiterJoin);
        break;
      default:
        q.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return q;
  }

  // The width MakePen will draw with, for estimating cost. It must follow the same rounding and
  // cap, and a thin pen counts as 1.
  double PenWidth() const {
    if ((state_.pen.style & 0x000F) == kPsNull) return 0;
    return std::max(1.0, std::min(std::round(state_.pen.width * ScaleX()), kMaxPenWidth));
  }

  QBrush MakeBrush() const {
    const Brush& brush = state_.brush;
    switch (brush.style) {
      case kBsSolid:
        return QBrush(QColor(brush.color));
      case kBsNull:
        return Qt::NoBrush;
      case kBsHatched: {
        static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                      Qt::FDiagPattern, Qt::BDiagPattern,
                                                      Qt::CrossPattern, Qt::DiagCrossPattern};
        // The file's hatch number is the index into this list, so the order matters. A number of 6
        // or more fills with plain colour.
        return QBrush(QColor(brush.color), brush.hatch < 6 ? kHatches[brush.hatch] : Qt::SolidPattern);
      }
      case kBsPattern:
        if (!brush.pattern.isNull()) return QBrush(brush.pattern);
        return QBrush(QColor(brush.color));
      default:
        return QBrush(QColor(brush.color));
    }
  }

  // Rebuilds pen, brush and background from the state before each path, so records that change
  // them need not touch the painter.
  void PreparePainter(bool filled) {
    painter_.setPen(MakePen());
    painter_.setBrush(filled ? MakeBrush() : QBrush(Qt::NoBrush));
    // Gaps in dashed pens and hatches take the background colour in opaque mode.
    painter_.setBackgroundMode(state_.opaqueBk ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(QColor(state_.bkColor));
  }

  void DrawPath(const QPainterPath& path, bool filled) {
    const double w = PenWidth();
    // The bounds are widened by the pen's width so that a thick line around a small shape is
    // charged for what it covers. A refused charge leaves the picture untouched.
    if (!ChargeArea(path.boundingRect().adjusted(-w, -w, w, w))) return;
    PreparePainter(filled);
    painter_.drawPath(path);
  }

  // --- Lines and shapes --------------------------------------------------------

  void LineTo(int x, int y) {
    QPainterPath path;
    path.moveTo(Map(state_.position.x(), state_.position.y()));
    path.lineTo(Map(x, y));
    // Moves on even if the budget then refuses the line. The point is stored unmapped, as MoveTo
    // stores it.
    state_.position = QPointF(x, y);
    DrawPath(path, false);
  }

  QPolygonF ReadPoints(const Params& p, qsizetype word, qsizetype count) const {
    // The full length is checked before memory is reserved, so a large count in a short record
    // fails first.
    p.Need(word + 2 * count);
    QPolygonF points;
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i) points.append(Map(p.I16(word + 2 * i), p.I16(word + 2 * i + 1)));
    return points;
  }

  void Poly(const Params& p, bool closed) {
    const qsizetype count = p.U16(0);
    const QPolygonF points = ReadPoints(p, 1, count);
    // The charge covers the cost of the points themselves, which DrawPath's area charge does not
    // see. A single point draws nothing, but its record has still been checked by ReadPoints.
    if (count < 2 || !Charge(count)) return;
    QPainterPath path;
    path.setFillRule(state_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    path.addPolygon(points);
    if (closed) path.closeSubpath();
    DrawPath(path, closed);
  }

  void PolyPolygon(const Params& p) {
    const qsizetype polygons = p.U16(0);
    p.Need(1 + polygons);
    // The point counts come first and all the points after them. For two polygons of 3 and 4
    // points, the counts are words 1 and 2 and the points start at words 3 and 9.
    qsizetype word = 1 + polygons;
    QPainterPath path;
    path.setFillRule(state_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    for (qsizetype i = 0; i < polygons; ++i) {
      const qsizetype count = p.U16(1 + i);
      const QPolygonF points = ReadPoints(p, word, count);
      // Must come before the skip below, or the polygons after a too short one would be read from
      // the wrong place.
      word += 2 * count;
      if (count < 2) continue;
      // All the polygons go into one path, so the fill rule works across them and an inner one can
      // cut a hole.
      path.addPolygon(points);
      path.closeSubpath();
    }
    if (!Charge(word)) return;
    DrawPath(path, true);
  }

  void BoxShape(quint16 function, int l, int t, int r, int b, int cornerW, int cornerH) {
    const QRect box = DeviceBox(l, t, r, b);
    if (box.width() <= 0 || box.height() <= 0) return;
    const QRectF outline = OutlineRect(box);
    QPainterPath path;
    if (function == kRectangle) {
      path.addRect(outline);
    } else if (function == kEllipse) {
      path.addEllipse(outline);
    } else {
      // The record gives the full width and height of the corner ellipse, so half of each is the
      // radius. A corner width of 20 gives 10, or 6 if the outline is only 12 wide.
      const double rx = std::min(std::abs(cornerW * ScaleX()) / 2, outline.width() / 2);
      const double ry = std::min(std::abs(cornerH * ScaleY()) / 2, outline.height() / 2);
      path.addRoundedRect(outline, rx, ry, Qt::AbsoluteSize);
    }
    DrawPath(path, true);
  }

  void ArcShape(quint16 function, const Params& p) {
    const QRect box = DeviceBox(p.I16(7), p.I16(6), p.I16(5), p.I16(4));
    // A side of one pixel would make a radius 0, and the angle below divides by both radii.
    if (box.width() <= 1 || box.height() <= 1) return;
    const QRectF outline = OutlineRect(box);
    const QPointF c = outline.center();
    const double rx = outline.width() / 2, ry = outline.height() / 2;
    // Qt's arc angles are parametric on the ellipse, so the radial points are
    // scaled to the unit circle first. Windows draws counterclockwise on the device.
    const auto angle = [&](QPointF q) {
      // Device y grows downwards while Qt's angles grow counterclockwise, hence the minus.
      return std::atan2(-(q.y() - c.y()) / ry, (q.x() - c.x()) / rx) * 180 / M_PI;
    };
    const double start = angle(Map(p.I16(3), p.I16(2)));
    const double end = angle(Map(p.I16(1), p.I16(0)));
    // Both angles lie between -180 and 180, so adding 720 keeps the value positive for fmod. From
    // 170 to -170 gives -340 + 720 = 380, an arc of 20 degrees.
    double span = std::fmod(end - start + 720, 360);
    // Equal start and end points mean the whole ellipse, not an empty arc.
    if (span <= 1e-9) span = 360;
    QPainterPath path;
    if (function == kPie) {
      path.moveTo(c);
      path.arcTo(outline, start, span);
      path.closeSubpath();
    } else {
      // Starts the path on the ellipse; without it arcTo would add a line from the path's default
      // start at (0, 0).
      path.arcMoveTo(outline, start);
      path.arcTo(outline, start, span);
      if (function == kChord) path.closeSubpath();
    }
    DrawPath(path, function != kArc);
  }

  void SetPixel(int x, int y, QRgb color) {
    const QPointF d = Map(x, y);
    const QPoint at(int(d.x()), int(d.y()));
    // This write bypasses the painter, so the bounds and the clip have to be tested here.
    if (!image_.rect().contains(at) || (state_.clip && !state_.clip->contains(at))) return;
    Pixel(at.x(), at.y()) = 0xFF000000u | color;
  }

  // Does no bounds check, and relies on the 32-bit format Render chose. Rows are found through the
  // stride, which is in bytes.
  quint32& Pixel(int x, int y) { return reinterpret_cast<quint32*>(bits_ + qsizetype(y) * stride_)[x]; }

  // --- Text ----------------------------------------------------------------

  QString Decode(const QByteArray& bytes, quint8 charset) const {
    // Anything but the Shift-JIS charset is read as windows-1252. Latin-1 stands in when Qt has no
    // such decoder. The decoders are stateless, so half a character at the end of one piece does
    // not spill into the next call.
    QStringDecoder& decoder = charset == kShiftJisCharset ? sjis_ : ansi_;
    if (!decoder.isValid()) return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
  }

  // Splits a string into characters, each one or two bytes: a Shift-JIS lead byte
  // takes the byte after it.
  static std::vector<std::pair<qsizetype, qsizetype>> Characters(const QByteArray& bytes, bool doubleByte) {
    std::vector<std::pair<qsizetype, qsizetype>> chars;
    for (qsizetype i = 0; i < bytes.size();) {
      const uchar b = uchar(bytes[i]);
      // A lead byte at the very end has no partner and counts as one byte. The bytes 82 A0 41
      // split into (0, 2) and (2, 1).
      const bool lead = doubleByte && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
      const qsizetype n = lead && i + 1 < bytes.size() ? 2 : 1;
      chars.emplace_back(i, n);
      i += n;
    }
    return chars;
  }

  QFont MakeFont() const {
    const Font& f = state_.font;
    QFont font;
    // The file's own face is listed first, so a substitute is used only where that face is not
    // available.
    QStringList families;
    if (!f.face.isEmpty()) families << f.face;
    const QString substitute = SubstituteFace(f.face);
    if (!substitute.isEmpty()) families << substitute;
    if (!families.isEmpty()) font.setFamilies(families);
    switch (f.pitchAndFamily & 0xF0) {
      case 0x10:
        font.setStyleHint(QFont::Serif, QFont::NoAntialias);
        break;
      case 0x20:
        font.setStyleHint(QFont::SansSerif, QFont::NoAntialias);
        break;
      case 0x30:
        font.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
        break;
      case 0x40:
        font.setStyleHint(QFont::Cursive, QFont::NoAntialias);
        break;
      case 0x50:
        font.setStyleHint(QFont::Decorative, QFont::NoAntialias);
        break;
      default:
        font.setStyleStrategy(QFont::NoAntialias);
        break;
    }
    // A negative height is the em size, a positive one the whole cell; 0 asks for
    // the usual 12 points.
    const double wanted = f.height == 0 ? 16.0 : std::abs(f.height) * ScaleY();
    const int clampedPixels = int(std::clamp(std::round(wanted), 1.0, double(kMaxFontPixels)));
    font.setPixelSize(clampedPixels);
    // Qt's pixel size is the em, so a first try at the wanted size is measured and corrected in
    // proportion. If 20 is wanted and the cell comes out at 25, the size becomes 20 * 20 / 25 =
    // 16.
    if (f.height > 0) {
      const double cell = QFontMetricsF(font).height();
      if (cell > 0)
        font.setPixelSize(int(std::clamp(std::round(wanted * wanted / cell), 1.0, double(kMaxFontPixels))));
    }
    font.setWeight(QFont::Weight(f.weight <= 0 ? 400 : std::clamp(f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    // Measured after size, weight and slant are set, because they change the average width. An
    // average of 8 where 6 is wanted gives a stretch of 75 percent.
    if (f.width != 0) {
      const double average = QFontMetricsF(font).averageCharWidth();
      if (average > 0) {
        const double stretch = 100 * std::abs(f.width) * ScaleX() / average;
        font.setStretch(int(std::clamp(std::round(stretch), 1.0, 4000.0)));
      }
    }
    if (state_.charExtra != 0) {
      font.setLetterSpacing(
          QFont::AbsoluteSpacing,
          std::clamp(state_.charExtra * ScaleX(), -double(kMaxFontPixels), double(kMaxFontPixels)));
    }
    return font;
  }

  void TextOut(const Params& p) {
    const qsizetype length = p.U16(0);
    // The string is padded to a whole word, and y and x follow it. For 5 bytes it fills words 1 to
    // 3, so y is word 4 and x is word 5.
    const qsizetype words = (length + 1) / 2;
    const QByteArray bytes(reinterpret_cast<const char*>(p.Bytes(1, length)), length);
    DrawText(p.I16(2 + words), p.I16(1 + words), bytes, {}, 0, std::nullopt);
  }

  void ExtTextOut(const Params& p) {
    const int y = p.I16(0), x = p.I16(1);
    const qsizetype length = p.U16(2);
    const quint16 options = p.U16(3);
    qsizetype word = 4;
    std::optional<QRect> box;
    // The box is in the record only when one of these options is set, which moves the string from
    // word 4 to word 8.
    if (options & (kEtoOpaque | kEtoClipped)) {
      box = DeviceBox(p.I16(4), p.I16(5), p.I16(6), p.I16(7));
      word = 8;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(p.Bytes(word, length)), length);
    word += (length + 1) / 2;
    // The spacing array is optional: one entry a byte, or an x and y pair a byte.
    std::vector<int> dx;
    const qsizetype step = options & kEtoPdy ? 2 : 1;
    // A spacing array that is cut short is ignored as a whole, and the text then uses the font's
    // own advances. From pairs only the x part is taken.
    if (length > 0 && p.Words() - word >= length * step) {
      dx.reserve(std::size_t(length));
      for (qsizetype i = 0; i < length; ++i) dx.push_back(p.I16(word + i * step));
    }
    DrawText(x, y, bytes, dx, options, box);
  }

  void DrawText(int x, int y, const QByteArray& bytes, const std::vector<int>& dx, quint16 options,
                const std::optional<QRect>& box) {
    // Done before the test for empty text, because a record with a box and no string still fills
    // the box.
    if (box && (options & kEtoOpaque)) {
      if (!ChargeArea(*box)) return;
      painter_.fillRect(*box, QColor(state_.bkColor));
    }
    if (bytes.isEmpty() || !textAvailable_) return;
    const bool updateCp = state_.textAlign & kTaUpdateCp;
    const QPointF logical = updateCp ? state_.position : QPointF(x, y);
    const QFont font = MakeFont();
    const QFontMetricsF metrics(font);
    const quint8 charset = state_.font.charset;

    struct Piece {
      QString text;
      double x;
    };
    std::vector<Piece> pieces;
    double width = 0;
    // Each character starts at the sum of the spacings before it, and a two-byte character adds
    // the entries of both its bytes. Spacings 8, 8, 6 for the bytes 82 A0 41 at scale 1 put the
    // characters at 0 and 16, with a total width of 22.
    if (!dx.empty()) {
      for (const auto& [start, n] : Characters(bytes, charset == kShiftJisCharset)) {
        pieces.push_back({Decode(bytes.mid(start, n), charset), width});
        for (qsizetype i = start; i < start + n; ++i) width += dx[std::size_t(i)] * ScaleX();
        width = std::clamp(width, -kCoordLimit, kCoordLimit);
      }
    } else {
      pieces.push_back({Decode(bytes, charset), 0});
      width = metrics.horizontalAdvance(pieces.back().text);
    }
    const double ascent = metrics.ascent(), descent = metrics.descent();
    // Charges for the characters and then for the area, which is capped at the size of the picture
    // since no more than that can show.
    if (!Charge(std::int64_t(bytes.size()) * 64) ||
        !Charge(std::int64_t(
            std::min(std::abs(width) * (ascent + descent), double(image_.width()) * image_.height())))) {
      return;
    }

    double left = 0;
    switch (state_.textAlign & kTaCenter) {
      case kTaRight:
        left = -width;
        break;
      case kTaCenter:
        left = -width / 2;
        break;
      default:
        break;
    }
    // Distance from the reference point down to the baseline. By default the point is the top of
    // the text, so the baseline lies one ascent below it.
    double baseline = ascent;
    switch (state_.textAlign & kTaBaseline) {
      case kTaBaseline:
        baseline = 0;
        break;
      case kTaBottom:
        baseline = -descent;
        break;
      default:
        break;
    }

    // The extra clip, the shift and the rotation below hold for this text only; the restore gives
    // the next record the plain device coordinates back.
    painter_.save();
    if (box && (options & kEtoClipped)) {
      const QRegion current = state_.clip ? *state_.clip : QRegion(image_.rect());
      painter_.setClipRegion(current.intersected(*box));
    }
    painter_.translate(Map(logical.x(), logical.y()));
    // The angle is in tenths of a degree counterclockwise, while Qt turns clockwise: 900 becomes
    // -90 and the text runs upwards. The shift must come first so that the text turns about its
    // reference point.
    painter_.rotate(-state_.font.escapement / 10.0);
    // The background is filled as one rectangle across all the pieces, so the painter must not add
    // its own behind each piece.
    painter_.setBackgroundMode(Qt::TransparentMode);
    if (state_.opaqueBk)
      painter_.fillRect(QRectF(left, baseline - ascent, width, ascent + descent), QColor(state_.bkColor));
    painter_.setFont(font);
    painter_.setPen(QColor(state_.textColor));
    for (const Piece& piece : pieces) painter_.drawText(QPointF(left + piece.x, baseline), piece.text);
    painter_.restore();

    // Centred text leaves the current position where it was.
    if (updateCp && (state_.textAlign & kTaCenter) != kTaCenter) {
      // The current position moves along the (maybe turned) baseline.
      const double advance = (state_.textAlign & kTaCenter) == kTaRight ? -width : width;
      const double turn = state_.font.escapement / 10.0 * M_PI / 180;
      const auto [sx, sy] = state_.mapping.Scales();
      // The advance is in pixels, and dividing by the signed scales brings it back to logical
      // units: 30 pixels at a scale of 0.5 move x by 60. The minus is there because a
      // counterclockwise turn goes up, which is negative y on the device.
      state_.position += QPointF(advance * std::cos(turn) / sx, -advance * std::sin(turn) / sy);
    }
  }

  // --- Bitmaps -----------------------------------------------------------------

  void StretchDib(const Params& p) {
    // Words 0 to 2 hold the operation and the colour usage, 3 to 6 the source rectangle and 7 to
    // 10 the destination, both last to first. The bitmap starts at word 11.
    p.Need(11);
    const qsizetype bytes = p.BytesFrom(11);
    const Dib dib = detail::DecodeDib(p.Bytes(11, bytes), bytes, detail::kMaxBitmapPixels, p.U16(2) == 1);
    if (dib.image.isNull()) return;
    // The source rectangle of a bottom-up bitmap is measured from its lower left corner.
    DrawDib(dib, p.I16(6), p.I16(5), p.I16(4), p.I16(3), true, p.I16(10), p.I16(9), p.I16(8), p.I16(7),
            p.U32(0));
  }

  void DibStretchBlt(const Params& p) {
    // Exactly 11 words means there is no bitmap. In that form the destination starts one word
    // later, at 7 instead of 6, and only operations that do not read a source have any effect.
    if (p.Words() == 11) {
      Blit(nullptr, 0, 0, 0, 0, p.I16(10), p.I16(9), p.I16(8), p.I16(7), p.U32(0));
      return;
    }
    p.Need(10);
    const qsizetype bytes = p.BytesFrom(10);
    const Dib dib = detail::DecodeDib(p.Bytes(10, bytes), bytes, detail::kMaxBitmapPixels, false);
    if (dib.image.isNull()) return;
    DrawDib(dib, p.I16(5), p.I16(4), p.I16(3), p.I16(2), false, p.I16(9), p.I16(8), p.I16(7), p.I16(6),
            p.U32(0));
  }

  void DibBitBlt(const Params& p) {
    // The form without a bitmap again: the destination is in words 5 to 8 here and in words 4 to 7
    // when a bitmap follows.
    if (p.Words() == 9) {
      Blit(nullptr, 0, 0, 0, 0, p.I16(8), p.I16(7), p.I16(6), p.I16(5), p.U32(0));
      return;
    }
    p.Need(8);
    const qsizetype bytes = p.BytesFrom(8);
    const Dib dib = detail::DecodeDib(p.Bytes(8, bytes), bytes, detail::kMaxBitmapPixels, false);
    if (dib.image.isNull()) return;
    // One size serves for both sides. It counts source pixels on one side and logical units on the
    // other, so the mapping can still stretch the bitmap.
    const int w = p.I16(5), h = p.I16(4);
    DrawDib(dib, p.I16(3), p.I16(2), w, h, false, p.I16(7), p.I16(6), w, h, p.U32(0));
  }

  void SetDibToDev(const Params& p) {
    p.Need(9);
    const qsizetype bytes = p.BytesFrom(9);
    const Dib dib = detail::DecodeDib(p.Bytes(9, bytes), bytes, detail::kMaxBitmapPixels, p.U16(0) == 1);
    if (dib.image.isNull()) return;
    // The destination size is in device pixels: the bitmap is not stretched.
    const int w = p.I16(6), h = p.I16(5);
    const QPointF at = Map(p.I16(8), p.I16(7));
    const QRect source = SourceRect(dib, p.I16(4), p.I16(3), w, h, true);
    BlitPixels(&dib.image, source, at, at + QPointF(w, h), kSrcCopy);
  }

  static QRect SourceRect(const Dib& dib, int x, int y, int w, int h, bool fromBottom) {
    // Turns a distance from the bottom into a row from the top. In a bitmap 100 rows high, y = 10
    // with height 20 starts at row 100 - 30 = 70.
    const int top = fromBottom && dib.bottomUp ? dib.image.height() - (y + h) : y;
    return QRect(x, top, w, h);
  }

  void DrawDib(const Dib& dib, int sx, int sy, int sw, int sh, bool fromBottom, int dx, int dy, int dw,
               int dh, quint32 rop) {
    // Pays for the whole decoded bitmap, however little of it shows; BlitPixels charges for the
    // destination separately.
    if (!Charge(std::int64_t(dib.image.width()) * dib.image.height())) return;
    const QRect source = SourceRect(dib, sx, sy, sw, sh, fromBottom);
    // Both corners are mapped, rather than the size being scaled, so bitmaps that touch in logical
    // units share a rounded edge and leave no gap.
    BlitPixels(&dib.image, source, Map(dx, dy), Map(double(dx) + dw, double(dy) + dh), rop);
  }

  void Blit(const QImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
            quint32 rop) {
    BlitPixels(source, QRect(sx, sy, sw, sh), Map(dx, dy), Map(double(dx) + dw, double(dy) + dh), rop);
  }

  // Carries out a raster operation from `source` (may be null for operations that
  // do not read it) onto the device rectangle from corner a to corner b. The source
  // rectangle may have negative sizes, and a and b may be in any order: both mirror.
  void BlitPixels(const QImage* source, const QRect& src, QPointF a, QPointF b, quint32 rop) {
    // The operation decides what is needed: one that reads a source does nothing without it, and
    // one that reads the brush does nothing with a null brush.
    const detail::RasterOp op(rop);
    if (op.UsesSource() && !source) return;
    const bool pattern = op.UsesPattern();
    if (pattern && state_.brush.style == kBsNull) return;
    const double x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
    const double y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
    // Cropping to the picture keeps the direct writes below inside the image. An empty result
    // returns early, which also means that a and b differ on both axes when `lookup` divides by
    // their distance.
    const QRect dest = QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)).intersected(image_.rect());
    // Pixel by pixel this costs far more than Qt's own fills, the more so in a
    // sanitized build.
    if (dest.isEmpty() || !Charge(std::int64_t(dest.width()) * dest.height() * kBlitCostFactor)) return;

    // For each device column and row, the source pixel it shows (-1: none).
    const auto lookup = [](int from, int count, double d0, double d1, int s0, int sLength, int limit) {
      std::vector<int> index(std::size_t(count), -1);
      for (int i = 0; i < count; ++i) {
        // The 0.5 samples at the pixel's centre, and `from` is the cropped start, so a partly
        // hidden bitmap keeps its place. Two source pixels over four give 0, 0, 1, 1; with d0 and
        // d1 swapped the same pixels give 1, 1, 0, 0, which is how mirroring comes about.
        const double t = (from + i + 0.5 - d0) / (d1 - d0);
        const int s = int(std::floor(s0 + t * sLength));
        if (s >= 0 && s < limit) index[std::size_t(i)] = s;
      }
      return index;
    };
    std::vector<int> cols, rows;
    if (source) {
      cols = lookup(dest.x(), dest.width(), a.x(), b.x(), src.x(), src.width(), source->width());
      rows = lookup(dest.y(), dest.height(), a.y(), b.y(), src.y(), src.height(), source->height());
    }

    const Brush& brush = state_.brush;
    const auto patternAt = [&](int x, int y) -> quint32 {
      if (brush.style == kBsPattern && !brush.pattern.isNull()) {
        const QImage& tile = brush.pattern;
        // The tile is aligned to the picture's corner, not to the destination, so neighbouring
        // fills join without a seam.
        return reinterpret_cast<const quint32*>(tile.constScanLine(y % tile.height()))[x % tile.width()];
      }
      return brush.color;
    };

    // Neighbouring pixels mostly share their colours, so the last effect is kept.
    const bool solidPattern = !pattern || brush.style != kBsPattern || brush.pattern.isNull();
    quint32 lastP = solidPattern && pattern ? brush.color & 0xFFFFFF : 0, lastS = 0;
    // The effect must match `lastP` and `lastS` from the start, because the loop below recomputes
    // it only when one of them changes.
    detail::RasterOp::Effect effect = op.For(lastP, lastS);
    const QRegion area = state_.clip ? state_.clip->intersected(dest) : QRegion(dest);
    if (!source && solidPattern) {
      // One effect for every pixel: nothing, a plain fill, or a change of each pixel.
      if (effect.set == 0 && effect.flip == 0xFFFFFF) return;
      if (effect.flip == 0) {
        // The painter's own clip and mode are changed just for this fill. Source mode replaces the
        // pixels instead of blending with them.
        painter_.save();
        painter_.setClipRegion(area);
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
        painter_.fillRect(dest, QColor(0xFF000000u | effect.set));
        painter_.restore();
        return;
      }
      for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
          quint32* line = reinterpret_cast<quint32*>(bits_ + qsizetype(y) * stride_);
          for (int x = r.left(); x <= r.right(); ++x) line[x] = detail::RasterOp::Apply(effect, line[x]);
        }
      }
      return;
    }
    for (const QRect& r : area) {
      for (int y = r.top(); y <= r.bottom(); ++y) {
        const quint32* srcLine = nullptr;
        if (source) {
          // The tables start at the edge of `dest`, not of the clip piece `r`, so that edge is
          // subtracted here and for the columns.
          const int row = rows[std::size_t(y - dest.y())];
          // Rows and columns beyond the source leave the picture as it was.
          if (row < 0) continue;
          srcLine = reinterpret_cast<const quint32*>(source->constScanLine(row));
        }
        quint32* line = reinterpret_cast<quint32*>(bits_ + qsizetype(y) * stride_);
        for (int x = r.left(); x <= r.right(); ++x) {
          quint32 s = 0;
          if (srcLine) {
            const int col = cols[std::size_t(x - dest.x())];
            if (col < 0) continue;
            s = srcLine[col] & 0xFFFFFF;
          }
          // The alpha byte is dropped so that the comparison and the operation see colour only.
          const quint32 p = solidPattern ? lastP : patternAt(x, y) & 0xFFFFFF;
          if (s != lastS || p != lastP) {
            effect = op.For(p, s);
            lastS = s;
            lastP = p;
          }
          line[x] = detail::RasterOp::Apply(effect, line[x]);
        }
      }
    }
  }

  QImage& image_;
  uchar* bits_;
  qsizetype stride_;
  QPainter painter_;
  ObjectTable objects_;
  DcState state_;
  std::vector<DcState> saved_;
  std::int64_t unsavedDepth_ = 0;
  std::int64_t records_ = 0;
  std::int64_t work_ = 0;
  std::int64_t storedPatternPixels_ = 0;
  // Decoding is not a const operation in Qt, and Decode is called from const methods.
  mutable QStringDecoder sjis_, ansi_;
  bool textAvailable_;
};

}  // namespace

// Needs only the first few bytes, four for the placeable key or six for a standard header, and
// says nothing about whether the rest can be read.
bool Recognise(const QByteArray& head) { return PlaceableKey(head) || StandardHeaderAt(head, 0); }

QImage Render(const QByteArray& data) {
  const Header header = ReadHeader(data);
  // The whole record chain is checked before anything is allocated or drawn.
  std::optional<QPoint> windowExt;
  WalkRecords(data, header.firstRecord, [&](quint16 function, const Params& p) {
    // Only the first extent counts for the size; later ones just change the mapping during play.
    if (function == kSetWindowExt && !windowExt && p.Words() >= 2) windowExt = QPoint(p.I16(1), p.I16(0));
    return true;
  });
  const QSize size = NaturalSize(header, windowExt);

  // Pixel and BlitPixels treat each pixel as one 32-bit value, so they depend on this format.
  // Filling with 0 makes whatever is not drawn transparent.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) Fail(kTooLarge);
  image.fill(0);

  // The picture's box is the logical window: a placeable file's bounding box, or
  // else the window extent the file sets, shown at one pixel a unit.
  Mapping mapping;
  if (header.placeable) {
    // The extent keeps its sign, so a flipped box still fits: with left 100 and right 0, x = 100
    // lands on pixel 0 and x = 0 on the full width.
    mapping.windowOrg = QPoint(header.left, header.top);
    mapping.windowExt = QPoint(header.right - header.left, header.bottom - header.top);
  } else {
    // Present at this point, because NaturalSize fails when a file that is not placeable has no
    // extent.
    mapping.windowExt = *windowExt;
  }
  // Ties the window to the full picture. A file that then sets only its window extent is still
  // scaled to fill it.
  mapping.viewportExt = QPoint(size.width(), size.height());
  {
    // The inner block ends the Player, and with it the painting, before the image is returned.
    Player player(image, mapping, header.objectCount);
    WalkRecords(data, header.firstRecord,
                [&](quint16 function, const Params& p) { return player.Play(function, p); });
  }
  return image;
}

}  // namespace picture::metafile
