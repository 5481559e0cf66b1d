// The save's temporary name and the signals that end the program. A signal
// may come at any moment: the handler reads one atomic pointer, removes the
// file it names with one system call and restores what the signal did
// before, all safe in a signal handler. The pointer is set once a file holds
// the name and cleared before the name is given up, each time with the
// signals blocked in the saving thread, so that the handler never removes a
// file that is not the save's. One save holds a name at a time (the lock),
// so the handlers installed and the ones restored pair up.
#include "picture/temporary.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <random>

namespace picture::detail {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignals = 3;
// Tries before a folder full of look-alike names is reported.
constexpr int kTries = 100;

struct Pending {
  int folder;
  const char* name;
};
Pending current{-1, nullptr};
std::atomic<const Pending*> pending{nullptr};
static_assert(std::atomic<const Pending*>::is_always_lock_free);
// What each signal did before the save's handler: what it does once the
// file is gone.
struct sigaction before[kSignals];
std::mutex oneAtATime;

void RemoveThenGoOn(int signal, siginfo_t* info, void* context) {
  const int saved = errno;
  int i = 0;
  while (i < kSignals - 1 && kEndingSignals[i] != signal) ++i;
  const struct sigaction& was = before[i];
  if (was.sa_flags & SA_SIGINFO) {
    was.sa_sigaction(signal, info, context);
  } else if (was.sa_handler == SIG_DFL) {
    // The signal ends the program: the file goes first. Raised again
    // with its old action, it is delivered as this handler returns.
    if (const Pending* file = pending.load()) ::unlinkat(file->folder, file->name, 0);
    ::sigaction(signal, &was, nullptr);
    ::raise(signal);
  } else if (was.sa_handler != SIG_IGN) {
    was.sa_handler(signal);
  }
  errno = saved;
}

std::string RandomPart() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, int(sizeof kLetters) - 2);
  std::string part(6, 'X');
  for (char& c : part) c = kLetters[pick(random)];
  return part;
}

}  // namespace

// The ending signals blocked in this thread while it lives.
struct TemporaryName::Held {
  sigset_t was{};
  Held() {
    sigset_t set{};
    sigemptyset(&set);
    for (const int signal : kEndingSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &was);
  }
  ~Held() { pthread_sigmask(SIG_SETMASK, &was, nullptr); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

int LinkUnnamed(int file, int folder, const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  if (::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // No /proc: the file by its descriptor, where the system allows it.
  return ::linkat(file, "", folder, name, AT_EMPTY_PATH);
}

// Short enough for any name the folder holds.
TemporaryName::TemporaryName(int folder, const std::string& name)
    : folder_(folder), base_(("." + name).substr(0, 200) + ".") {
  oneAtATime.lock();
  const Held held;
  struct sigaction ours {};
  ours.sa_sigaction = RemoveThenGoOn;
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&ours.sa_mask);
  for (int i = 0; i < kSignals; ++i) ::sigaction(kEndingSignals[i], &ours, &before[i]);
}

TemporaryName::~TemporaryName() {
  {
    const Held held;
    if (!name_.empty()) {
      pending.store(nullptr);
      ::unlinkat(folder_, name_.c_str(), 0);
    }
    // A signal that came meanwhile is delivered to its old action as the
    // signals are unblocked, with no file left.
    for (int i = 0; i < kSignals; ++i) ::sigaction(kEndingSignals[i], &before[i], nullptr);
  }
  oneAtATime.unlock();
}

int TemporaryName::Take(int (*make)(int folder, const char* name, int file), int file) {
  for (int tries = 0; tries < kTries; ++tries) {
    std::string name = base_ + RandomPart();
    const Held held;
    const int made = make(folder_, name.c_str(), file);
    if (made >= 0) {
      name_ = std::move(name);
      current = {folder_, name_.c_str()};
      pending.store(&current);
      return made;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int TemporaryName::Create() {
  return Take([](int folder, const char* name,
                 int) { return ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); },
              -1);
}

int TemporaryName::Link(int file) {
  return Take([](int folder, const char* name, int unnamed) { return LinkUnnamed(unnamed, folder, name); },
              file);
}

int TemporaryName::Give(const std::string& name, unsigned flags) {
  const Held held;
  const int moved = flags == 0 ? ::renameat(folder_, name_.c_str(), folder_, name.c_str())
                               : ::renameat2(folder_, name_.c_str(), folder_, name.c_str(), flags);
  if (moved == 0) {
    pending.store(nullptr);
    name_.clear();
  }
  return moved;
}

int TemporaryName::RenameOver(const std::string& name) { return Give(name, 0); }

int TemporaryName::RenameNew(const std::string& name) {
  if (Give(name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  return Give(name, 0);
}

}  // namespace picture::detail
