#include "picture/jpeg/coefficients.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace picture::jpeg::detail {

namespace {

// The place in a block of the coefficient at each place of the zigzag order
// a scan's band counts in.
constexpr int kZigzag[DCTSIZE2] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The places in a block (one bit each) of the AC coefficients of the band
// `from` to `through` of the zigzag order.
std::uint64_t Band(int from, int through) {
  std::uint64_t band = 0;
  for (int k = std::max(from, 1); k <= std::min(through, DCTSIZE2 - 1); ++k)
    band |= std::uint64_t{1} << kZigzag[k];
  return band;
}

// Which of a block's coefficients are not zero, one bit a place.
std::uint64_t NotZero(const JBLOCK& block) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  std::uint64_t bits = 0;
  for (std::ptrdiff_t i = 0; i < 4; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 8));
    const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    bits |= std::uint64_t(~unsigned(_mm_movemask_epi8(zeros)) & 0xFFFFu) << (16 * i);
  }
  return bits;
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < DCTSIZE2; ++i) bits |= std::uint64_t(block[i] != 0) << i;
  return bits;
#endif
}

// What a coefficient known only to be not zero is given back as, for a
// later scan to refine: positive, and far enough from the 16 bits' end that
// the corrections a refining scan adds (each a lower bit than any before)
// never carry it over.
constexpr JCOEF kNotZero = 0x4000;

constexpr std::int64_t kCompactBytes = sizeof(JCOEF) + sizeof(std::uint64_t);

std::int64_t RoundUp(std::int64_t n, std::int64_t multiple) {
  return (n + multiple - 1) / multiple * multiple;
}

// How many of the component's block rows the iMCU rows `kept` flags hold
// (all of them for an empty `kept`).
std::int64_t KeptBlockRows(const jpeg_component_info& component, std::int64_t height,
                           const std::vector<bool>& kept) {
  if (kept.empty()) return height;
  std::int64_t rows = 0;
  for (std::int64_t r = 0; r < height; ++r)
    if (std::size_t(r / component.v_samp_factor) < kept.size() &&
        kept[std::size_t(r / component.v_samp_factor)])
      ++rows;
  return rows;
}

}  // namespace

// One component's coefficients: the block rows kept in full, and of every
// block its DC coefficient and which of its AC coefficients are not zero
// (a bit for each place in the block). The library reaches a few block rows
// at a time (Access); a row not kept is lent out written back in `window`,
// and taken back from it at the next access, for the band of the scan it
// was lent for.
struct CoefficientStore::Array {
  int component = 0;
  JDIMENSION width = 0, height = 0, most = 0;  // blocks a row, rows, rows reached at once
  JCOEF* dc = nullptr;
  std::uint64_t* notZero = nullptr;
  JBLOCK* keptBlocks = nullptr;
  JBLOCKROW* full = nullptr;  // a row's blocks when it is kept, else null
  JBLOCK* window = nullptr;
  JBLOCKROW* lent = nullptr;
  // The rows last lent, and the band of the scan they were lent to write.
  JDIMENSION lentFrom = 0, lentRows = 0;
  bool writable = false;
  int Ss = 0, Se = 0;

  ~Array() {
    std::free(dc);
    std::free(notZero);
    std::free(keptBlocks);
    std::free(full);
    std::free(window);
    std::free(lent);
  }

  // Takes back what the scan wrote into the rows lent to it.
  void TakeBack() {
    const std::uint64_t band = Band(Ss, Se);
    for (JDIMENSION i = 0; i < lentRows; ++i) {
      const JDIMENSION row = lentFrom + i;
      if (full[row]) continue;
      const JBLOCK* block = window + std::size_t(i) * width;
      JCOEF* d = dc + std::size_t(row) * width;
      std::uint64_t* nz = notZero + std::size_t(row) * width;
      if (!band) {
        for (JDIMENSION x = 0; x < width; ++x) d[x] = block[x][0];
        continue;
      }
      for (JDIMENSION x = 0; x < width; ++x) {
        d[x] = block[x][0];
        nz[x] |= NotZero(block[x]) & band;
      }
    }
    writable = false;
  }

  // Lends block row `row` out as `to`: for a scan to write, the DC
  // coefficient and the band it codes as they stand (the rest of the block
  // is the scan's to leave alone); to be read, the DC coefficient alone (a
  // row the rows asked for never come from).
  void Lend(JDIMENSION row, JBLOCK* to, bool forWriting, int from, int through) const {
    const JCOEF* d = dc + std::size_t(row) * width;
    const std::uint64_t* nz = notZero + std::size_t(row) * width;
    const std::uint64_t band = forWriting ? Band(from, through) : 0;
    if (forWriting && !band) {
      for (JDIMENSION x = 0; x < width; ++x) to[x][0] = d[x];
      return;
    }
    std::memset(to, 0, sizeof(JBLOCK) * width);
    for (JDIMENSION x = 0; x < width; ++x) {
      to[x][0] = d[x];
      for (std::uint64_t bits = nz[x] & band; bits; bits &= bits - 1) to[x][__builtin_ctzll(bits)] = kNotZero;
    }
  }
};

// The memory manager's methods the store takes the place of.
struct Callbacks {
  static CoefficientStore& StoreOf(j_common_ptr common) {
    return *static_cast<CoefficientStore*>(common->client_data);
  }

  static jvirt_barray_ptr Request(j_common_ptr common, int, boolean, JDIMENSION blocksPerRow, JDIMENSION rows,
                                  JDIMENSION most) {
    CoefficientStore& store = StoreOf(common);
    auto* array = new (std::nothrow) CoefficientStore::Array;
    if (!array) ERREXIT1(common, JERR_OUT_OF_MEMORY, 10);
    store.arrays_.push_back(array);
    array->component = int(store.arrays_.size()) - 1;
    array->width = blocksPerRow;
    array->height = rows;
    array->most = most;
    return reinterpret_cast<jvirt_barray_ptr>(array);
  }

  static void Realize(j_common_ptr common) {
    CoefficientStore& store = StoreOf(common);
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    for (CoefficientStore::Array* a : store.arrays_) {
      if (a->dc) continue;
      const std::size_t blocks = std::size_t(a->width) * a->height;
      const jpeg_component_info& component =
          info->comp_info[std::min(a->component, info->num_components - 1)];
      const std::int64_t keptRows = KeptBlockRows(component, a->height, store.kept_);
      a->dc = static_cast<JCOEF*>(std::calloc(blocks, sizeof(JCOEF)));
      a->notZero = static_cast<std::uint64_t*>(std::calloc(blocks, sizeof(std::uint64_t)));
      a->keptBlocks = static_cast<JBLOCK*>(std::calloc(std::size_t(keptRows) * a->width + 1, sizeof(JBLOCK)));
      a->full = static_cast<JBLOCKROW*>(std::calloc(a->height + 1, sizeof(JBLOCKROW)));
      a->window = static_cast<JBLOCK*>(std::calloc(std::size_t(a->most) * a->width + 1, sizeof(JBLOCK)));
      a->lent = static_cast<JBLOCKROW*>(std::calloc(a->most + 1, sizeof(JBLOCKROW)));
      if (!a->dc || !a->notZero || !a->keptBlocks || !a->full || !a->window || !a->lent)
        ERREXIT1(common, JERR_OUT_OF_MEMORY, 11);
      JBLOCK* next = a->keptBlocks;
      for (JDIMENSION r = 0; r < a->height; ++r) {
        const std::size_t row = r / JDIMENSION(component.v_samp_factor);
        if (store.kept_.empty() || (row < store.kept_.size() && store.kept_[row])) {
          a->full[r] = next;
          next += a->width;
        }
      }
    }
    store.library_.realize_virt_arrays(common);
  }

  static JBLOCKARRAY Access(j_common_ptr common, jvirt_barray_ptr pointer, JDIMENSION from, JDIMENSION rows,
                            boolean writable) {
    auto* a = reinterpret_cast<CoefficientStore::Array*>(pointer);
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (a->writable) a->TakeBack();
    if (rows > a->most || from + rows > a->height || from + rows < from)
      ERREXIT(common, JERR_BAD_VIRTUAL_ACCESS);
    for (JDIMENSION i = 0; i < rows; ++i) {
      const JDIMENSION row = from + i;
      if (a->full[row]) {
        a->lent[i] = a->full[row];
      } else {
        a->lent[i] = a->window + std::size_t(i) * a->width;
        a->Lend(row, a->lent[i], writable, info->Ss, info->Se);
      }
    }
    a->lentFrom = from;
    a->lentRows = rows;
    a->writable = writable;
    a->Ss = info->Ss;
    a->Se = info->Se;
    return a->lent;
  }
};

void CoefficientStore::Settle() {
  for (Array* a : arrays_)
    if (a->writable) a->TakeBack();
}

CoefficientStore::~CoefficientStore() {
  for (Array* a : arrays_) delete a;
}

std::int64_t CoefficientStore::Bytes(const jpeg_decompress_struct& info, const std::vector<bool>& kept) {
  std::int64_t bytes = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    const std::int64_t across = RoundUp(component.width_in_blocks, component.h_samp_factor);
    const std::int64_t down = RoundUp(component.height_in_blocks, component.v_samp_factor);
    // The library reaches up to five iMCU rows at once to smooth a block.
    const std::int64_t window = std::int64_t{5} * component.v_samp_factor;
    bytes += across * down * kCompactBytes +
             (KeptBlockRows(component, down, kept) + window) * across * std::int64_t(sizeof(JBLOCK));
  }
  return bytes;
}

void CoefficientStore::Install(jpeg_decompress_struct& info, std::vector<bool> kept) {
  kept_ = std::move(kept);
  library_ = *info.mem;
  info.client_data = this;
  info.mem->request_virt_barray = Callbacks::Request;
  info.mem->realize_virt_arrays = Callbacks::Realize;
  info.mem->access_virt_barray = Callbacks::Access;
}

JCOEF CoefficientStore::Dc(int component, int row, int column) const {
  const Array& a = *arrays_[std::size_t(component)];
  row = std::clamp(row, 0, int(a.height) - 1);
  column = std::clamp(column, 0, int(a.width) - 1);
  if (a.full[row]) return a.full[row][column][0];
  return a.dc[std::size_t(row) * a.width + std::size_t(column)];
}

}  // namespace picture::jpeg::detail
