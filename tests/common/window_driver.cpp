#include "window_driver.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QWindow>
#include <QtTest>
#include <algorithm>

#include "forms/dispatch.h"

namespace testing {

QAbstractItemView* ListView(forms::Control& list) { return qobject_cast<QAbstractItemView*>(list.Widget()); }

int RowOf(const std::vector<std::string>& rows, const std::string& text) {
  const auto found = std::find(rows.begin(), rows.end(), text);
  return found == rows.end() ? -1 : int(found - rows.begin());
}

std::vector<std::string> Names(const forms::FileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.ListCount(); ++i) names.push_back(list.List(i));
  return names;
}

int RowOf(const forms::FileList& list, const std::string& name) { return RowOf(Names(list), name); }

QRect RowRect(forms::Control& list, int row) {
  QAbstractItemView* view = ListView(list);
  return view->visualRect(view->model()->index(row, 0));
}

void ClickRow(forms::Control& list, int row, Qt::KeyboardModifiers modifiers) {
  QAbstractItemView* view = ListView(list);
  view->scrollTo(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, RowRect(list, row).center());
}

void Click(forms::Control& control) { QTest::mouseClick(control.Widget(), Qt::LeftButton); }

void PressKey(forms::Control& control, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  control.SetFocus();
  QTest::keyClick(control.Widget(), key, modifiers);
}

void TypeText(forms::TextBox& box, const QString& text) {
  box.SetFocus();
  auto* edit = qobject_cast<QLineEdit*>(box.Widget());
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
  if (ascii)
    QTest::keyClicks(edit, text);
  else
    edit->insert(text);
}

void PressShortcut(forms::Form& form, Qt::Key key) {
  QWidget* window = form.Window();
  window->activateWindow();
  (void)QTest::qWaitForWindowActive(window, 200);
  QTest::keyClick(window->windowHandle(), key, Qt::ControlModifier);
}

bool PickPicture(mainwin::tarvel& window, const std::string& name) {
  const int row = RowOf(window.File1, name);
  if (row < 0) return false;
  ClickRow(window.File1, row);
  return true;
}

bool OpenFolder(mainwin::tarvel& window, const std::string& path) {
  const int row = RowOf(window.Dir1.Entries(), path);
  if (row < 0) return false;
  ClickRow(window.Dir1, row);
  QTest::keyClick(window.Dir1.Widget(), Qt::Key_Return);
  return true;
}

bool OpenPath(mainwin::tarvel& window, const QString& path) {
  forms::Raise(window.Drive1.Change);
  std::string at;
  for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
    at += "/" + part.toStdString();
    if (!OpenFolder(window, at)) return false;
  }
  return true;
}

void Convert(mainwin::tarvel& window) { Click(window.Command1); }
void Save(mainwin::tarvel& window) { Click(window.Command3); }
void Clear(mainwin::tarvel& window) { Click(window.Command4); }

void TypeName(mainwin::tarvel& window, const QString& text) { TypeText(window.Text1, text); }
void EnterName(mainwin::tarvel& window) { PressKey(window.Text1, Qt::Key_Return); }

QImage Canvas(mainwin::tarvel& window) {
  return window.Picture3.Image().Image().convertToFormat(QImage::Format_RGB32);
}

}  // namespace testing
