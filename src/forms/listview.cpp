/*
 * Turns file names held as raw bytes into list rows, and supplies the model, delegate, view and
 * icons that draw them, plus the key numbers handed to key events. NameModel keeps the bytes and
 * decodes a name only when the view asks for its text or tip; IndentDelegate then shifts the row
 * by the depth the model reports. Icons are one shared state: rows are first painted with a
 * transparent placeholder, that paint schedules the lookup, and the finished lookup calls back
 * each waiting model so its rows are redrawn.
 */
#include "forms/listview.h"

#include <array>

#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "core/strings.h"

namespace forms::detail {

namespace {

// `requested` is set when the lookup is scheduled and `ready` when the icons are in place, so
// between the two callers still get the placeholder. The QPointer beside each callback turns null
// when its object is destroyed, which is how a dead model's callback is skipped.
struct Icons {
  bool requested = false, ready = false;
  QIcon placeholder;
  std::array<QIcon, 3> icons;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

Icons& TheIcons() {
  static Icons icons;
  // Initialized once, so the cleanup is registered once. The cleanup itself calls TheIcons(),
  // which is fine because it runs long after both statics are set up.
  static const bool cleared = [] {
    // Pixmaps must go with the application, not after it, at exit.
    qAddPostRoutine([] { TheIcons() = Icons{}; });
    return true;
  }();
  (void)cleared;
  return icons;
}

void LookUpIcons() {
  Icons& s = TheIcons();
  QStyle* style = QApplication::style();
  // The enum's value is the array index, so a new ListIcon needs a larger array and a line here.
  s.icons[int(ListIcon::OpenFolder)] = style->standardIcon(QStyle::SP_DirOpenIcon);
  s.icons[int(ListIcon::ClosedFolder)] = style->standardIcon(QStyle::SP_DirClosedIcon);
  s.icons[int(ListIcon::Drive)] = style->standardIcon(QStyle::SP_DriveHDIcon);
  // Set before the callbacks run: the redraw they cause calls Icon(), which must already find the
  // real icons.
  s.ready = true;
  for (auto& [context, ready] : std::exchange(s.waiting, {}))
    if (context) ready();
}

}  // namespace

namespace {

// The brackets around a character shown by its code: "⟨FEFF⟩".
constexpr char32_t kCodeOpen = 0x27E8, kCodeClose = 0x27E9;

// A character that would show as nothing, or change how the text around it
// shows (a byte-order mark, a zero-width space, a direction override, a
// line separator), or that the lists show in place of others (the
// replacement character, the symbols for control characters, the bracket
// that opens a code): a name holding one would look like another.
bool ShownAsCode(char32_t code) {
  // The range covers the symbols Shown puts in place of control characters. The closing bracket is
  // left out, since no code can start with it: a name holding "⟨FEFF⟩" literally shows as
  // "⟨27E8⟩FEFF⟩".
  if (code == QChar::ReplacementCharacter || (code >= 0x2400 && code <= 0x2421) || code == kCodeOpen)
    return true;
  switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return false;
  }
}

// Pads but does not cut: Hex(0xA, 2) is "0A", and Hex(0xE0001, 4) keeps its five digits.
QString Hex(char32_t code, int digits) {
  return QString::number(uint(code), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Calls `character` for each valid UTF-8 character of `name` with its code
// point, and `stray` for each byte that belongs to none.
template <class Character, class Stray>
void EachCharacter(std::string_view name, Character character, Stray stray) {
  // A stray byte moves the scan on by one only, so decoding resumes at the very next byte: 41 E9
  // 42 gives 'A', stray E9, 'B'.
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t n = core::Utf8Length(name, at);
    if (n == 0) {
      stray(static_cast<unsigned char>(name[at]));
      ++at;
    } else {
      character(core::CodePoint(name, at, n));
      at += n;
    }
  }
}

}  // namespace

QString Shown(std::string_view name) {
  QString text;
  text.reserve(qsizetype(name.size()));
  EachCharacter(
      name,
      [&](char32_t code) {
        // Tested before ShownAsCode, which would also claim control characters and give them a
        // bracketed code. A newline, 0x0A, becomes 0x240A.
        if (code < 0x20)
          text += QChar(char16_t(0x2400 + code));
        else if (code == 0x7F)
          text += QChar(char16_t(0x2421));
        else if (ShownAsCode(code))
          text += QChar(char16_t(kCodeOpen)) + Hex(code, 4) + QChar(char16_t(kCodeClose));
        else
          text += QChar::fromUcs4(code);
      },
      [&](unsigned char) { text += QChar(QChar::ReplacementCharacter); });
  return text;
}

QString Escaped(std::string_view name) {
  QString escaped;
  bool plain = true;
  EachCharacter(
      name,
      [&](char32_t code) {
        // Doubled so that a backslash followed by "n" in a name cannot be read as a newline. It
        // leaves `plain` set, since Shown gives a backslash as it is: a name with nothing else
        // unusual still returns empty.
        if (code == '\\') {
          escaped += QLatin1String("\\\\");
        } else if (code == '\n' || code == '\t') {
          plain = false;
          escaped += QLatin1String(code == '\n' ? "\\n" : "\\t");
        } else if (code < 0x20 || code == 0x7F) {
          plain = false;
          escaped += QLatin1String("\\x") + Hex(code, 2);
        } else if (ShownAsCode(code)) {
          plain = false;
          escaped +=
              code > 0xFFFF ? QLatin1String("\\U") + Hex(code, 8) : QLatin1String("\\u") + Hex(code, 4);
        } else {
          escaped += QChar::fromUcs4(code);
        }
      },
      [&](unsigned char byte) {
        // Shown gives each stray byte the same U+FFFD; only here does its value appear. It cannot
        // be confused with a control character's "\x" form, as stray bytes are 0x80 or above and
        // those are below.
        plain = false;
        escaped += QLatin1String("\\x") + Hex(byte, 2);
      });
  return plain ? QString() : escaped;
}

QString NameTip(std::string_view name) {
  const QString escaped = Escaped(name);
  // Neither part can contain a newline of its own, so a newline in the tip means there is an
  // escaped form. ShowNameTip relies on this.
  return escaped.isEmpty() ? Shown(name) : Shown(name) + "\n" + escaped;
}

const QIcon& Icon(ListIcon which) {
  Icons& s = TheIcons();
  if (s.ready) return s.icons[int(which)];
  if (s.placeholder.isNull()) {
    const int size = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    QPixmap clear(size, size);
    clear.fill(Qt::transparent);
    s.placeholder = QIcon(clear);
  }
  return s.placeholder;
}

// Registering does not start the lookup; RequestIcons does. When the icons are there, `ready` runs
// before this returns.
void WhenIconsReady(QObject* context, std::function<void()> ready) {
  Icons& s = TheIcons();
  if (s.ready) {
    ready();
    return;
  }
  s.waiting.emplace_back(context, std::move(ready));
}

void RequestIcons() {
  Icons& s = TheIcons();
  if (s.requested) return;
  s.requested = true;
  // The zero timer puts the style lookup after the current paint, and the flag above makes the
  // call cheap enough for every paint.
  QTimer::singleShot(0, [] { LookUpIcons(); });
}

NameModel::NameModel(QObject* parent, bool folders) : QAbstractListModel(parent), folders_(folders) {
  if (folders_)
    WhenIconsReady(this, [this] {
      // An empty list has no last row to name. This is also the case when the icons are already
      // there and the callback runs inside the constructor.
      if (!names_.empty()) emit dataChanged(index(0), index(int(names_.size()) - 1), {Qt::DecorationRole});
    });
}

void NameModel::Reset(std::vector<std::string> names, int open) {
  beginResetModel();
  names_ = std::move(names);
  open_ = open;
  endResetModel();
}

QVariant NameModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(names_.size())) return {};
  const int row = index.row();
  switch (role) {
    case Qt::DisplayRole:
      return Shown(names_[std::size_t(row)]);
    case Qt::DecorationRole:
      if (folders_) return Icon(row < open_ ? ListIcon::OpenFolder : ListIcon::ClosedFolder);
      return {};
    case Qt::ToolTipRole:
      return NameTip(names_[std::size_t(row)]);
    case kDepthRole:
      // With open_ at 3, rows 0, 1 and 2 have depths 0, 1 and 2, and every later row has depth 3.
      return std::min(row, open_);
    default:
      return {};
  }
}

void IndentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  QStyleOptionViewItem indented = option;
  // Only the left edge moves, so the row narrows: depth 2 takes 16 pixels from it. sizeHint must
  // add the same amount, or ShowNameTip would think an indented name fits when it does not.
  indented.rect.setLeft(option.rect.left() + kStep * index.data(kDepthRole).toInt());
  QStyledItemDelegate::paint(painter, indented, index);
}

QSize IndentDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QSize size = QStyledItemDelegate::sizeHint(option, index);
  return {size.width() + kStep * index.data(kDepthRole).toInt(), size.height()};
}

bool ShowNameTip(QAbstractItemView* view, QHelpEvent* event) {
  const QModelIndex index = view->indexAt(event->pos());
  if (index.isValid()) {
    const QString tip = index.data(Qt::ToolTipRole).toString();
    const bool escaped = tip.contains('\n');
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.decorationSize = view->iconSize();
    option.features = QStyleOptionViewItem::HasDisplay;
    if (!index.data(Qt::DecorationRole).isNull()) option.features |= QStyleOptionViewItem::HasDecoration;
    const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
    const QRect row = view->visualRect(index);
    // The part of the row within the viewport, which may be scrolled sideways: a row from -20 to
    // 179 in a viewport 150 wide has room for 150.
    const int room = std::min(row.right(), view->viewport()->width()) - std::max(row.left(), 0);
    if (escaped || needed > room) {
      QToolTip::showText(event->globalPos(), tip, view->viewport(), row);
      return true;
    }
  }
  QToolTip::hideText();
  event->ignore();
  return false;
}

ListView::ListView(QWidget* parent) : QListView(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Lets the view take one row's size for all, so laying out a long list need not decode every
  // name.
  setUniformItemSizes(true);
}

void ListView::keyPressEvent(QKeyEvent* event) {
  if (beforeKey && beforeKey(event)) return;
  QListView::keyPressEvent(event);
}

void ListView::mousePressEvent(QMouseEvent* event) {
  // Taken before the base class handles the press, which may change the selection; comparing
  // afterwards tells a press on the already selected row from a real change.
  const QModelIndexList before = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  QListView::mousePressEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!pressedRow || event->button() != Qt::LeftButton || !index.isValid()) return;
  pressedRow(index.row(), before != selectionModel()->selectedRows());
}

void ListView::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  // After the rows are drawn, so that the first paint never waits for the icon theme.
  RequestIcons();
}

bool ListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) return ShowNameTip(this, static_cast<QHelpEvent*>(event));
  return QListView::viewportEvent(event);
}

QItemSelectionModel::SelectionFlags ListView::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
  // A press below the last row would clear the selection.
  if (!index.isValid() && event && dynamic_cast<const QMouseEvent*>(event))
    return QItemSelectionModel::NoUpdate;
  // Calls without an event get this far even for an invalid index, which lets ClearCurrent work.
  const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
  if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
    return QItemSelectionModel::NoUpdate;
  return command;
}

int KeyCode(const QKeyEvent* event) {
  const int key = event->key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
  // F1 to F24 are consecutive in both numberings: F5 gives 112 + 4 = 116.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    default:
      return key & 0xFFFF;
  }
}

int ShiftState(const QKeyEvent* event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  // The bits add up: Ctrl+Shift gives 3.
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace forms::detail
