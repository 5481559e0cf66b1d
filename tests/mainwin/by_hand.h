#pragma once
// Working the main window as a user does: clicks on list rows and buttons,
// a folder opened by a click and Enter, a name typed over the name box.

#include <QAbstractItemView>
#include <QLineEdit>
#include <QtTest>
#include <algorithm>
#include <string>
#include <vector>

#include "mainwin/tarvel.h"

namespace by_hand {

inline QAbstractItemView* View(forms::Control& list) {
  return qobject_cast<QAbstractItemView*>(list.Widget());
}

inline int RowOf(forms::FileList& list, const std::string& name) {
  for (int i = 0; i < list.ListCount(); ++i)
    if (list.List(i) == name) return i;
  return -1;
}

inline std::vector<std::string> Names(forms::FileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.ListCount(); ++i) names.push_back(list.List(i));
  return names;
}

// Clicks a row of a list with the mouse.
inline void ClickRow(forms::Control& list, int row) {
  QAbstractItemView* view = View(list);
  const QRect rect = view->visualRect(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

inline void ClickPicture(mainwin::tarvel& w, const std::string& name) {
  const int row = RowOf(w.File1, name);
  QVERIFY2(row >= 0, name.c_str());
  ClickRow(w.File1, row);
}

// Opens a subfolder of the folder shown, as a user does: a click on its
// row, then Enter.
inline void OpenFolder(mainwin::tarvel& w, const std::string& path) {
  const std::vector<std::string> entries = w.Dir1.Entries();
  const auto found = std::find(entries.begin(), entries.end(), path);
  QVERIFY2(found != entries.end(), path.c_str());
  ClickRow(w.Dir1, int(found - entries.begin()));
  QTest::keyClick(w.Dir1.Widget(), Qt::Key_Return);
}

inline void Click(forms::CommandButton& b) { QTest::mouseClick(b.Widget(), Qt::LeftButton); }

// Replaces the name box's text as a user does: select it all, type.
inline void TypeName(mainwin::tarvel& w, const QString& text) {
  w.Text1.SetFocus();
  auto* edit = qobject_cast<QLineEdit*>(w.Text1.Widget());
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 128;
  if (ascii)
    QTest::keyClicks(edit, text);
  else
    edit->insert(text);  // as an input method commits it
}

}  // namespace by_hand
