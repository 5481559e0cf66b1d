// Feeds arbitrary bytes to the picture loader as a file, the way a picked
// file reaches it: format recognition and every reader (bitmap, GIF, JPEG,
// metafile). It must give a picture or throw core::Error; never crash,
// hang, leak or allocate without bound.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error.h"
#include "forms/app.h"
#include "fuzz/support.h"
#include "picture/load.h"
#include "picture/picture.h"

namespace {

std::string path;

// Whether a descriptor of this process still has the input's file open: the
// rows a prefetch thread decodes for a picture let go (when its preview was
// refused) hold the file until the thread stops.
bool InputStillOpen() {
  struct stat input {};
  if (::stat(path.c_str(), &input) != 0) return false;
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return false;
  bool open = false;
  while (const dirent* entry = ::readdir(fds)) {
    struct stat file {};
    if (entry->d_name[0] != '.' && ::fstatat(::dirfd(fds), entry->d_name, &file, 0) == 0 &&
        file.st_dev == input.st_dev && file.st_ino == input.st_ino)
      open = true;
  }
  ::closedir(fds);
  return open;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartGui("picture_fuzz");
  forms::InitToolkit();
  const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  path = std::string(folder) + "/tarvel-picture-fuzz-" + std::to_string(::getpid());
  // A run of the fuzzer starts a process for each input it replays and for
  // each job: none may leave its file behind.
  std::atexit([] { std::remove(path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    // What a pick asks of a picture: the preview at the preview box's size,
    // then the rows the conversion reads (the first, a middle and the last
    // among them), as a large picture is read only when asked.
    const picture::Picture picture = picture::LoadPicture(path);
    const int height = picture.Height();
    const std::vector<int> rows = height <= 0  ? std::vector<int>{}
                                  : height < 3 ? std::vector<int>{0}
                                               : std::vector<int>{0, height / 2, height - 1};
    picture.Prefetch(rows);
    picture.Preview(QSize(170, 115));
    picture.Rows(rows);
  } catch (const core::Error&) {
  }
  picture::detail::ForgetLoadedPicture();
  // The input is over when every thread it started is: a leak check made
  // after it while a let-go thread still decodes reports what that thread
  // holds. A thread that does not stop soon makes the input slow, which the
  // fuzzer flags.
  while (InputStillOpen()) ::usleep(1000);
  return 0;
}
