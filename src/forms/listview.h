#pragma once
// The list views behind the drive, folder and file lists. Forms use only.

#include <QAbstractListModel>
#include <QApplication>
#include <QIcon>
#include <QListView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;

namespace forms::detail {

// A name in the file system's bytes as text (bytes that are not UTF-8 shown
// as replacement characters).
QString Shown(std::string_view name);

constexpr int kDepthRole = Qt::UserRole;

// The rows of a list: names in the file system's bytes, turned into text
// only for the rows the view draws. Rows before `open` are folders shown
// open (the folder list's ancestors and current folder), one step deeper
// each; the rest are one step deeper than the last of those.
class NameModel final : public QAbstractListModel {
 public:
  NameModel(QObject* parent, bool folders) : QAbstractListModel(parent), folders_(folders) {
    if (folders_) {
      openIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
      closedIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    }
  }

  void Reset(std::vector<std::string> names, int open = 0) {
    beginResetModel();
    names_ = std::move(names);
    open_ = open;
    endResetModel();
  }
  const std::vector<std::string>& Names() const { return names_; }

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(names_.size()); }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= int(names_.size())) return {};
    const int row = index.row();
    switch (role) {
      case Qt::DisplayRole:
        return Shown(names_[std::size_t(row)]);
      case Qt::DecorationRole:
        if (folders_) return row < open_ ? openIcon_ : closedIcon_;
        return {};
      case kDepthRole:
        return std::min(row, open_);
      default:
        return {};
    }
  }

 private:
  std::vector<std::string> names_;
  int open_ = 0;
  bool folders_;
  QIcon openIcon_, closedIcon_;
};

// Draws each folder indented by its depth, as a tree of the open path.
class IndentDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    indented.rect.setLeft(option.rect.left() + kStep * index.data(kDepthRole).toInt());
    QStyledItemDelegate::paint(painter, indented, index);
  }

 private:
  static constexpr int kStep = 8;
};

// A list view whose owner sees each key before the view acts on it, and on
// which the user can move the selection but never take it away (Ctrl+click
// and Ctrl+Space would otherwise leave no row selected).
class ListView final : public QListView {
 public:
  explicit ListView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
  }

  // Returns true when it has dealt with the key itself.
  std::function<bool(QKeyEvent*)> beforeKey;

  // No current row, and none is made current when the view takes the focus:
  // the first key then selects the first row.
  void ClearCurrent() { setCurrentIndex(QModelIndex()); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (beforeKey && beforeKey(event)) return;
    QListView::keyPressEvent(event);
  }

  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override {
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
      return QItemSelectionModel::NoUpdate;
    return command;
  }
};

// Windows key codes, as the KeyDown event reports them.
int KeyCode(const QKeyEvent* event);
// The shift state as the KeyDown event reports it: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState(const QKeyEvent* event);

}  // namespace forms::detail
