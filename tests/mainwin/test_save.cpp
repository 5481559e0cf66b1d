// "Icon File Save" against a file system that misbehaves, through the real
// window over real folders: each fault ends in a clear message or in a
// saved file, never both and never neither; nothing else in the folder
// changes; links and folders named as the icon; a folder made again at the
// same path; and the order in which a save reaches the disk.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <map>

#include "common/testing.h"
#include "common/window_driver.h"
#include "core/error.h"
#include "files/volumes.h"
#include "forms/app.h"
#include "mainwin/tarvel.h"
#include "picture/save.h"
#include "picture/surface.h"

// The system calls that make a save last, seen in the order they are made
// (the test is linked with --wrap for each); unnamed files refused, as a
// file system without them does; and a save stopped in its flush, for a
// signal to come.
namespace {
std::vector<std::string>* syncLog = nullptr;
bool refuseUnnamed = false;
int pauseInFlushTelling = -1;  // a pipe told once the save waits

std::string PathOf(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, std::size_t(n));
}
// A name with the random part of a temporary name left out.
std::string Masked(const std::string& name) {
  return QString::fromStdString(name)
      .replace(QRegularExpression("\\.[A-Za-z0-9]{6}$"), ".XXXXXX")
      .toStdString();
}
}  // namespace

extern "C" {
int __real_fsync(int fd);
int __real_renameat(int from, const char* fromName, int to, const char* toName);
int __real_renameat2(int from, const char* fromName, int to, const char* toName, unsigned flags);
int __real_linkat(int from, const char* fromName, int to, const char* toName, int flags);
int __real_openat(int dir, const char* name, int flags, ...);
int __wrap_fsync(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  if (syncLog) {
    const std::string file =
        st.st_nlink == 0 ? "unnamed"
                         : Masked(QFileInfo(QString::fromStdString(PathOf(fd))).fileName().toStdString());
    syncLog->push_back(S_ISDIR(st.st_mode) ? "fsync folder " + PathOf(fd) : "fsync file " + file);
  }
  if (pauseInFlushTelling >= 0 && S_ISREG(st.st_mode)) {
    (void)!::write(pauseInFlushTelling, "", 1);
    for (;;) ::pause();
  }
  return __real_fsync(fd);
}
int __wrap_renameat(int from, const char* fromName, int to, const char* toName) {
  if (syncLog) syncLog->push_back("rename " + Masked(fromName) + " -> " + toName);
  return __real_renameat(from, fromName, to, toName);
}
int __wrap_renameat2(int from, const char* fromName, int to, const char* toName, unsigned flags) {
  if (syncLog) syncLog->push_back("rename " + Masked(fromName) + " to new " + toName);
  return __real_renameat2(from, fromName, to, toName, flags);
}
int __wrap_linkat(int from, const char* fromName, int to, const char* toName, int flags) {
  if (syncLog) syncLog->push_back("link " + Masked(toName));
  return __real_linkat(from, fromName, to, toName, flags);
}
int __wrap_openat(int dir, const char* name, int flags, ...) {
  va_list more;
  va_start(more, flags);
  const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(more, mode_t) : 0;
  va_end(more);
  if (refuseUnnamed && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return __real_openat(dir, name, flags, mode);
}
}

namespace {

// Every entry under a folder, with the bytes of each file, the target of
// each link and the kind of everything else.
std::map<QString, QByteArray> Snapshot(const QString& folder) {
  std::map<QString, QByteArray> all;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isSymLink())
      all[path] = "link to " + info.symLinkTarget().toUtf8();
    else if (info.isDir())
      all[path] = "folder";
    else if (info.isFile())
      all[path] = testing::ReadBytes(path);
    else
      all[path] = "other";
  }
  return all;
}

// Answers every question box while it lives, and counts them.
class QuestionWatcher {
 public:
  explicit QuestionWatcher(bool yes) {
    QObject::connect(&timer_, &QTimer::timeout, [this, yes] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->icon() != QMessageBox::Question) return;
      ++asked;
      box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    timer_.start(5);
  }
  int asked = 0;

 private:
  QTimer timer_;
};

enum class Fault {
  FullVolumeNewFile,
  FullVolumeExistingFile,
  ReadOnlyFolder,
  FolderRemovedAfterConverting,
  ReadOnlyExistingFile,
  NameIsAFolder,
  NameIsAPipe,
  LinkToAFolder,
  VolumeRootUnreadable,
  SpaceAfterAnExistingName,
};

}  // namespace

Q_DECLARE_METATYPE(Fault)

class TestSave : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::ScratchFolder> scratch;
  QString root;

  std::string Sub(const char* name) const { return (root + "/" + name).toStdString(); }
  static QByteArray Bytes(const QString& path) { return path.toLocal8Bit(); }

  // A window with the picture in `sub` picked and converted; the name is typed.
  void Converted(mainwin::tarvel& w, const QString& name) {
    w.Show();
    QVERIFY(testing::OpenFolder(w, Sub("sub")));
    QVERIFY(testing::PickPicture(w, "inner.bmp"));
    testing::Convert(w);
    QVERIFY(w.Command3.Enabled());
    testing::TypeName(w, name);
  }

 private slots:
  void initTestCase() { forms::InitToolkit(); }

  void init() {
    scratch = std::make_unique<testing::ScratchFolder>();
    root = scratch->Path();
    QDir(root).mkdir("sub");
    testing::WriteImage(root + "/sub/inner.bmp", testing::Pattern(58, 58), "bmp");
    testing::WriteBytes(root + "/sub/old.ico", "the icon before");
    // Writable for the ordinary user the faults are tried as.
    ::chmod(Bytes(root + "/sub").constData(), 0777);
    ::chmod(Bytes(root + "/sub/old.ico").constData(), 0666);
  }
  void cleanup() {
    files::detail::SetMountTable("");
    ::chmod(Bytes(root).constData(), 0755);
    ::chmod(Bytes(root + "/sub").constData(), 0755);
    scratch.reset();
  }

  void faultsReportTruthfullyAndLoseNothing_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cause");  // in the message; empty: the save succeeds
    QTest::addColumn<bool>("asks");      // the replace question comes before the fault
    QTest::newRow("full volume, new file") << Fault::FullVolumeNewFile << "new.ico"
                                           << "上限" << false;
    QTest::newRow("full volume, existing file") << Fault::FullVolumeExistingFile << "old.ico"
                                                << "上限" << true;
    QTest::newRow("read-only folder") << Fault::ReadOnlyFolder << "new.ico"
                                      << "書き込む権限" << false;
    QTest::newRow("folder removed after converting") << Fault::FolderRemovedAfterConverting << "new.ico"
                                                     << "フォルダーが見つかりません" << false;
    QTest::newRow("read-only existing file") << Fault::ReadOnlyExistingFile << "old.ico"
                                             << "書き込み禁止" << false;
    QTest::newRow("name is a folder") << Fault::NameIsAFolder << "dir.ico"
                                      << "フォルダーがあります" << false;
    QTest::newRow("name is a pipe") << Fault::NameIsAPipe << "pipe.ico"
                                    << "通常のファイルではない" << false;
    QTest::newRow("name is a link to a folder") << Fault::LinkToAFolder << "to-dir.ico"
                                                << "フォルダーがあります" << false;
    QTest::newRow("volume root unreadable: saved") << Fault::VolumeRootUnreadable << "new.ico"
                                                   << "" << false;
    QTest::newRow("a space after an existing name: asked, replaced")
        << Fault::SpaceAfterAnExistingName << "old.ico "
        << "" << true;
  }
  void faultsReportTruthfullyAndLoseNothing() {
    QFETCH(Fault, fault);
    QFETCH(QString, name);
    QFETCH(QString, cause);
    QFETCH(bool, asks);
    const QString sub = root + "/sub";
    mainwin::tarvel w;
    Converted(w, name);

    switch (fault) {
      case Fault::FullVolumeNewFile:
      case Fault::FullVolumeExistingFile:
      case Fault::ReadOnlyFolder:
        break;  // set around the click below
      case Fault::SpaceAfterAnExistingName:
        break;
      case Fault::FolderRemovedAfterConverting:
        QDir(sub).removeRecursively();
        break;
      case Fault::ReadOnlyExistingFile:
        ::chmod(Bytes(sub + "/old.ico").constData(), 0444);
        break;
      case Fault::NameIsAFolder:
        QDir(sub).mkdir("dir.ico");
        testing::WriteBytes(sub + "/dir.ico/inside", "kept");
        break;
      case Fault::NameIsAPipe:
        QCOMPARE(::mkfifo(Bytes(sub + "/pipe.ico").constData(), 0644), 0);
        break;
      case Fault::LinkToAFolder:
        QDir(sub).mkdir("folder");
        QVERIFY(QFile::link("folder", sub + "/to-dir.ico"));
        break;
      case Fault::VolumeRootUnreadable: {
        // The folder shown lies on a volume whose root may be entered but
        // not read.
        const QString table = root + "/mountinfo";
        testing::WriteBytes(table, ("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:2 / " + Bytes(root) +
                                    " rw - ext4 /dev/sda2 rw\n"));
        files::detail::SetMountTable(table.toStdString());
        QCOMPARE(files::VolumeRoot(sub.toStdString()), root.toStdString());
        ::chmod(Bytes(root).constData(), 0711);
        break;
      }
    }
    const auto before = Snapshot(root);

    testing::ErrorRecorder errors;
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    {
      QuestionWatcher watcher(true);
      if (fault == Fault::ReadOnlyFolder) ::chmod(Bytes(sub).constData(), 0555);
      testing::Unprivileged asUser;
      if (fault == Fault::FullVolumeNewFile || fault == Fault::FullVolumeExistingFile) {
        rlimit small = saved;
        small.rlim_cur = 1000;  // below the icon's size: the write stops part way
        ::setrlimit(RLIMIT_FSIZE, &small);
      }
      testing::Save(w);
      ::setrlimit(RLIMIT_FSIZE, &saved);
      if (fault == Fault::ReadOnlyFolder) ::chmod(Bytes(sub).constData(), 0777);
      // A name that cannot be saved is refused before any question.
      QCOMPARE(watcher.asked, asks ? 1 : 0);
    }

    if (cause.isEmpty()) {
      QVERIFY2(errors.Errors().empty(), errors.Errors().empty() ? "" : errors.Errors()[0].Message().c_str());
      // The file's name leaves out the spaces at its ends.
      const QString saved = sub + "/" + name.trimmed();
      QCOMPARE(testing::ReadIconFile(saved).size(), QSize(29, 29));
      QVERIFY(!w.Command3.Enabled());
      QVERIFY(w.Dir1.HasFocus());
      auto after = Snapshot(root);
      after.erase(saved);
      auto unchanged = before;
      unchanged.erase(saved);
      QCOMPARE(after, unchanged);
      return;
    }
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    const QString message = QString::fromStdString(errors.Errors()[0].Message());
    QVERIFY2(message.contains(name), qPrintable(message));
    QVERIFY2(message.contains(cause), qPrintable(message));
    QCOMPARE(Snapshot(root), before);                    // no temporary file, nothing changed
    QVERIFY(w.Command3.Enabled() && w.Text1.Enabled());  // the icon still waits
  }

  // Each row of the table on one line.
  // clang-format off
  void linkSavesIntoTheFileItPointsTo_data() {
    QTest::addColumn<QString>("target");  // what the link says
    QTest::addColumn<QString>("file");    // the file written, in the folder
    QTest::addColumn<bool>("exists");
    QTest::newRow("to an existing file") << "old.ico" << "old.ico" << true;
    QTest::newRow("to a file not made yet") << "made.ico" << "made.ico" << false;
    QTest::newRow("through a chain, to another folder") << "../chain.ico" << "../elsewhere/real.ico" << true;
  }
  // clang-format on
  void linkSavesIntoTheFileItPointsTo() {
    QFETCH(QString, target);
    QFETCH(QString, file);
    QFETCH(bool, exists);
    const QString sub = root + "/sub";
    QDir(root).mkdir("elsewhere");
    testing::WriteBytes(root + "/elsewhere/real.ico", "old");
    QVERIFY(QFile::link("elsewhere/real.ico", root + "/chain.ico"));
    QVERIFY(QFile::link(target, sub + "/link.ico"));
    mainwin::tarvel w;
    Converted(w, "link.ico");
    testing::ErrorRecorder errors;
    if (exists) testing::AnswerNextMessageBox(true);
    testing::Save(w);
    QVERIFY2(errors.Errors().empty(), errors.Errors().empty() ? "" : errors.Errors()[0].Message().c_str());
    QCOMPARE(QFileInfo(sub + "/link.ico").symLinkTarget(), QFileInfo(sub + "/" + target).absoluteFilePath());
    QCOMPARE(QFileInfo(sub + "/link.ico").isSymLink(), true);
    QCOMPARE(testing::ReadIconFile(sub + "/" + file).size(), QSize(29, 29));
    // No temporary file stays behind anywhere.
    for (const QString& folder : {sub, root, root + "/elsewhere"})
      for (const std::string& n : testing::FolderNames(folder)) QVERIFY2(n.rfind(".", 0) != 0, n.c_str());
  }

  void folderMadeAgainAtTheSamePathTakesTheSave_data() {
    QTest::addColumn<bool>("working");  // the working folder, shown since start-up
    QTest::newRow("a folder opened in the list") << false;
    QTest::newRow("the working folder") << true;
  }
  void folderMadeAgainAtTheSamePathTakesTheSave() {
    QFETCH(bool, working);
    const QString folder = root + "/sub";
    if (working) QVERIFY(QDir::setCurrent(folder));
    mainwin::tarvel w;
    w.Show();
    if (!working) QVERIFY(testing::OpenFolder(w, Sub("sub")));
    QCOMPARE(QString::fromStdString(w.Dir1.Path()), folder);
    QVERIFY(testing::PickPicture(w, "inner.bmp"));
    testing::Convert(w);
    testing::TypeName(w, "again.ico");
    QDir(folder).removeRecursively();
    testing::ErrorRecorder errors;
    testing::Save(w);
    QCOMPARE(errors.Errors().size(), std::size_t(1));  // the folder is gone: reported
    // Made again with an icon of that name in it: the question is asked
    // about that icon, and the save replaces it.
    QVERIFY(QDir().mkpath(folder));
    testing::WriteBytes(folder + "/again.ico", "the icon before");
    errors.Clear();
    {
      QuestionWatcher watcher(true);
      testing::Save(w);
      QCOMPARE(watcher.asked, 1);
    }
    QVERIFY2(errors.Errors().empty(), errors.Errors().empty() ? "" : errors.Errors()[0].Message().c_str());
    QCOMPARE(testing::ReadIconFile(folder + "/again.ico").size(), QSize(29, 29));
    QCOMPARE(w.File2.ListCount(), 1);
    QVERIFY(QDir::setCurrent(root));
  }

  // Each row of the table on one line.
  // clang-format off
  void savedFileReachesTheDiskBeforeItsNameAndTheFolderAfter_data() {
    QTest::addColumn<bool>("unnamed");  // the file system offers unnamed files
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("unnamed, replacing") << true << "old.ico" << QStringList{"fsync file unnamed", "link .old.ico.XXXXXX", "rename .old.ico.XXXXXX -> old.ico"};
    QTest::newRow("unnamed, new") << true << "new.ico" << QStringList{"fsync file unnamed", "link new.ico"};
    QTest::newRow("named, replacing") << false << "old.ico" << QStringList{"fsync file .old.ico.XXXXXX", "rename .old.ico.XXXXXX -> old.ico"};
    QTest::newRow("named, new") << false << "new.ico" << QStringList{"fsync file .new.ico.XXXXXX", "rename .new.ico.XXXXXX to new new.ico"};
  }
  // clang-format on
  void savedFileReachesTheDiskBeforeItsNameAndTheFolderAfter() {
    QFETCH(bool, unnamed);
    QFETCH(QString, name);
    QFETCH(QStringList, calls);
    const QString sub = root + "/sub";
    const auto before = Snapshot(root);
    picture::Surface canvas(29, 29, 0x00FF00);
    std::vector<std::string> log;
    syncLog = &log;
    refuseUnnamed = !unnamed;
    picture::SavePicture(canvas.Image(), (sub + "/" + name).toStdString());
    refuseUnnamed = false;
    syncLog = nullptr;
    calls << "fsync folder " + sub;
    QStringList made;
    for (const std::string& call : log) made << QString::fromStdString(call);
    QCOMPARE(made, calls);
    QCOMPARE(testing::ReadIconFile(sub + "/" + name).size(), QSize(29, 29));
    auto after = Snapshot(root);
    after.erase(sub + "/" + name);
    auto others = before;
    others.erase(sub + "/" + name);
    QCOMPARE(after, others);  // no temporary file left
  }

  // A name that was free when the save's target was found, and so asked
  // nothing, is taken by another program before the file is put in place:
  // that file stays, and the save is reported failed.
  void fileMadeMeanwhileIsNotReplaced_data() {
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("unnamed") << true;
    QTest::newRow("named") << false;
  }
  void fileMadeMeanwhileIsNotReplaced() {
    QFETCH(bool, unnamed);
    const QString file = root + "/sub/new.ico";
    const picture::SaveTarget target = picture::ResolveSavePath(file.toStdString());
    QVERIFY(!target.exists);
    testing::WriteBytes(file, "made meanwhile");
    const auto before = Snapshot(root);
    refuseUnnamed = !unnamed;
    QString message;
    try {
      picture::SavePicture(picture::Surface(29, 29, 0x00FF00).Image(), target);
    } catch (const core::Error& error) {
      message = QString::fromStdString(error.Message());
    }
    refuseUnnamed = false;
    QVERIFY2(message.contains("new.ico") && message.contains("ほかから作られました"), qPrintable(message));
    QCOMPARE(Snapshot(root), before);
  }

  // A signal that ends the program while a save waits for the disk, where
  // nothing else handles it: the program ends by it, and leaves no
  // temporary file and the old file as it was.
  void endingSignalMidSaveLeavesNothingBehind_data() {
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<int>("signal");
    for (const bool unnamed : {true, false})
      for (const auto& [signal, called] :
           {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}})
        QTest::addRow("%s, %s", unnamed ? "unnamed" : "named", called) << unnamed << signal;
  }
  void endingSignalMidSaveLeavesNothingBehind() {
    QFETCH(bool, unnamed);
    QFETCH(int, signal);
    const auto before = Snapshot(root);
    const picture::Surface canvas(29, 29, 0x00FF00);
    int waiting[2];
    QCOMPARE(::pipe(waiting), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(waiting[0]);
      refuseUnnamed = !unnamed;
      pauseInFlushTelling = waiting[1];
      ::signal(signal, SIG_DFL);
      sigset_t set{};
      sigemptyset(&set);
      sigaddset(&set, signal);
      ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
      try {
        picture::SavePicture(canvas.Image(), (root + "/sub/old.ico").toStdString());
      } catch (...) {
      }
      ::_exit(3);
    }
    ::close(waiting[1]);
    char told = 1;
    const bool saving = ::read(waiting[0], &told, 1) == 1;
    ::close(waiting[0]);
    ::kill(child, saving ? signal : SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(saving);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == signal, qPrintable(QString::number(status)));
    QCOMPARE(Snapshot(root), before);
  }
};

QTEST_MAIN(TestSave)
#include "test_save.moc"
