// Writing pictures: the bitmap and icon encodings and the safe replacement
// of the target file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/error.h"
#include "platform/picture.h"

namespace platform {

namespace {

const char kSaving[] = "画像の保存";

void Put16(std::string& out, unsigned value) {
  out.push_back(char(value & 0xFF));
  out.push_back(char(value >> 8 & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutInfoHeader(std::string& out, int width, int height, int bits, std::uint32_t imageSize) {
  Put32(out, 40);
  Put32(out, std::uint32_t(width));
  Put32(out, std::uint32_t(height));
  Put16(out, 1);
  Put16(out, unsigned(bits));
  Put32(out, 0);  // no compression
  Put32(out, imageSize);
  Put32(out, 3780);  // 96 dots per inch, in dots per metre
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
}

bool EndsWithIco(const std::string& path) {
  if (path.size() < 4) return false;
  const std::string tail = path.substr(path.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'i' && (tail[2] | 0x20) == 'c' && (tail[3] | 0x20) == 'o';
}

std::string WriteCause(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "ディスクの空きが足りません。";
    case EFBIG: return "ファイルの大きさの上限を超えました。";
    case EACCES:
    case EPERM: return "このフォルダーに書き込む権限がありません。";
    case EROFS: return "読み取り専用のディスクです。";
    case ENOENT: return "保存先のフォルダーが見つかりません。";
    case ENOTDIR: return "保存先がフォルダーではありません。";
    case ENAMETOOLONG: return "ファイル名が長すぎます。";
    case EIO: return "ディスクに書き込めません（装置が準備できていないか、壊れています）。";
    default: return std::strerror(error);
  }
}

// Writes `bytes` to `path` through a temporary file in the same folder,
// renamed over the target only once it is complete and flushed to disk.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  // Past a file-size limit the kernel would otherwise end the program.
  static const bool ignoringSizeSignal = (std::signal(SIGXFSZ, SIG_IGN), true);
  (void)ignoringSizeSignal;

  const std::string shown = detail::DisplayName(path);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

  mode_t mode = 0666;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) throw Error(kSaving, shown, "同じ名前のフォルダーがあります。");
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      throw Error(kSaving, shown, "同じ名前のファイルが書き込み禁止になっています。");
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }

  std::string temporary = folder + "." + name + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw Error(kSaving, shown, WriteCause(errno));
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw Error(kSaving, shown, WriteCause(error));
  };
  if (::fchmod(fd, mode) != 0) fail(errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : ENOSPC);
    done += std::size_t(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw Error(kSaving, shown, WriteCause(error));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw Error(kSaving, shown, WriteCause(error));
  }
}

// The rows of a 32-bit image from the bottom up, each pixel as blue, green,
// red and, when `alpha` is set, an opaque alpha byte; each row padded with
// zeros to `rowBytes`.
void PutRowsBottomUp(std::string& out, const QImage& image, bool alpha, std::uint32_t rowBytes) {
  const int w = image.width();
  const std::uint32_t used = std::uint32_t(w) * (alpha ? 4 : 3);
  for (int y = image.height() - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.push_back(char(qBlue(line[x])));
      out.push_back(char(qGreen(line[x])));
      out.push_back(char(qRed(line[x])));
      if (alpha) out.push_back(char(0xFF));
    }
    out.append(rowBytes - used, '\0');
  }
}

std::string EncodeBitmap(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  const std::uint32_t row = std::uint32_t(w * 3 + 3) / 4 * 4;
  const std::uint32_t pixels = row * std::uint32_t(h);
  std::string out;
  out.reserve(54 + pixels);
  out += "BM";
  Put32(out, 54 + pixels);
  Put32(out, 0);
  Put32(out, 54);
  PutInfoHeader(out, w, h, 24, pixels);
  PutRowsBottomUp(out, image, false, row);
  return out;
}

std::string EncodeIcon(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  const std::uint32_t colourBytes = std::uint32_t(w) * std::uint32_t(h) * 4;
  const std::uint32_t maskRow = std::uint32_t(w + 31) / 32 * 4;
  const std::uint32_t maskBytes = maskRow * std::uint32_t(h);
  const std::uint32_t imageBytes = 40 + colourBytes + maskBytes;
  std::string out;
  out.reserve(22 + imageBytes);
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, 1);  // one image
  out.push_back(char(w == 256 ? 0 : w));
  out.push_back(char(h == 256 ? 0 : h));
  out.push_back(0);  // no palette
  out.push_back(0);
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  Put32(out, imageBytes);
  Put32(out, 22);  // the image follows the one directory entry
  // The bitmap header's height counts the colour rows and the mask rows.
  PutInfoHeader(out, w, 2 * h, 32, colourBytes + maskBytes);
  PutRowsBottomUp(out, image, true, std::uint32_t(w) * 4);
  out.append(maskBytes, '\0');  // every pixel opaque
  return out;
}

}  // namespace

void SavePicture(const Picture& picture, const std::string& path) {
  if (picture.IsEmpty()) throw Error(kSaving, detail::DisplayName(path), "保存する画像がありません。");
  const bool icon = EndsWithIco(path);
  if (icon && (picture.Width() > 256 || picture.Height() > 256))
    throw Error(kSaving, detail::DisplayName(path), "アイコンは 256 × 256 ピクセルまでです。");
  ReplaceFile(path, icon ? EncodeIcon(picture.Image()) : EncodeBitmap(picture.Image()));
}

}  // namespace platform
