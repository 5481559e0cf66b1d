#include "forms/helpviewer.h"

#include "forms/access.h"
#include "forms/accessible.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "core/error.h"
#include "core/openfile.h"
#include "forms/app.h"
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
  // Looked at before it is opened, and not blocking: a named pipe or a
  // device in the help file's place must not hang the program.
  const core::OpenFile file = core::OpenRegularFile(kOperation, path, "ヘルプファイル");
  const int fd = file.Fd();
  if (file.Status().st_size > kMaxHelpFileBytes)
    throw core::Error(kOperation, shown, "ヘルプファイルとしては大きすぎます。");
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) core::FailErrno(kOperation, path, errno, core::Doing::ReadingFile);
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
// and no picture, style sheet or page is loaded from anywhere. Back and
// Forward return to the exact place left, page and scroll position: the
// toolkit's own history puts the view where the link followed last had the
// keyboard's focus instead.
class Browser : public QTextBrowser {
 public:
  Browser(QUrl home, QString text, QWidget* parent)
      : QTextBrowser(parent), home_(std::move(home)), text_(std::move(text)) {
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

  void backward() override { Move(back_, forward_); }
  void forward() override { Move(forward_, back_); }

  // Runs whenever Back or Forward becomes possible or impossible.
  std::function<void(bool back, bool forward)> historyChanged;

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType) override {
    if (!IsHome(name)) return;
    if (!source().isEmpty()) {
      back_.push_back(Here());
      forward_.clear();
    }
    QTextBrowser::doSetSource(name, QTextDocument::HtmlResource);
    HistoryChanged();
  }

 private:
  struct Place {
    QUrl url;
    int left, top;  // the scroll position
  };

  Place Here() const { return {source(), horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

  void Move(std::vector<Place>& from, std::vector<Place>& to) {
    if (from.empty()) return;
    to.push_back(Here());
    const Place place = from.back();
    from.pop_back();
    QTextBrowser::doSetSource(place.url, QTextDocument::HtmlResource);
    horizontalScrollBar()->setValue(place.left);
    verticalScrollBar()->setValue(place.top);
    HistoryChanged();
  }

  void HistoryChanged() {
    if (historyChanged) historyChanged(!back_.empty(), !forward_.empty());
  }

  bool IsHome(const QUrl& url) const { return url.adjusted(QUrl::RemoveFragment) == home_; }

  QUrl home_;
  QString text_;
  std::vector<Place> back_, forward_;
};

class Viewer;
QPointer<Viewer> openViewer;

// The viewer's window: Back and Forward over the places seen in the
// document, the document, and a find bar below it.
class Viewer : public QWidget {
 public:
  Viewer() {
    setObjectName(QStringLiteral("helpViewer"));
    detail::SetAccessibleRole(this, QAccessible::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(App::Title()) + QStringLiteral(" ヘルプ"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addLayout(BuildTools());
    // The document goes between the tools and the find bar (see Open).
    layout_->addWidget(BuildFindBar());
    findBar_->hide();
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
      // The layout hands back the old item, which is ours to delete.
      delete layout_->replaceWidget(browser_, fresh);
      delete browser_;
    } else {
      layout_->insertWidget(1, fresh, 1);
    }
    browser_ = fresh;
    back_->setEnabled(false);
    forward_->setEnabled(false);
    browser_->historyChanged = [this](bool back, bool forward) {
      back_->setEnabled(back);
      forward_->setEnabled(forward);
    };
    Highlight();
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
      // Escape closes the find bar first, then the viewer.
      if (findBar_->isVisible()) {
        findBar_->hide();
        findEdit_->clear();
        browser_->setFocus(Qt::OtherFocusReason);
      } else {
        close();
      }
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
  // A button of the tool row, with its keys in its tip and working anywhere
  // in the viewer.
  QToolButton* Tool(const QString& name, const QString& text, const QList<QKeySequence>& keys,
                    const QString& tip, const std::function<void()>& run) {
    auto* action = new QAction(text, this);
    action->setObjectName(name + QStringLiteral("Action"));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(tip + QStringLiteral(" (") + keys.front().toString(QKeySequence::NativeText) +
                       QStringLiteral(")"));
    connect(action, &QAction::triggered, this, [run] { run(); });
    addAction(action);
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
  }

  // Back, Forward and Find, with their keys.
  QHBoxLayout* BuildTools() {
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(4, 4, 4, 4);
    back_ = Tool(QStringLiteral("helpBack"), QStringLiteral("← 戻る"),
                 {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)},
                 QStringLiteral("前に見ていた場所に戻ります"), [this] { browser_->backward(); });
    forward_ = Tool(QStringLiteral("helpForward"), QStringLiteral("進む →"),
                    {QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward)},
                    QStringLiteral("戻る前の場所に進みます"), [this] { browser_->forward(); });
    QToolButton* find =
        Tool(QStringLiteral("helpFindButton"), QStringLiteral("検索"), {QKeySequence(Qt::CTRL | Qt::Key_F)},
             QStringLiteral("ページの中の言葉を探します"), [this] { OpenFindBar(); });
    for (QToolButton* button : {back_, forward_, find}) tools->addWidget(button);
    tools->addStretch();
    return tools;
  }

  // The words to find, how many matches there are, and Next and Previous.
  QWidget* BuildFindBar() {
    findBar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(findBar_);
    bar->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(QStringLiteral("検索:"), findBar_);
    findEdit_ = new QLineEdit(findBar_);
    findEdit_->setObjectName(QStringLiteral("helpFind"));
    findEdit_->setAccessibleName(QStringLiteral("検索する言葉"));
    label->setBuddy(findEdit_);
    auto* next = new QToolButton(findBar_);
    next->setText(QStringLiteral("次へ"));
    auto* previous = new QToolButton(findBar_);
    previous->setText(QStringLiteral("前へ"));
    matches_ = new QLabel(findBar_);
    matches_->setMinimumWidth(matches_->fontMetrics().horizontalAdvance(QStringLiteral("見つかりません")));
    matches_->setObjectName(QStringLiteral("helpMatches"));
    bar->addWidget(label);
    bar->addWidget(findEdit_, 1);
    bar->addWidget(matches_);
    bar->addWidget(next);
    bar->addWidget(previous);
    connect(findEdit_, &QLineEdit::textChanged, this, [this] { Highlight(); });
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { FindNext(false); });
    connect(next, &QToolButton::clicked, this, [this] { FindNext(false); });
    connect(previous, &QToolButton::clicked, this, [this] { FindNext(true); });
    return findBar_;
  }

  void OpenFindBar() {
    findBar_->show();
    findEdit_->setFocus(Qt::ShortcutFocusReason);
    findEdit_->selectAll();
    Highlight();
  }

  // Marks every match of the words in the find bar, and says how many.
  void Highlight() {
    if (!browser_) return;
    const QString text = findBar_->isVisible() ? findEdit_->text() : QString();
    QList<QTextEdit::ExtraSelection> marks;
    if (!text.isEmpty()) {
      QTextCharFormat mark;
      mark.setBackground(QColor(0xFF, 0xE0, 0x40));
      for (QTextCursor c = browser_->document()->find(text); !c.isNull();
           c = browser_->document()->find(text, c))
        marks.append({c, mark});
    }
    browser_->setExtraSelections(marks);
    matches_->setText(text.isEmpty()    ? QString()
                      : marks.isEmpty() ? QStringLiteral("見つかりません")
                                        : QStringLiteral("%1 件").arg(marks.size()));
  }

  // Selects the next (or previous) match after the selection, going round
  // from the other end when there is none.
  void FindNext(bool backwards) {
    const QString text = findEdit_->text();
    if (text.isEmpty()) return;
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (browser_->find(text, flags)) return;
    QTextCursor from(browser_->document());
    if (backwards) from.movePosition(QTextCursor::End);
    browser_->setTextCursor(from);
    browser_->find(text, flags);
  }

  QVBoxLayout* layout_;
  Browser* browser_ = nullptr;
  QToolButton* back_;
  QToolButton* forward_;
  QWidget* findBar_;
  QLineEdit* findEdit_;
  QLabel* matches_;
  QPointer<QWidget> owner_;
};

void Present(Form& window, const QUrl& home, const QString& text) {
  Viewer* viewer = openViewer;
  if (!viewer) {
    viewer = new Viewer;
    viewer->PlaceBeside(detail::WindowOf(window));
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
