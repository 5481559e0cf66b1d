#include "forms/form.h"

#include "forms/access.h"

#include "forms/accessible.h"
#include "forms/drivelist.h"
#include "forms/filelist.h"
#include "forms/folderlist.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <stdexcept>

#include "core/error.h"
#include "forms/app.h"
#include "forms/dispatch.h"
#include "forms/drops.h"
#include "forms/focus.h"
#include "forms/widgets.h"

namespace forms {

class Form::Window_ : public QWidget {
 public:
  explicit Window_(Form* form) : form_(form) {}
  Form* form_;
  bool escapeCloses = false;
  // Shown but not yet placed by its frame, which the window system tells
  // only some time after the window is shown.
  bool placingByFrame = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    if (form_->endsProgramOnClose) {
      // The window system closed the main window: the run ends here, with
      // no handler of the program's and whatever else is open.
      QCoreApplication::exit(0);
      return;
    }
    if (!form_->closing_) form_->Closed();
  }
  // Sees its window handle's events: the frame is known once the window
  // system has put it around the window and shown the window in it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool shown = event->type() == QEvent::Expose || event->type() == QEvent::Move;
    if (placingByFrame && shown && watched == windowHandle() &&
        windowHandle()->frameMargins() != QMargins()) {
      placingByFrame = false;
      form_->PlaceInsideScreen();
    }
    return false;
  }
  // Reaches the window when the focused control has no use for the key.
  void keyPressEvent(QKeyEvent* event) override {
    if (escapeCloses && event->key() == Qt::Key_Escape && !event->modifiers()) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }
};

namespace {

QPointer<QWidget>& MainWidgetPointer() {
  static QPointer<QWidget> widget;
  return widget;
}

QString IconPath(const char* icon) {
  QString name = QString::fromUtf8(icon);
  if (name.isEmpty() || name.startsWith(':') || name.startsWith('/')) return name;
  return QString::fromStdString(App::Path()) + (App::Path().ends_with('/') ? "" : "/") + name;
}

// The window's icon. An XPM picture is read by Qt's own XPM reader, which
// unlike loading through the image plugins costs the start-up nothing.
QIcon WindowIcon(const char* icon) {
  const QString path = IconPath(icon);
  if (!path.endsWith(QLatin1String(".xpm"))) return QIcon(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QIcon();
  // The picture's lines are the C strings of the file.
  std::vector<QByteArray> lines;
  const QByteArray text = file.readAll();
  for (qsizetype at = text.indexOf('"'); at >= 0; at = text.indexOf('"', at)) {
    const qsizetype end = text.indexOf('"', at + 1);
    if (end < 0) break;
    lines.push_back(text.mid(at + 1, end - at - 1));
    at = end + 1;
  }
  std::vector<const char*> data;
  data.reserve(std::size_t(lines.size()) + 1);
  for (const QByteArray& line : lines) data.push_back(line.constData());
  data.push_back(nullptr);
  const QImage image(data.data());
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace

// A control left without a name (a list, the preview) is called by the
// label right above it: same left edge, its bottom within a few pixels of
// the control's top.
void Form::NameByLabelsAbove(const FormDesc& desc) {
  constexpr int kNear = 10 * detail::kTwipsPerPixel;
  for (std::size_t i = 0; i < desc.controls.size(); ++i) {
    QWidget* widget = detail::WidgetOf(*order_[i]);
    if (!widget->accessibleName().isEmpty() || desc.controls[i].kind == Kind::Label) continue;
    const ControlDesc& c = desc.controls[i];
    for (std::size_t j = 0; j < desc.controls.size(); ++j) {
      const ControlDesc& l = desc.controls[j];
      const int bottom = l.top + l.height;
      if (l.kind != Kind::Label || l.left != c.left || l.top >= c.top || bottom < c.top - kNear ||
          bottom > c.top + kNear)
        continue;
      widget->setAccessibleName(QString::fromUtf8(l.text));
      static_cast<QLabel*>(detail::WidgetOf(*order_[j]))->setBuddy(widget);
      break;
    }
  }
}

Form::Form(const FormDesc& desc) : name_(desc.name) { Build(desc); }

Form::~Form() {
  closing_ = true;
  delete window_;
}

void Form::Build(const FormDesc& desc) {
  BuildWindow(desc);
  BuildControls(desc);
  NameByLabelsAbove(desc);
  IntroduceFolderList();
  SetTabOrder();
  BuildMenu(desc);
  PlaceWindow(desc);
  detail::AcceptFileDrops(window_, Dropped);
}

// The top-level window, and its client area of the stored size in the
// form's colour; the menu bar, if any, goes above the client area.
void Form::BuildWindow(const FormDesc& desc) {
  window_ = new Window_(this);
  window_->escapeCloses = desc.box;
  detail::SetAccessibleRole(window_, desc.box ? QAccessible::Dialog : QAccessible::Window);
  window_->setObjectName(QString::fromUtf8(desc.name));
  // The window keeps its size, so it offers no maximize button.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (desc.minimizeButton) flags |= Qt::WindowMinimizeButtonHint;
  window_->setWindowFlags(flags);
  window_->setWindowTitle(QString::fromUtf8(desc.caption));
  if (*desc.icon) window_->setWindowIcon(WindowIcon(desc.icon));

  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  client_ = new QWidget(window_);
  client_->setObjectName(QStringLiteral("client"));
  client_->setFixedSize(desc.clientWidth / detail::kTwipsPerPixel,
                        desc.clientHeight / detail::kTwipsPerPixel);
  QPalette palette = client_->palette();
  palette.setColor(QPalette::Window, detail::ToQColor(desc.backColor));
  client_->setPalette(palette);
  client_->setAutoFillBackground(true);
  layout->addWidget(client_);
}

void Form::BuildControls(const FormDesc& desc) {
  for (const ControlDesc& c : desc.controls) {
    std::unique_ptr<Control> control;
    // clang-format off
    switch (c.kind) {
      case Kind::Button: control = std::make_unique<CommandButton>(client_, c); break;
      case Kind::TextBox: control = std::make_unique<TextBox>(client_, c); break;
      case Kind::Label: control = std::make_unique<Label>(client_, c); break;
      case Kind::PictureBox: control = std::make_unique<PictureBox>(client_, c); break;
      case Kind::ImageBox: control = std::make_unique<ImageBox>(client_, c); break;
      case Kind::DriveList: control = std::make_unique<DriveList>(client_, c); break;
      case Kind::FolderList: control = std::make_unique<FolderList>(client_, c); break;
      case Kind::FileList: control = std::make_unique<FileList>(client_, c); break;
    }
    // clang-format on
    order_.push_back(control.get());
    controls_[{c.name, c.index}] = std::move(control);
  }
}

// The drive and file lists go by the window's first folder list when a
// folder they show has gone.
void Form::IntroduceFolderList() {
  FolderList* folders = nullptr;
  for (Control* c : order_)
    if (!folders) folders = dynamic_cast<FolderList*>(c);
  for (Control* c : order_) {
    if (auto* drives = dynamic_cast<DriveList*>(c)) drives->SetFolderList(folders);
    if (auto* files = dynamic_cast<FileList*>(c)) files->SetFolderList(folders);
  }
}

// The keyboard visits the controls that take the focus in tab-index order,
// and starts at the first of them.
void Form::SetTabOrder() {
  std::vector<Control*> tabbed;
  for (Control* c : order_)
    if (c->TabIndex() >= 0 && detail::WidgetOf(*c)->focusPolicy() != Qt::NoFocus) tabbed.push_back(c);
  std::sort(tabbed.begin(), tabbed.end(),
            [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
  for (std::size_t i = 1; i < tabbed.size(); ++i)
    QWidget::setTabOrder(detail::WidgetOf(*tabbed[i - 1]), detail::WidgetOf(*tabbed[i]));
  if (!tabbed.empty()) detail::WidgetOf(*tabbed.front())->setFocus(Qt::OtherFocusReason);
}

void Form::BuildMenu(const FormDesc& desc) {
  if (desc.menu.empty()) return;
  auto* bar = new QMenuBar(window_);
  window_->layout()->setMenuBar(bar);
  QMenu* current = nullptr;
  for (const MenuDesc& m : desc.menu) {
    const QString caption = QString::fromUtf8(m.caption);
    if (m.level == 0) {
      current = bar->addMenu(caption);
      current->setObjectName(QString::fromUtf8(m.name));
      menu_[m.name] = std::make_unique<MenuItem>(m.name, current->menuAction());
      continue;
    }
    QAction* action = caption == "-" ? current->addSeparator() : current->addAction(caption);
    action->setObjectName(QString::fromUtf8(m.name));
    // The menu shows the first key only.
    QList<QKeySequence> keys;
    if (*m.shortcut) keys.append(QKeySequence(QString::fromUtf8(m.shortcut)));
    if (*m.alsoKey) keys.append(QKeySequence(QString::fromUtf8(m.alsoKey)));
    action->setShortcuts(keys);
    menu_[m.name] = std::make_unique<MenuItem>(m.name, action);
  }
}

// The stored position is the client area's, below the menu bar; the window
// system adds its frame around the whole.
void Form::PlaceWindow(const FormDesc& desc) {
  QWidget* bar = window_->layout()->menuBar();
  const int barHeight = bar ? bar->sizeHint().height() : 0;
  window_->setGeometry(desc.clientLeft / detail::kTwipsPerPixel,
                       desc.clientTop / detail::kTwipsPerPixel - barHeight, client_->width(),
                       client_->height() + barHeight);
}

void Form::Show() {
  if (!window_) return;
  const bool first = !loaded_;
  if (first) {
    loaded_ = true;
    // Recorded before Load, which may disable the main window (and so take
    // the focus from its control).
    if (window_ != detail::MainWidget()) returnFocus_ = detail::MainFocus();
    if (Load) Raise(Load);
    PlaceInsideScreen();
  }
  window_->show();
  // Once shown, the window system's frame may be known already (or it comes
  // later), and is kept inside too.
  if (first) {
    window_->placingByFrame = true;
    window_->windowHandle()->installEventFilter(window_);
    PlaceInsideScreen();
  }
  window_->raise();
  window_->activateWindow();
}

// The stored position where the window with its frame fits inside the
// screen's available area there; else the nearest position inside it, each
// way: the frame's top or left edge at the area's when the frame is larger
// than the area, so that the title bar and the menu can be reached.
void Form::PlaceInsideScreen() {
  QScreen* screen = QGuiApplication::screenAt(window_->geometry().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Before the window system has framed the window, the window's own
  // rectangle stands for its frame. (The window handle knows the frame
  // first: the widget learns it only when the window next moves.)
  const QWindow* handle = window_->windowHandle();
  const QRect frame = handle ? handle->frameGeometry() : window_->geometry();
  const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  if (x != frame.left() || y != frame.top())
    window_->setGeometry(window_->geometry().translated(x - frame.left(), y - frame.top()));
  if (frame != window_->geometry()) window_->placingByFrame = false;
}

void Form::Unload() {
  if (!window_ || closing_) return;
  closing_ = true;
  window_->hide();
  Closed();
}

void Form::Closed() {
  closing_ = true;
  loaded_ = false;
  const bool main = window_ && window_ == detail::MainWidget();
  if (window_) {
    window_->hide();
    window_->deleteLater();
    window_ = nullptr;
  }
  if (Unloaded) Unloaded();
  // Once Unloaded has run, which may enable the main window again.
  if (!main) detail::ReturnFocus(returnFocus_);
}

bool Form::Enabled() const { return window_ && window_->isEnabled(); }

void Form::SetEnabled(bool enabled) {
  if (!window_) return;
  // Menu shortcuts belong to the actions, which a disabled window does not
  // switch off by itself. Each item's own setting is kept before the window
  // changes (disabling it changes its menus' actions too) and comes back
  // after.
  if (!enabled) {
    for (auto& [name, item] : menu_) {
      QAction* action = detail::ActionOf(*item);
      if (!action->property("enabledBeforeForm").isValid())
        action->setProperty("enabledBeforeForm", action->isEnabled());
      action->setEnabled(false);
    }
  }
  window_->setEnabled(enabled);
  if (enabled) {
    for (auto& [name, item] : menu_) {
      QAction* action = detail::ActionOf(*item);
      const QVariant before = action->property("enabledBeforeForm");
      if (!before.isValid()) continue;
      action->setEnabled(before.toBool());
      action->setProperty("enabledBeforeForm", QVariant());
    }
  }
}

std::string Form::Caption() const { return window_ ? window_->windowTitle().toStdString() : std::string(); }

Control& Form::Find(const std::string& name, int index) const {
  auto found = controls_.find({name, index});
  if (found == controls_.end()) throw std::logic_error("no control " + name + " on form " + name_);
  return *found->second;
}

template <class T>
static T& As(Control& control) {
  auto* typed = dynamic_cast<T*>(&control);
  if (!typed) throw std::logic_error("control " + control.Name() + " is of another kind");
  return *typed;
}

CommandButton& Form::Button(const std::string& name) { return As<CommandButton>(Find(name, -1)); }
TextBox& Form::Text(const std::string& name) { return As<TextBox>(Find(name, -1)); }
Label& Form::LabelNamed(const std::string& name, int index) { return As<Label>(Find(name, index)); }
PictureBox& Form::Picture(const std::string& name) { return As<PictureBox>(Find(name, -1)); }
ImageBox& Form::Image(const std::string& name) { return As<ImageBox>(Find(name, -1)); }
DriveList& Form::Drives(const std::string& name) { return As<DriveList>(Find(name, -1)); }
FolderList& Form::Folders(const std::string& name) { return As<FolderList>(Find(name, -1)); }
FileList& Form::Files(const std::string& name) { return As<FileList>(Find(name, -1)); }

MenuItem& Form::Menu(const std::string& name) {
  auto found = menu_.find(name);
  if (found == menu_.end()) throw std::logic_error("no menu item " + name + " on form " + name_);
  return *found->second;
}

QWidget* Form::Window() const { return window_; }
QWidget* Form::Client() const { return client_; }

QWidget* detail::WindowOf(const Form& form) { return form.Window(); }
QWidget* detail::ClientOf(const Form& form) { return form.Client(); }

void SetMainForm(const Form& form) { MainWidgetPointer() = detail::WindowOf(form); }
QWidget* detail::MainWidget() { return MainWidgetPointer().data(); }

}  // namespace forms
