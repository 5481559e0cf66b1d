#pragma once
// The list views behind the drive, folder and file lists. Forms use only.

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QHelpEvent;
class QKeyEvent;

namespace forms::detail {

// A name in the file system's bytes as the lists show it, decoded by
// core's one UTF-8 decoder: bytes that are not UTF-8 as replacement
// characters (U+FFFD), control characters as their visible symbols (a
// newline as "␊", a tab as "␉"), and characters that would show as nothing
// or stand for others (a byte-order mark, a zero-width space, a direction
// override, a real U+FFFD or "␊") by their code in brackets ("⟨FEFF⟩"), so
// that no name shows as blank, as two lines, or like another name.
QString Shown(std::string_view name);
// The name written so that every byte can be told apart: the text as it is,
// with "\n", "\t" and "\xE9" for control characters and bytes that are not
// UTF-8, "\uFEFF" for the characters Shown gives by their code. Empty when
// Shown(name) shows every character as it is.
QString Escaped(std::string_view name);
// What the tooltip over a name shows: the name whole, and its escaped form
// under it when it has one.
QString NameTip(std::string_view name);

// The icons of the lists, looked up through the style (and so the desktop's
// icon theme) once for the whole program, and only after the first list has
// been painted: until then a transparent icon of the same size keeps the
// rows' layout. Each `ready` registered runs once the icons are there (at
// once when they are), while `context` lives.
enum class ListIcon { OpenFolder, ClosedFolder, Drive };
const QIcon& Icon(ListIcon which);
void WhenIconsReady(QObject* context, std::function<void()> ready);
// Asks for the icons to be looked up when the event loop next runs.
void RequestIcons();

constexpr int kDepthRole = Qt::UserRole;

// The rows of a list: names in the file system's bytes, turned into text
// only for the rows the view draws. Rows before `open` are folders shown
// open (the folder list's ancestors and current folder), one step deeper
// each; the rest are one step deeper than the last of those.
class NameModel final : public QAbstractListModel {
 public:
  NameModel(QObject* parent, bool folders);

  void Reset(std::vector<std::string> names, int open = 0);
  const std::vector<std::string>& Names() const { return names_; }

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(names_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<std::string> names_;
  int open_ = 0;
  bool folders_;
};

// Draws each folder indented by its depth, as a tree of the open path.
class IndentDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  static constexpr int kStep = 8;
};

// Shows the tooltip for the row under a help event in `view`: the name whole
// (NameTip) when the row is too narrow for it or the name has an escaped
// form; otherwise none. Returns whether it showed one.
bool ShowNameTip(QAbstractItemView* view, QHelpEvent* event);

// A list view whose owner sees each key before the view acts on it, on which
// the user can move the selection but never take it away (Ctrl+click,
// Ctrl+Space and a press below the last row would otherwise leave no row
// selected), and whose rows show
// their whole names in tooltips.
class ListView final : public QListView {
 public:
  explicit ListView(QWidget* parent);

  // Returns true when it has dealt with the key itself.
  std::function<bool(QKeyEvent*)> beforeKey;
  // A left-button press on `row`, after the view has dealt with it (the row
  // is selected then); `changed` says whether the press changed the selection.
  std::function<void(int row, bool changed)> pressedRow;

  // No current row, and none is made current when the view takes the focus:
  // the first key then selects the first row.
  void ClearCurrent() { setCurrentIndex(QModelIndex()); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
};

// Windows key codes, as the KeyDown event reports them.
int KeyCode(const QKeyEvent* event);
// The shift state as the KeyDown event reports it: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState(const QKeyEvent* event);

}  // namespace forms::detail
