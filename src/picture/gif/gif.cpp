#include "picture/gif/gif.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/input.h"
#include "core/le.h"
#include "core/limits.h"
#include "picture/pick.h"

namespace picture::gif {

namespace {

const char kBroken[] = "GIF のデータが壊れています。";
const char kCut[] = "GIF のデータが途中で切れています。";

// The file as the GIF reader reads it, through the shared input.
class Reader {
 public:
  explicit Reader(core::Input& in) : in_(in) {}

  // The next byte, or -1 at the file's end.
  int Byte() { return in_.Byte(); }
  // Exactly n bytes into `to`; false when the file ends first.
  bool Read(void* to, std::size_t n) { return in_.Read(to, n) == n; }
  // Like Read, for the headers: a file that ends is cut.
  void Need(void* to, std::size_t n) {
    if (!Read(to, n)) throw DecodeError(kCut);
  }
  // Passes over sub-blocks up to the empty one that ends them.
  void SkipBlocks() {
    unsigned char skip[255];
    for (int n; (n = Byte()) != 0;)
      if (n < 0 || !Read(skip, std::size_t(n))) throw DecodeError(kCut);
  }

 private:
  core::Input& in_;
};

// The picture's LZW codes, read from its sub-blocks. Their bytes are
// gathered into a buffer of their own so that a code never waits on a
// sub-block's length byte.
class Codes {
 public:
  explicit Codes(Reader& reader) : reader_(reader) {}

  // The next code of `width` bits (at most 12), or -1 where the data ends:
  // at its empty sub-block or where the file ends.
  int Next(int width) {
    if (bits_ < width) {
      Refill();
      if (bits_ < width) return -1;
    }
    const int code = int(acc_ & ((1u << width) - 1));
    acc_ >>= width;
    bits_ -= width;
    return code;
  }

 private:
  // Tops the bits up to at least 56, or to what is left. The bits above
  // the count are those of the bytes not yet taken, so taking them again
  // sets them to what they are.
  void Refill() {
    for (;;) {
      if (end_ - at_ >= 8) {
        const std::uint64_t v =
            core::Le32(bytes_.data(), at_) | std::uint64_t(core::Le32(bytes_.data(), at_ + 4)) << 32;
        acc_ |= v << bits_;
        at_ += std::size_t(63 - bits_) >> 3;
        bits_ |= 56;
        return;
      }
      while (at_ < end_ && bits_ <= 56) {
        acc_ |= std::uint64_t(bytes_[at_++]) << bits_;
        bits_ += 8;
      }
      if (bits_ > 56 || !More()) return;
    }
  }
  // Moves what is left to the front and appends sub-blocks; false when no
  // byte came.
  bool More() {
    if (ended_) return false;
    const std::size_t left = end_ - at_;
    std::memmove(bytes_.data(), &bytes_[at_], left);
    at_ = 0, end_ = left;
    const std::size_t before = end_;
    while (!ended_ && end_ + 255 <= bytes_.size()) {
      const int n = reader_.Byte();
      if (n <= 0) {
        ended_ = true;
        break;
      }
      const std::size_t got = std::size_t(n);
      if (!reader_.Read(&bytes_[end_], got)) {
        ended_ = true;  // a cut sub-block: its bytes are lost with it
        break;
      }
      end_ += got;
    }
    return end_ > before;
  }

  Reader& reader_;
  std::array<unsigned char, std::size_t{16} << 10> bytes_;
  std::size_t at_ = 0, end_ = 0;
  std::uint64_t acc_ = 0;
  int bits_ = 0;
  bool ended_ = false;
};

constexpr int kMaxCodes = 4096;

// Where each row of the logical screen is kept: a pointer to its pixels, or
// nullptr for a row that is not kept (or lies below the screen). Asked once
// for each row the picture reaches.
using ScreenLines = std::function<QRgb*(std::int64_t row)>;
// Told of each kept row once the picture has filled it.
using RowDone = std::function<void(std::int64_t row)>;

// The rows of the picture in the order they are stored, each written
// straight onto the screen where it lies wholly on it and is kept, through a
// spare row where it is kept and runs past the screen's right edge, and not
// at all where it is not kept.
class Rows {
 public:
  Rows(ScreenLines lines, RowDone done, int screenWidth, int left, int top, int width, int height,
       bool interlaced)
      : lines_(std::move(lines)),
        done_(std::move(done)),
        screenWidth_(screenWidth),
        left_(left),
        top_(top),
        width_(width),
        height_(height),
        interlaced_(interlaced) {
    if (std::int64_t(left) + width > screenWidth) spare_.resize(std::size_t(width));
    Start();
  }

  int Width() const { return width_; }
  bool Done() const { return ended_; }
  // The current row's pixels, or nullptr when the row is not kept; Done()
  // is false.
  QRgb* Row() const { return row_; }

  // The current row is full: shows it and moves to the next.
  void Finish() {
    if (line_) {
      if (row_ == spare_.data()) {
        const int n = int(std::min<std::int64_t>(width_, screenWidth_ - std::int64_t(left_)));
        if (n > 0) std::memcpy(line_ + left_, row_, std::size_t(n) * sizeof(QRgb));
      }
      if (done_) done_(ScreenRow());
    }
    if (!Advance()) {
      ended_ = true;
      row_ = line_ = nullptr;
      return;
    }
    Start();
  }
  // The picture ends inside the current row: the row is left out whole.
  void Drop() {
    if (row_ && row_ != spare_.data()) std::memset(row_, 0, std::size_t(width_) * sizeof(QRgb));
    ended_ = true;
    row_ = line_ = nullptr;
  }

 private:
  std::int64_t ScreenRow() const { return std::int64_t(top_) + y_; }
  void Start() {
    line_ = lines_(ScreenRow());
    row_ = !line_ ? nullptr : spare_.empty() ? line_ + left_ : spare_.data();
  }
  // Interlaced pictures are stored in four passes: every 8th row from 0,
  // every 8th from 4, every 4th from 2, every 2nd from 1.
  bool Advance() {
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    if (!interlaced_) return ++y_ < height_;
    for (y_ += kStep[pass_]; y_ >= height_;) {
      if (++pass_ == 4) return false;
      y_ = kStart[pass_];
    }
    return true;
  }

  const ScreenLines lines_;
  const RowDone done_;
  const int screenWidth_, left_, top_, width_, height_;
  const bool interlaced_;
  std::vector<QRgb> spare_;
  QRgb* line_ = nullptr;  // the kept screen row's start
  QRgb* row_ = nullptr;   // where the picture's row is written
  bool ended_ = false;
  int y_ = 0, pass_ = 0;
};

// Decodes the LZW data onto `rows`. Returns true when every row was filled.
//
// The minimum code size gives the literal codes 0 ... 2^size - 1, then the
// clear and the end code. The first codes are size + 1 bits wide, never
// wider than 12, and they widen by a bit whenever the table's next string
// would not fit them. A size of 0 is read as 1. A size of 12 leaves no code
// for clearing, ending or the table: every code is a literal. Literals past
// the colour table are black. Once the table holds 4096 strings it stays as
// it is until a clear code. A code past the table's next string is broken
// data: the picture ends there, as it does where the data or the file ends.
bool DecodeLzw(Codes& codes, int minimum, const std::array<QRgb, kMaxCodes>& colours, Rows& rows) {
  struct Entry {
    QRgb last;   // the string's last pixel
    QRgb first;  // and its first
    std::uint16_t prefix;
    std::uint16_t length;
  };
  std::unique_ptr<Entry[]> table(new Entry[kMaxCodes]());
  const int size = std::max(minimum, 1);
  const int clear = 1 << size, end = clear + 1;
  const int firstWidth = std::min(size + 1, 12);
  for (int c = 0; c < std::min(clear, kMaxCodes); ++c)
    table[std::size_t(c)] = {colours[std::size_t(c)], colours[std::size_t(c)], 0, 1};

  std::array<QRgb, kMaxCodes> spill;
  const int rowWidth = rows.Width();
  QRgb* row = rows.Row();
  int x = 0;
  // Moves on where a row is full; false after the last.
  auto advance = [&] {
    if (x < rowWidth) return true;
    rows.Finish();
    if (rows.Done()) return false;
    row = rows.Row(), x = 0;
    return true;
  };
  // Writes the string of `code` where the picture has got to, last pixel
  // first: straight into the row where it fits, through `spill` where it
  // runs on into the next rows and one of them is kept. In a row that is
  // not kept the position only moves on: a string costs its pixels only
  // where they are kept.
  auto output = [&](int code) {
    const Entry* t = table.get();
    const int length = t[code].length;
    if (length <= rowWidth - x) {
      if (row) {
        QRgb* p = row + x + length;
        for (int c = code; p > row + x; c = t[c].prefix) *--p = t[c].last;
      }
      x += length;
      return advance();
    }
    bool spilled = false;
    for (int from = 0; from < length;) {
      const int n = std::min(rowWidth - x, length - from);
      if (row) {
        if (!spilled) {
          QRgb* p = spill.data() + length;
          for (int c = code; p > spill.data(); c = t[c].prefix) *--p = t[c].last;
          spilled = true;
        }
        std::memcpy(row + x, spill.data() + from, std::size_t(n) * sizeof(QRgb));
      }
      from += n, x += n;
      if (!advance()) return false;
    }
    return true;
  };

  int width = firstWidth, next = clear + 2, previous = -1;
  for (;;) {
    const int code = codes.Next(width);
    if (code < 0 || code == end) break;
    if (code == clear) {
      width = firstWidth, next = clear + 2, previous = -1;
      continue;
    }
    if (code > next || (code == next && (previous < 0 || next >= kMaxCodes))) break;
    if (previous >= 0 && next < kMaxCodes) {
      const Entry& p = table[std::size_t(previous)];
      const QRgb last = code == next ? p.first : table[std::size_t(code)].first;
      table[std::size_t(next)] = {last, p.first, std::uint16_t(previous), std::uint16_t(p.length + 1)};
      ++next;
    }
    if (next >= 1 << width && width < 12) ++width;
    if (!output(code)) return true;
    previous = code;
  }
  rows.Drop();
  return false;
}

// True when no pixel of `image` is transparent; only the transparent
// colour can be.
bool Opaque(const QImage& image, int transparent) {
  if (transparent < 0) return true;
  for (int y = 0; y < image.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(p[x]) != 255) return false;
  }
  return true;
}

// What the headers up to the picture's data say, checked.
struct Header {
  int screenWidth = 0, screenHeight = 0;
  int left = 0, top = 0, frameWidth = 0, frameHeight = 0;
  bool interlaced = false;
  int transparent = -1;
  int minimum = 0;
  // Every literal code's colour.
  std::array<QRgb, kMaxCodes> colours;

  // Whether the picture covers the screen.
  bool Covers() const {
    return left == 0 && top == 0 && frameWidth >= screenWidth && frameHeight >= screenHeight;
  }
};

// Reads the headers up to the picture's LZW data, leaving `in` there.
Header ReadHeader(Reader& in) {
  unsigned char head[13];
  in.Need(head, sizeof head);
  if (std::memcmp(head, "GIF", 3) != 0) throw DecodeError(kBroken);
  std::array<unsigned char, 768> global{}, local{};
  const int globalCount = head[10] & 0x80 ? 2 << (head[10] & 7) : 0;
  in.Need(global.data(), std::size_t(globalCount) * 3);

  // Extensions up to the first picture: the last graphic control block
  // before it gives its transparent colour.
  Header h;
  for (;;) {
    const int record = in.Byte();
    if (record < 0) throw DecodeError(kCut);
    if (record == 0x2C) break;
    if (record == 0x3B) throw DecodeError("GIF に画像がありません。");
    if (record != 0x21) throw DecodeError(kBroken);
    unsigned char label[2];
    in.Need(label, 2);
    unsigned char block[255];
    in.Need(block, label[1]);
    if (label[0] == 0xF9 && label[1] >= 4) h.transparent = block[0] & 1 ? block[3] : -1;
    if (label[1] != 0) in.SkipBlocks();
  }
  unsigned char frame[9];
  in.Need(frame, sizeof frame);
  h.left = core::Le16(frame, 0), h.top = core::Le16(frame, 2);
  h.frameWidth = core::Le16(frame, 4), h.frameHeight = core::Le16(frame, 6);
  h.interlaced = frame[8] & 0x40;
  const int localCount = frame[8] & 0x80 ? 2 << (frame[8] & 7) : 0;
  in.Need(local.data(), std::size_t(localCount) * 3);
  h.minimum = in.Byte();
  if (h.minimum < 0) throw DecodeError(kCut);
  if (h.minimum > 12) throw DecodeError(kBroken);

  // A screen of no size is taken to be as large as the picture on it.
  const int screenWidth = core::Le16(head, 6), screenHeight = core::Le16(head, 8);
  const std::int64_t width = screenWidth > 0 ? screenWidth : std::int64_t(h.left) + h.frameWidth;
  const std::int64_t height = screenHeight > 0 ? screenHeight : std::int64_t(h.top) + h.frameHeight;
  if (!core::FitsPickLimit(width, height)) throw DecodeError(TooLarge(width, height));
  if (h.frameWidth == 0 || h.frameHeight == 0) throw DecodeError("GIF の画像の大きさが 0 です。");
  h.screenWidth = int(width), h.screenHeight = int(height);

  // Every literal code has a colour: those past the table are black.
  h.colours.fill(0xFF000000u);
  const unsigned char* map = localCount ? local.data() : global.data();
  for (int i = 0; i < (localCount ? localCount : globalCount); ++i)
    h.colours[std::size_t(i)] =
        qRgb(map[3 * std::size_t(i)], map[3 * std::size_t(i) + 1], map[3 * std::size_t(i) + 2]);
  if (h.transparent >= 0) h.colours[std::size_t(h.transparent)] = 0;
  return h;
}

// Decodes the picture onto the screen rows `lines` keeps; true when every
// row of the picture was filled.
bool DecodeOnto(Reader& in, const Header& h, ScreenLines lines, RowDone done = {}) {
  Rows rows(std::move(lines), std::move(done), h.screenWidth, h.left, h.top, h.frameWidth, h.frameHeight,
            h.interlaced);
  Codes codes(in);
  return DecodeLzw(codes, h.minimum, h.colours, rows);
}

}  // namespace

QImage Decode(core::Input& file) {
  Reader in(file);
  const Header h = ReadHeader(in);
  if (!core::FitsDecodeLimit(h.screenWidth, h.screenHeight))
    throw DecodeError(TooLarge(h.screenWidth, h.screenHeight));
  QImage image = NewImage(h.screenWidth, h.screenHeight, QImage::Format_ARGB32);
  const bool whole = DecodeOnto(in, h, [&](std::int64_t row) {
    return row < image.height() ? reinterpret_cast<QRgb*>(image.scanLine(int(row))) : nullptr;
  });
  if (whole && h.Covers() && Opaque(image, h.transparent)) image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

QSize Size(core::Input& file) {
  Reader in(file);
  const Header h = ReadHeader(in);
  return QSize(h.screenWidth, h.screenHeight);
}

Source::Pick DecodePick(core::Input& file, const std::vector<int>& rows, const std::vector<int>& previewRows,
                        const std::vector<int>& previewColumns) {
  Reader in(file);
  const Header h = ReadHeader(in);
  PickRows pick(h.screenWidth, rows, previewRows, previewColumns, QImage::Format_ARGB32);
  DecodeOnto(
      in, h, [&](std::int64_t row) { return row < h.screenHeight ? pick.Line(int(row)) : nullptr; },
      [&](std::int64_t row) { pick.Done(int(row)); });
  return pick.Take();
}

}  // namespace picture::gif
