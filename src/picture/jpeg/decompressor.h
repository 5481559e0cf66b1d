#pragma once
// The decompressor as every decode here sets it up: its error manager, its
// scan counter, the file it reads, and its header read.

#include <QImage>
#include <csetjmp>
#include <utility>
#include <vector>

#include "core/stop.h"
#include "picture/decode.h"
#include "picture/jpeg/coefficients.h"
#include "picture/jpeg/cost.h"
#include "picture/jpeg/errors.h"
#include "picture/jpeg/input.h"
#include "picture/jpeg/library.h"

namespace picture::jpeg::detail {

// The decompressor and what its callbacks report, destroyed whichever way
// decoding ends: by returning, by a DecodeError, or by the library's long
// jump back into Decoding (below), which then throws a DecodeError. It is a
// local of Decoding, the frame the jump lands in, so the jump leaves it
// whole, and the DecodeError's unwinding destroys it.
struct Decompressor {
  jpeg_decompress_struct info{};  // zeroed, so that destroying it before it is created does nothing
  ErrorManager errors;
  ScanCounter scans{};
  // The picture, kept here rather than in a local of the decode that fills
  // it: the frames a long jump leaves run no destructor, so a local image
  // would never be freed, while this one goes with the decompressor.
  QImage image;
  // The preview a pick of a file of several scans makes beside its rows, and
  // the store of that file's coefficients.
  QImage preview;
  CoefficientStore store;
  // What a decode of some rows works from: the stored rows to decode with
  // their places among the rows asked for, or the stored columns to keep.
  std::vector<std::pair<int, int>> stored;
  std::vector<int> columns;
  // The stored columns and rows a preview thinned as its rows come keeps.
  std::vector<int> previewColumns, previewRows;

  Decompressor() {
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    scans.base.progress_monitor = OnProgress;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // A file that ends early is refused as soon as the decoder reaches its
  // end, before it makes up the rest of the picture.
  void StopIfCut() const {
    if (errors.truncated) throw DecodeError(kCut);
  }
};

// Reads the header of the file `d` reads, and sets the output up as every
// decode here wants it; the file's EXIF orientation.
int ReadHeader(Decompressor& d);

// Creates the decompressor over `in`, reads the header and hands both to `body`, whose
// result it returns. The library's long jump for an error lands here, in the
// frame that stays while `body` runs, and becomes a DecodeError. The jump
// runs no destructor in the frames it leaves (the library's, `body`'s and
// what `body` calls), so those keep only plain locals and references, and
// whatever must be freed lives in the Decompressor. Only the decompressor is
// read after the jump, and the library reaches it through pointers, so it
// is in memory, not in registers the jump would restore.
template <class Body>
auto Decoding(core::Input& in, Body body) {
  Decompressor d;
  jpeg_decompress_struct& info = d.info;
  if (setjmp(d.errors.jump)) {
    if (d.errors.refusal == ErrorManager::Refusal::Stopped) throw core::Stopped();
    throw DecodeError(CauseOf(d.errors, info));
  }
  jpeg_create_decompress(&info);
  info.progress = &d.scans.base;
  ReadFrom(&info, in);
  const int orientation = ReadHeader(d);
  return body(d, orientation);
}

}  // namespace picture::jpeg::detail
