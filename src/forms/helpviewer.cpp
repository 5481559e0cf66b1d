#include "forms/helpviewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "forms/app.h"
#include "core/error.h"
#include "forms/form.h"

namespace forms {

namespace {

constexpr const char* kOperation = "ヘルプの表示";
// A help document is a page of text; anything larger is not one.
constexpr qint64 kMaxHelpFileBytes = 16 << 20;
// The viewer's own page, compiled into the program.
constexpr const char* kHelpOnHelp = ":/helponhelp.html";

// The help file's bytes, or Error naming the file and the cause.
QByteArray ReadHelpFile(const std::string& path) {
  if (path.empty()) throw core::Error(kOperation, "", "ヘルプファイルが指定されていません。");
  const std::string shown = core::DisplayName(path);
  // Not blocking: a named pipe in the help file's place must not hang the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw core::Error(kOperation, shown, core::Cause(errno, core::Doing::ReadingFile));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw core::Error(kOperation, shown, core::Cause(errno, core::Doing::ReadingFile));
  if (S_ISDIR(st.st_mode)) throw core::Error(kOperation, shown, "フォルダーです。ヘルプファイルではありません。");
  if (!S_ISREG(st.st_mode)) throw core::Error(kOperation, shown, "通常のファイルではありません。");
  if (st.st_size > kMaxHelpFileBytes) throw core::Error(kOperation, shown, "ヘルプファイルとしては大きすぎます。");
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw core::Error(kOperation, shown, core::Cause(errno, core::Doing::ReadingFile));
    if (n == 0) break;
    bytes.append(buffer, n);
    if (bytes.size() > kMaxHelpFileBytes)
      throw core::Error(kOperation, shown, "ヘルプファイルとしては大きすぎます。");
  }
  return bytes;
}

QString DecodeHtml(const QByteArray& bytes) {
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  return decoder.decode(bytes);
}

// Shows one document and nothing else: links within it move about in it;
// any other address, be it another file or the network, is not followed,
// and no picture, style sheet or page is loaded from anywhere.
class Browser : public QTextBrowser {
 public:
  Browser(const QUrl& home, const QString& text, QWidget* parent)
      : QTextBrowser(parent), home_(home), text_(text) {
    // Links are followed here, not by QTextBrowser, which would hand
    // addresses it does not show itself to the desktop.
    setOpenExternalLinks(false);
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
      if (IsHome(url)) setSource(url, QTextDocument::HtmlResource);
    });
    setSource(home_, QTextDocument::HtmlResource);
  }

  QVariant loadResource(int type, const QUrl& name) override {
    if (type == QTextDocument::HtmlResource && IsHome(name)) return text_;
    // Empty, not null: given nothing, the document would read the file itself.
    return QByteArray();
  }

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType) override {
    if (IsHome(name)) QTextBrowser::doSetSource(name, QTextDocument::HtmlResource);
  }

 private:
  bool IsHome(const QUrl& url) const { return url.adjusted(QUrl::RemoveFragment) == home_; }

  QUrl home_;
  QString text_;
};

class Viewer;
QPointer<Viewer> openViewer;

class Viewer : public QWidget {
 public:
  Viewer() {
    setObjectName(QStringLiteral("helpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(App::Title()) + QStringLiteral(" ヘルプ"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    resize(560, 480);
    // The viewer goes with the program's run, like every window of it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delete this; });
  }

  Browser* browser() const { return browser_; }

  // Shows a document from its start, with no history before it.
  void Open(const QUrl& home, const QString& text) {
    auto* fresh = new Browser(home, text, this);
    fresh->setObjectName(QStringLiteral("helpBrowser"));
    if (browser_) {
      layout_->replaceWidget(browser_, fresh);
      delete browser_;
    } else {
      layout_->addWidget(fresh);
    }
    browser_ = fresh;
    browser_->setFocus(Qt::OtherFocusReason);
  }

  // Beside the window that asked for help, where the screen allows it.
  void PlaceBeside(QWidget* owner) {
    owner_ = owner;
    if (!owner) return;
    setWindowIcon(owner->windowIcon());
    const QRect frame = owner->frameGeometry();
    const QRect screen = owner->screen()->availableGeometry();
    QPoint at(frame.right() + 8, frame.top());
    if (at.x() + width() > screen.right()) at.setX(std::max(screen.left(), screen.right() - width()));
    if (at.y() + height() > screen.bottom()) at.setY(std::max(screen.top(), screen.bottom() - height()));
    move(at);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (openViewer == this) openViewer = nullptr;
    QWidget::closeEvent(event);
    // The keyboard goes back to the window that asked for help.
    if (owner_ && owner_->isVisible()) owner_->activateWindow();
  }

 private:
  QVBoxLayout* layout_;
  Browser* browser_ = nullptr;
  QPointer<QWidget> owner_;
};

void Present(Form& window, const QUrl& home, const QString& text) {
  Viewer* viewer = openViewer;
  if (!viewer) {
    viewer = new Viewer;
    viewer->PlaceBeside(window.Window());
    openViewer = viewer;
  }
  viewer->Open(home, text);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
}

}  // namespace

int ShowHelp(Form& window, const std::string& helpFile, int command, long /*data*/) {
  switch (command) {
    case HELP_QUIT:
      if (openViewer) openViewer->close();
      return 1;
    case HELP_CONTENTS: {
      const QByteArray bytes = ReadHelpFile(helpFile);
      Present(window, QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(helpFile))),
              DecodeHtml(bytes));
      return 1;
    }
    case HELP_HELPONHELP: {
      QFile page(QString::fromLatin1(kHelpOnHelp));
      if (!page.open(QIODevice::ReadOnly))
        throw core::Error(kOperation, "", "ヘルプの使い方のページがありません。");
      Present(window, QUrl(QStringLiteral("qrc") + QString::fromLatin1(kHelpOnHelp)),
              DecodeHtml(page.readAll()));
      return 1;
    }
    default:
      return 0;
  }
}

namespace detail {
QWidget* HelpWindow() { return openViewer.data(); }
QTextBrowser* HelpBrowser() { return openViewer ? openViewer->browser() : nullptr; }
}  // namespace detail

}  // namespace forms
