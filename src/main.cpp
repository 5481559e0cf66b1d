// The program: reads the command line, makes sure there is a display to
// show the window on, creates the application and the main window, and runs
// the loop.
#include <QLoggingCategory>
#include <QMessageLogContext>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "forms/application.h"
#include "mainwin/tarvel.h"
#include "version.h"

namespace {

constexpr char kProgram[] = TARVEL_INTERNAL_NAME;
constexpr char kNoDisplay[] = "tarvel: no display: start Tarvel from a desktop session, or under xvfb-run\n";

constexpr char kUsage[] =
    "Usage: tarvel [PICTURE | FOLDER]\n"
    "Turn a picture (BMP, WMF, GIF or JPEG) into a 29 x 29 icon.\n"
    "\n"
    "With a PICTURE, Tarvel starts in the picture's folder with the picture\n"
    "picked; with a FOLDER, it starts in that folder.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "  --             end of the options: what follows is a path, even when\n"
    "                 it begins with \"-\"\n";

// An argument as it may be shown on a terminal: bytes that are not printable
// ASCII are written as \xNN, so that a name cannot send control sequences.
std::string Shown(const char* argument) {
  std::string text;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(argument); *c; ++c) {
    if (*c >= 0x20 && *c < 0x7F && *c != '\\') {
      text += char(*c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", *c);
      text += escaped;
    }
  }
  return text;
}

[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s (try '%s --help')\n", kProgram, message.c_str(), kProgram);
  std::exit(2);
}

// Writes text to standard output and ends the program; a failed write (a
// full disk, a closed pipe) is reported, not passed off as success.
[[noreturn]] void PrintAndExit(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write the output: %s\n", kProgram, std::strerror(errno));
    std::exit(1);
  }
  std::exit(0);
}

// The command line: options anywhere before "--", at most one path. Help and
// version end the program here, before any toolkit is started, so that they
// work without a display. Returns the path given, if any.
std::optional<std::string> ReadCommandLine(int argc, char** argv) {
  bool help = false, version = false, optionsEnded = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      if (argument == "-h" || argument == "--help")
        help = true;
      else if (argument == "-v" || argument == "--version")
        version = true;
      else
        UsageError("unknown option '" + Shown(argv[i]) + "'");
    } else {
      paths.push_back(argument);
    }
  }
  if (help) PrintAndExit(kUsage);
  if (version) PrintAndExit(std::string(TARVEL_PRODUCT_NAME) + " " + TARVEL_VERSION + "\n");
  if (paths.size() > 1) UsageError("give one PICTURE or FOLDER, not " + std::to_string(paths.size()));
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

[[noreturn]] void NoDisplay() {
  std::fputs(kNoDisplay, stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

// Watches the toolkit's start. When no platform can be started because the
// display server cannot be reached (a DISPLAY that names no running server,
// say), the toolkit reports a fatal error and aborts; this turns that into
// the program's one line and exit status 1. A platform that fails for
// another reason keeps the toolkit's own messages and abort. What the
// toolkit says while it starts is held back and passed on once it is up.
class DisplayGuard {
 public:
  DisplayGuard() {
    previousHandler_ = qInstallMessageHandler(Handle);
    previousFilter_ = QLoggingCategory::installFilter(Filter);
  }
  // The toolkit is up: the logging settings are the user's again, and what
  // was held back is passed on.
  ~DisplayGuard() {
    QLoggingCategory::installFilter(previousFilter_);
    qInstallMessageHandler(previousHandler_);
    const std::lock_guard lock(mutex_);
    for (const Held& message : held_) {
      if (message.forced) continue;
      const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
      Pass(message.type, context, message.text);
    }
    held_.clear();
  }
  DisplayGuard(const DisplayGuard&) = delete;
  DisplayGuard& operator=(const DisplayGuard&) = delete;

 private:
  struct Held {
    QtMsgType type;
    QByteArray category;
    QString text;
    bool forced;  // shown only because the guard asked for it
  };

  // The platforms' warnings that say the display server could not be
  // reached; they decide the case even when the user's logging rules turn
  // them off, so the guard turns them on while it watches.
  static bool Watched(const char* category) {
    return qstrcmp(category, "qt.qpa.xcb") == 0 || qstrcmp(category, "qt.qpa.wayland") == 0;
  }
  static bool SaysUnreachable(const QString& text) {
    return text.contains(QLatin1String("could not connect to display")) ||
           text.contains(QLatin1String("Failed to create wl_display"));
  }

  static void Filter(QLoggingCategory* category) {
    if (previousFilter_) previousFilter_(category);
    if (!Watched(category->categoryName()) || category->isWarningEnabled()) return;
    forcedCategories_.emplace_back(category->categoryName());
    category->setEnabled(QtWarningMsg, true);
  }

  static void Pass(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (previousHandler_)
      previousHandler_(type, context, text);
    else
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }

  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const char* category = context.category ? context.category : "default";
    const std::lock_guard lock(mutex_);  // the toolkit's threads may say something too
    if (type != QtFatalMsg) {
      bool forced = false;
      for (const QByteArray& name : forcedCategories_) forced = forced || name == category;
      if (SaysUnreachable(text)) unreachable_ = true;
      held_.push_back({type, category, text, forced});
      return;
    }
    const bool anyDisplay = Set("DISPLAY") || Set("WAYLAND_DISPLAY");
    if (unreachable_ || !anyDisplay) NoDisplay();
    for (const Held& message : held_) {
      const QMessageLogContext heldContext(nullptr, 0, nullptr, message.category.constData());
      Pass(message.type, heldContext, message.text);
    }
    Pass(type, context, text);  // the toolkit aborts after this
  }

  static inline QtMessageHandler previousHandler_ = nullptr;
  static inline QLoggingCategory::CategoryFilter previousFilter_ = nullptr;
  static inline std::vector<QByteArray> forcedCategories_;
  static inline std::vector<Held> held_;
  static inline bool unreachable_ = false;
  static inline std::mutex mutex_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::string> path = ReadCommandLine(argc, argv);

  // No display server named and no other platform asked for: the toolkit
  // would only abort.
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) NoDisplay();

  // The toolkit sees only the program's name: a path given on the command
  // line is never read as one of its own options ("-style", "-platform").
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argv[0], nullptr};
  std::optional<forms::Application> app;
  {
    DisplayGuard guard;
    app.emplace(toolkitArgc, toolkitArgv);
  }

  mainwin::tarvel main;
  // Once the window is up, so that a message about the path shows over it.
  if (path) QTimer::singleShot(0, [&main, &path] { main.OpenPath(*path); });
  return app->Run(main.Form());
}
