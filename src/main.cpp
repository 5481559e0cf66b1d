// The program: reads the command line; makes icons without a window when
// asked to, or else makes sure there is a display to show the window on,
// creates the application and the main window, and runs the loop.
#include <unistd.h>

#include <QGuiApplication>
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

#include "forms/app.h"
#include "forms/application.h"
#include "headless/batch.h"
#include "mainwin/tarvel.h"
#include "version.h"

namespace {

constexpr char kProgram[] = TARVEL_INTERNAL_NAME;
constexpr char kNoDisplay[] = "tarvel: no display: start Tarvel from a desktop session, or under xvfb-run\n";

constexpr char kUsage[] =
    "Usage: tarvel [PICTURE | FOLDER]\n"
    "       tarvel --icon OUT PICTURE\n"
    "       tarvel --icons FOLDER PICTURE...\n"
    "Turn a picture (BMP, WMF, GIF or JPEG) into a 29 x 29 icon.\n"
    "\n"
    "With a PICTURE, Tarvel starts in the picture's folder with the picture\n"
    "picked; with a FOLDER, it starts in that folder.\n"
    "\n"
    "--icon and --icons make icons without a window or a display, byte for\n"
    "byte as the window saves them: OUT ending in \".ico\" (in any case) gets an\n"
    "icon file, any other name a 29 x 29 bitmap; --icons writes FOLDER/NAME.ico\n"
    "for each PICTURE, NAME being the picture's name without its ending.\n"
    "\n"
    "Options:\n"
    "  --icon OUT PICTURE      write the icon of PICTURE to the file OUT\n"
    "  --icons FOLDER PICTURE...\n"
    "                          write an icon into FOLDER for each PICTURE\n"
    "  --replace      replace a file already there (without it, the file is\n"
    "                 kept and named as standing in the way)\n"
    "  --quiet        say nothing but errors (no progress on a terminal)\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "  --             end of the options: what follows is a path, even when\n"
    "                 it begins with \"-\"\n"
    "\n"
    "Exit status: 0 when every icon was written, 1 when some were not,\n"
    "2 when the command line is wrong.\n";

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

enum class Command { Window, Icon, Icons };

struct CommandLine {
  Command command = Command::Window;
  bool replace = false;
  bool quiet = false;
  std::vector<std::string> paths;
};

// The command line: options anywhere before "--". Help and version end the
// program here, before any toolkit is started, so that they work without a
// display. The window takes at most one path; --icon takes OUT and one
// PICTURE, --icons a FOLDER and at least one PICTURE.
CommandLine ReadCommandLine(int argc, char** argv) {
  bool help = false, version = false, optionsEnded = false, icon = false, icons = false;
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      if (argument == "-h" || argument == "--help")
        help = true;
      else if (argument == "-v" || argument == "--version")
        version = true;
      else if (argument == "--icon")
        icon = true;
      else if (argument == "--icons")
        icons = true;
      else if (argument == "--replace")
        line.replace = true;
      else if (argument == "--quiet")
        line.quiet = true;
      else
        UsageError("unknown option '" + Shown(argv[i]) + "'");
    } else {
      line.paths.push_back(argument);
    }
  }
  if (help) PrintAndExit(kUsage);
  if (version) PrintAndExit(std::string(TARVEL_PRODUCT_NAME) + " " + TARVEL_VERSION + "\n");
  const std::size_t n = line.paths.size();
  if (icon && icons) UsageError("give --icon or --icons, not both");
  if (icon) {
    if (n != 2) UsageError("--icon takes OUT and one PICTURE, not " + std::to_string(n) + " paths");
    line.command = Command::Icon;
  } else if (icons) {
    if (n < 2) UsageError("--icons takes a FOLDER and at least one PICTURE");
    line.command = Command::Icons;
  } else {
    if (line.replace) UsageError("--replace is for --icon and --icons");
    if (line.quiet) UsageError("--quiet is for --icon and --icons");
    if (n > 1) UsageError("give one PICTURE or FOLDER, not " + std::to_string(n));
  }
  return line;
}

// --icon and --icons: the toolkit on its offscreen platform, whatever the
// environment names (metafiles draw their text with the fonts the program
// ships, which needs the toolkit's fonts but no display), then the icons.
// Ends the program with the exit status.
[[noreturn]] void WriteIcons(const CommandLine& line, char* program) {
  // Standard error carries the command's messages: the toolkit's own notes
  // (a runtime folder not set, say) are left out, its errors kept.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  });
  int toolkitArgc = 3;
  char platform[] = "-platform", offscreen[] = "offscreen";
  char* toolkitArgv[] = {program, platform, offscreen, nullptr};
  const QGuiApplication toolkit(toolkitArgc, toolkitArgv);
  forms::InitToolkit();
  headless::Reporting reporting;
  reporting.progress = line.command == Command::Icons && !line.quiet && ::isatty(STDERR_FILENO);
  const std::vector<std::string> pictures(line.paths.begin() + 1, line.paths.end());
  const int failed =
      line.command == Command::Icon
          ? headless::WriteIcons({{pictures.front(), line.paths.front()}}, line.replace, reporting)
          : headless::WriteIconsIn(line.paths.front(), pictures, line.replace, reporting);
  // Every icon is on disk by now. Taking the toolkit down would only start
  // its font configuration for nothing.
  std::fflush(nullptr);
  std::_Exit(failed == 0 ? 0 : 1);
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
  const CommandLine line = ReadCommandLine(argc, argv);
  if (line.command != Command::Window) WriteIcons(line, argv[0]);
  const std::optional<std::string> path =
      line.paths.empty() ? std::nullopt : std::optional<std::string>(line.paths.front());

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
