#include "headless/batch.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "core/error.h"
#include "core/paths.h"
#include "headless/icon.h"
#include "picture/save.h"

namespace headless {

namespace {

// The cores this process may run on.
std::size_t Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return std::size_t(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// The jobs grouped by the file they write, each group in the order given,
// the groups in the order their first job was given.
std::vector<std::vector<std::size_t>> ByIcon(const std::vector<Job>& jobs) {
  std::vector<std::vector<std::size_t>> groups;
  std::map<std::string, std::size_t> group;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto [at, added] = group.emplace(jobs[i].icon, groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(i);
  }
  return groups;
}

// The message of a failed job, or nothing when its icon was written; its
// folder is flushed once the batch has ended (FlushFolders).
std::optional<std::string> Attempt(const Job& job, bool replace) {
  try {
    WriteIcon(job.picture, job.icon, replace, picture::FolderFlush::Later);
    return std::nullopt;
  } catch (const core::Error& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return core::Error("アイコンの作成", job.picture, core::kMemoryShort).Message();
  }
}

// A message fit for a terminal: control characters other than the line
// breaks (a file name may hold any) are written as \xNN.
std::string Printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

void Report(std::FILE* out, const std::string& message) {
  std::fprintf(out, "tarvel: %s\n", Printable(message).c_str());
}

// What the workers hand to the thread that reports: each job's outcome as
// it ends. `mutex` guards the rest.
struct Outcomes {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t finished = 0;
  std::vector<bool> done;
  std::vector<std::optional<std::string>> outcomes;
};

// Flushes each folder the jobs wrote into once, rather than once a file:
// the files' own contents were flushed as each was saved, and what is left,
// their names, lasts for all of them with one flush of their folder.
void FlushFolders(const std::vector<Job>& jobs, const std::vector<std::optional<std::string>>& outcomes) {
  std::map<std::string, bool> flushed;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const std::string folder = core::SplitPath(jobs[i].icon).first;
    if (!outcomes[i] && flushed.emplace(folder, true).second) picture::FlushFolder(jobs[i].icon);
  }
}

}  // namespace

int WriteIcons(const std::vector<Job>& jobs, bool replace, const Reporting& reporting) {
  const std::vector<std::vector<std::size_t>> groups = ByIcon(jobs);
  Outcomes shared;
  shared.done.assign(jobs.size(), false);
  shared.outcomes.resize(jobs.size());

  // Each worker takes the next group and does its jobs in turn.
  std::atomic<std::size_t> nextGroup{0};
  auto work = [&] {
    for (std::size_t g; (g = nextGroup++) < groups.size();) {
      for (const std::size_t i : groups[g]) {
        std::optional<std::string> outcome = Attempt(jobs[i], replace);
        const std::lock_guard lock(shared.mutex);
        shared.outcomes[i] = std::move(outcome);
        shared.done[i] = true;
        ++shared.finished;
        shared.changed.notify_one();
      }
    }
  };
  std::vector<std::jthread> workers;
  const std::size_t threads = std::min(groups.size(), Cores());
  for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);

  // This thread reports, in the order given: a job's message once every
  // job before it has been reported. The messages are taken under the lock
  // and written outside it, so that a slow terminal holds no worker up.
  std::FILE* out = reporting.messages;
  int failed = 0;
  std::size_t reported = 0, counted = 0;
  while (reported < jobs.size()) {
    std::vector<std::string> messages;
    {
      std::unique_lock lock(shared.mutex);
      shared.changed.wait(lock, [&] { return shared.done[reported] || shared.finished > counted; });
      counted = shared.finished;
      for (; reported < jobs.size() && shared.done[reported]; ++reported)
        if (shared.outcomes[reported]) messages.push_back(std::move(*shared.outcomes[reported]));
    }
    failed += int(messages.size());
    for (const std::string& message : messages) {
      if (reporting.progress) std::fputs("\r\033[K", out);
      Report(out, message);
    }
    if (reporting.progress) std::fprintf(out, "\r\033[Ktarvel: %zu / %zu", counted, jobs.size());
    std::fflush(out);
  }
  if (reporting.progress) std::fputs("\r\033[K", out);
  std::fflush(out);
  FlushFolders(jobs, shared.outcomes);
  return failed;
}

int WriteIconsIn(const std::string& folder, const std::vector<std::string>& pictures, bool replace,
                 const Reporting& reporting) {
  if (!core::IsFolder(folder)) {
    Report(
        reporting.messages,
        core::Error("画像の保存", core::DisplayName(folder), "保存先のフォルダーがありません。").Message());
    return int(pictures.size());
  }
  std::vector<Job> jobs;
  jobs.reserve(pictures.size());
  for (const std::string& picture : pictures) jobs.push_back({picture, IconPathIn(folder, picture)});
  return WriteIcons(jobs, replace, reporting);
}

}  // namespace headless
