#include "headless/icon.h"

#include "convert/resample.h"
#include "core/error.h"
#include "core/paths.h"
#include "picture/load.h"
#include "picture/save.h"
#include "picture/surface.h"
#include "state/program_state.h"

namespace headless {

namespace {

const char kLoading[] = "画像の読み込み";
const char kSaving[] = "画像の保存";

}  // namespace

picture::Picture IconOf(const std::string& path) {
  // LoadPicture gives the empty picture for these; the command names a file.
  if (path.empty() || path.back() == '/') core::Fail(kLoading, path, "画像ファイルの名前ではありません。");
  const picture::Picture picked = picture::LoadPicture(path);
  // Read once, as the window's pick is: the picture kept for a second load
  // would outlive the conversion on this thread.
  picture::detail::ForgetLoadedPicture();
  // What the window's source box keeps of the picture: the rows the
  // conversion reads, by the rule the box's Point follows.
  const std::vector<float> positions = convert::PositionsRead(float(picked.Width()), float(picked.Height()),
                                                              float(kCanvasSide), float(kCanvasSide));
  picture::Surface source(1, 1, kSourceBackground);
  source.Draw(picked.Rows(picture::Surface::LinesAt(positions, picked.Height())), true);
  picture::Surface canvas(kCanvasSide, kCanvasSide, kCanvasBackground);
  // The conversion's own variables, as the window's are its own.
  state::ProgramState s;
  convert::Resample(s, source, canvas);
  return canvas.Image();
}

void WriteIcon(const std::string& picturePath, const std::string& out, bool replace,
               picture::FolderFlush flush) {
  const std::string name = core::SplitPath(out).second;
  // A path of a folder ("icons/", "..") names no file to write; said with
  // the path given, which the window's check of a typed name cannot.
  if (name.empty() || name == "." || name == "..")
    core::Fail(kSaving, out, "ファイルの名前ではなく、フォルダーの名前です。");
  // One target, resolved once: what stands in the way is what the save
  // would replace, and a file made there after this is refused by the save.
  const picture::SaveTarget target = picture::ResolveSavePath(out);
  if (!replace && target.exists)
    core::Fail(kSaving, out,
               "同じ名前のファイルがすでにあります。置き換えるには --replace を付けてください。");
  picture::SavePicture(IconOf(picturePath), target, flush);
}

std::string IconPathIn(const std::string& folder, const std::string& picturePath) {
  std::string stem = core::SplitPath(picturePath).second;
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  return state::FolderString(folder) + stem + ".ico";
}

}  // namespace headless
