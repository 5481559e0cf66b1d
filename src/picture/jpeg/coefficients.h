#pragma once
// Where a pick keeps the coefficients of a file of several scans. The
// library reads such a file whole into its coefficients, two bytes a sample,
// before the first row comes out: three quarters of the picture's own size
// for a 4:2:0 photo, more than a pick may hold for a large one. A pick needs
// only each block's DC coefficient (the preview at an eighth) and the block
// rows of the rows the icon reads, so this store, put in the place of the
// library's own (its memory manager's virtual block arrays), keeps those in
// full and of every other block its DC coefficient and which of its AC
// coefficients are not zero: all that decoding a later scan reads of them
// (a refining scan reads a bit for each coefficient already not zero). Ten
// bytes a block, about a twentieth of the picture.

#include <cstdint>
#include <vector>

#include "picture/jpeg/library.h"

namespace picture::jpeg::detail {

class CoefficientStore {
 public:
  CoefficientStore() = default;
  ~CoefficientStore();
  CoefficientStore(const CoefficientStore&) = delete;
  CoefficientStore& operator=(const CoefficientStore&) = delete;

  // What the store will hold for the file whose header `info` has read,
  // keeping in full the iMCU rows `kept` flags (every row when it is
  // empty), in bytes.
  static std::int64_t Bytes(const jpeg_decompress_struct& info, const std::vector<bool>& kept);

  // Puts the store in the place of the library's, keeping in full the iMCU
  // rows `kept` flags (every row when `kept` is empty): before
  // jpeg_start_decompress, which asks for the arrays. The store outlives
  // the decompressor's use of it.
  void Install(jpeg_decompress_struct& info, std::vector<bool> kept);

  // Takes back what the last scan wrote: after the input is read, before
  // Dc is asked.
  void Settle();

  // The DC coefficient (quantised) of block (`row`, `column`) of component
  // `component`, clamped to the component's blocks.
  JCOEF Dc(int component, int row, int column) const;

  // Implementation, reached from the library's callbacks.
  struct Array;

 private:
  std::vector<bool> kept_;
  std::vector<Array*> arrays_;
  jpeg_memory_mgr library_{};  // the library's own methods, for its other arrays
  friend struct Callbacks;
};

}  // namespace picture::jpeg::detail
