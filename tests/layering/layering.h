#pragma once
// The layering rule of src/, read from the tree itself: every target is a
// folder under src/ (src/main.cpp is the program), and a target may include
// and link only the targets of the rows below its own, and only the Qt
// modules its row allows.
//
//   main            anything below, no Qt Widgets
//   mainwin         anything below, no Qt Widgets
//   help            anything below, no Qt Widgets
//   forms           anything below, any Qt module: the only home of Widgets
//   headless        anything below, no Qt Widgets
//   convert         core, files, picture, state; no Qt
//   files picture state   core only, never each other; Qt Core / Qt Gui /
//                   Qt Core at most
//   core            nothing; no Qt
//
// Below forms no target includes the event loop's headers (the application
// objects, timers, event loops): nothing there knows when an event ends.

#include <QString>
#include <QStringList>
#include <map>

namespace layering {

// What the rule is checked against: the src/ folder, and where Qt's headers
// are (the folder holding QtCore/, QtGui/, QtWidgets/...).
struct Tree {
  QString src;
  QString qtHeaders;
  QString tests = {};  // the tests/ folder, for CheckTests
};

// Names each Qt header file (as written in an #include <...>) after the
// module folder it sits in, e.g. "QWidget" and "qwidget.h" -> "QtWidgets".
std::map<QString, QString> QtHeaderModules(const QString& qtHeaders);

// One line per breach of the rule, "file:line: what", in file order; empty
// when the tree keeps to it. A quoted include that names no header under
// src/ (other than the generated version.h) is a breach too, so that a path
// the check cannot place does not pass unseen.
QStringList Check(const Tree& tree);

// The same rule for the suites under tests/: a suite of a layer below the
// windows (tests/core, files, pictures and metafile for picture, state,
// convert, forms) tests that layer and what lies below it, so it may link,
// directly or through the helpers of tests/common, no target of a layer
// above it or beside it, nor Qt Widgets below forms, and may include no
// header of theirs, directly or through a helper's header. One line per
// breach, "file:line: what: why", with file relative to the folder above
// tests/; a folder of tests/ that is in neither table of suites is a breach
// too.
QStringList CheckTests(const Tree& tree);

// One line per pair of units (a source file and its header: the same path
// but for .cpp and .h) that include each other, "a and b include each
// other", among the units under the given folders of src/.
QStringList UnitsIncludingEachOther(const Tree& tree, const QStringList& folders);

}  // namespace layering
