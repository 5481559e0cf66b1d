#include "testing.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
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

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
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
  previous_ = platform::SetErrorReporter([this](const platform::Error& e) { errors_.push_back(e); });
}

ErrorRecorder::~ErrorRecorder() { platform::SetErrorReporter(previous_); }

Unprivileged::Unprivileged() {
  if (::geteuid() == 0) {
    if (::setegid(65534) != 0 || ::seteuid(65534) != 0) throw std::runtime_error("cannot drop root");
    dropped_ = true;
  }
}

Unprivileged::~Unprivileged() {
  if (dropped_) {
    (void)::seteuid(0);
    (void)::setegid(0);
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

std::vector<std::string> FolderNames(const QString& folder) {
  std::vector<std::string> names;
  for (const QString& n : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
    names.push_back(n.toStdString());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing
