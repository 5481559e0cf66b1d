#include "testing.h"

#include "core/le.h"
#include "picture/load.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImageWriter>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace testing {

void WriteImage(const QString& path, const QImage& image, const char* format, int quality) {
  QImageWriter writer(path, format);
  writer.setQuality(quality);
  if (!writer.write(image)) throw std::runtime_error("cannot write fixture " + path.toStdString());
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write fixture " + path.toStdString());
}

picture::Picture LoadBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  WriteBytes(dir.filePath(name), bytes);
  return picture::LoadPicture(dir.filePath(name).toStdString());
}

void PutLittleEndian(QByteArray& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(char(v >> (8 * i) & 0xFF));
}

bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), std::size_t(a.bytesPerLine())) != 0) return false;
  return true;
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QImage ReadIconFile(const QString& path) {
  const QByteArray b = ReadBytes(path);
  const auto bad = [&](const char* fault) {
    qWarning("%s: not an icon of one opaque 32-bit picture: %s", qPrintable(path), fault);
    return QImage();
  };
  // The numbers are read from a copy: GCC 14 cannot see past the size check
  // that constData() is not the one byte of an empty QByteArray, and warns.
  const std::vector<char> bytes(b.cbegin(), b.cend());
  if (bytes.size() < 62) return bad("too short");
  const auto u16 = [&](int at) { return core::Le16(bytes.data(), std::size_t(at)); };
  const auto u32 = [&](int at) { return core::Le32(bytes.data(), std::size_t(at)); };
  if (u16(0) != 0 || u16(2) != 1 || u16(4) != 1) return bad("the directory is not of one icon");
  const int w = quint8(b[6]) ? quint8(b[6]) : 256, h = quint8(b[7]) ? quint8(b[7]) : 256;
  if (b[8] != 0 || u16(10) != 1 || u16(12) != 32) return bad("the entry is not of one plane at 32 bits");
  const std::uint32_t size = u32(14), offset = u32(18);
  if (offset != 22 || std::uint32_t(b.size()) != offset + size) return bad("the entry's size or offset");
  if (u32(22) != 40 || u32(26) != std::uint32_t(w) || u32(30) != std::uint32_t(2 * h) || u16(34) != 1 ||
      u16(36) != 32 || u32(38) != 0)
    return bad("the bitmap header");
  const int colour = w * h * 4, mask = (w + 31) / 32 * 4 * h;
  if (size != std::uint32_t(40 + colour + mask)) return bad("the image's size is not colours and mask");
  for (int at = 22 + 40 + 3; at < 22 + 40 + colour; at += 4)
    if (quint8(b[at]) != 255) return bad("a pixel is not opaque");
  if (b.mid(22 + 40 + colour) != QByteArray(mask, '\0')) return bad("the AND mask is not clear");
  const QImage image = QImage::fromData(b, "ico");
  if (image.size() != QSize(w, h)) return bad("the icon reader does not read it");
  return image.convertToFormat(QImage::Format_RGB32);
}

std::int32_t PatternColour(int x, int y) {
  const int r = (x * 37 + 11) % 251, g = (y * 53 + 17) % 241, b = (x * 7 + y * 13 + 5) % 239;
  return r | g << 8 | b << 16;
}

QImage Pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::int32_t c = PatternColour(x, y);
      image.setPixel(x, y, qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF));
    }
  return image;
}

ErrorRecorder::ErrorRecorder() {
  previous_ = forms::SetErrorReporter([this](const core::Error& e) { errors_.push_back(e); });
}

ErrorRecorder::~ErrorRecorder() { forms::SetErrorReporter(previous_); }

Unprivileged::Unprivileged() {
  if (::geteuid() == 0) {
    if (::setegid(65534) != 0 || ::seteuid(65534) != 0) throw std::runtime_error("cannot drop root");
    dropped_ = true;
  }
}

Unprivileged::~Unprivileged() {
  if (dropped_) {
    // A test that cannot become root again would run on with the wrong rights.
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
  }
}

void AnswerNextMessageBox(bool yes) {
  QTimer::singleShot(0, [yes] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      AnswerNextMessageBox(yes);  // not open yet: try again on the next turn
      return;
    }
    QAbstractButton* button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
    if (!button) button = box->button(QMessageBox::Ok);
    button->click();
  });
}

void CloseNextMessageBox(QString* text, QStringList* buttons) {
  QTimer::singleShot(0, [text, buttons] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      CloseNextMessageBox(text, buttons);
      return;
    }
    *text = box->text();
    for (QAbstractButton* b : box->buttons()) buttons->push_back(b->text());
    box->button(QMessageBox::Ok)->click();
  });
}

std::vector<std::string> FolderNames(const QString& folder) {
  std::vector<std::string> names;
  for (const QString& n : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
    names.push_back(n.toStdString());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing

namespace testing {

namespace {

void Put16(QByteArray& out, int v) {
  out.append(char(v & 0xFF));
  out.append(char(v >> 8 & 0xFF));
}

// Writes codes of `width` bits, least significant bit first, as GIF wants.
struct BitWriter {
  QByteArray bytes;
  std::uint32_t buffer = 0;
  int bits = 0;
  void Put(int code, int width) {
    buffer |= std::uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      bytes.append(char(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
  }
  void Flush() {
    if (bits > 0) bytes.append(char(buffer & 0xFF));
    buffer = 0;
    bits = 0;
  }
};

}  // namespace

QByteArray EncodeGif(int width, int height, const std::vector<std::uint32_t>& palette,
                     const std::vector<GifFrame>& frames, int transparent) {
  const int tableBits = 8;  // always a 256-entry table: simple and valid
  QByteArray out("GIF89a");
  Put16(out, width);
  Put16(out, height);
  out.append(char(0x80 | (tableBits - 1) << 4 | (tableBits - 1)));
  out.append(char(0));  // background index
  out.append(char(0));  // aspect
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = i < int(palette.size()) ? palette[std::size_t(i)] : 0;
    out.append(char(c >> 16 & 0xFF));
    out.append(char(c >> 8 & 0xFF));
    out.append(char(c & 0xFF));
  }
  if (frames.size() > 1) {  // loop for ever
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  }
  for (const GifFrame& frame : frames) {
    out.append("\x21\xF9\x04", 3);
    out.append(char(transparent >= 0 ? 0x01 | 1 << 2 : 1 << 2));
    Put16(out, 10);  // delay
    out.append(char(transparent >= 0 ? transparent : 0));
    out.append(char(0));
    out.append(char(0x2C));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out.append(char(0));
    const int minCode = 8, clear = 256, end = 257;
    out.append(char(minCode));
    BitWriter w;
    // With 9-bit codes, the table grows by one each literal after the
    // first; clearing every 254 literals keeps the width at 9 bits.
    int sinceClear = 0;
    w.Put(clear, 9);
    for (std::uint8_t index : frame.indexes) {
      if (sinceClear == 254) {
        w.Put(clear, 9);
        sinceClear = 0;
      }
      w.Put(index, 9);
      ++sinceClear;
    }
    w.Put(end, 9);
    w.Flush();
    for (qsizetype at = 0; at < w.bytes.size(); at += 255) {
      const qsizetype n = std::min<qsizetype>(255, w.bytes.size() - at);
      out.append(char(n));
      out.append(w.bytes.mid(at, n));
    }
    out.append(char(0));
  }
  out.append(char(0x3B));
  return out;
}

QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation) {
  QByteArray tiff("II*\0", 4);
  tiff.append("\x08\x00\x00\x00", 4);                  // first IFD at offset 8
  tiff.append("\x01\x00", 2);                          // one entry
  tiff.append("\x12\x01\x03\x00\x01\x00\x00\x00", 8);  // orientation, SHORT, count 1
  tiff.append(char(orientation));
  tiff.append("\x00\x00\x00", 3);
  tiff.append("\x00\x00\x00\x00", 4);  // no next IFD
  QByteArray segment("Exif\0\0", 6);
  segment.append(tiff);
  const int length = int(segment.size()) + 2;
  QByteArray marker("\xFF\xE1", 2);
  marker.append(char(length >> 8));
  marker.append(char(length & 0xFF));
  return jpeg.left(2) + marker + segment + jpeg.mid(2);
}

}  // namespace testing

namespace testing {

std::vector<std::int32_t> ExpectedCanvas(const QImage& source, int size) {
  std::vector<std::int32_t> canvas(std::size_t(size * size), -2);
  const int width = source.width(), height = source.height();
  const float scaleX = float(size) / float(width);
  const float scaleY = float(size) / float(height);
  const float stepX = 1.0f / scaleX, stepY = 1.0f / scaleY;
  for (float sx = 0; sx <= float(width); sx += stepX) {
    for (float sy = 0; sy <= float(height); sy += stepY) {
      const int px = int(std::floor(sx)), py = int(std::floor(sy));
      if (px >= width || py >= height) continue;
      const float cx = sx * scaleX, cy = sy * scaleY;
      const long u = std::lround(cx), v = std::lround(cy);
      if (u < size && v < size) {
        const QRgb c = source.pixel(px, py);
        canvas[std::size_t(v * size + u)] = qRed(c) | qGreen(c) << 8 | qBlue(c) << 16;
      }
    }
  }
  return canvas;
}

}  // namespace testing

namespace testing {

ScratchFolder::ScratchFolder() : previous_(QDir::currentPath()) {
  if (!dir_.isValid()) throw std::runtime_error("cannot make a temporary folder");
  path_ = QDir(dir_.path()).canonicalPath();
  ::chmod(path_.toLocal8Bit().constData(), 0755);
  if (!QDir::setCurrent(path_)) throw std::runtime_error("cannot enter " + path_.toStdString());
}

ScratchFolder::~ScratchFolder() { QDir::setCurrent(previous_); }

}  // namespace testing

namespace testing {

QString MissingFont(std::initializer_list<const char*> families) {
  for (const char* family : families)
    if (!QFontDatabase::hasFamily(QString::fromUtf8(family))) return QString::fromUtf8(family);
  return {};
}

}  // namespace testing
