// Memory orders: recognising them, their number of dimensions, putting
// vectors from memory order into file order, the file-order letters, and
// the groups of orders by layout; the one table of known orders.
#include <algorithm>
#include <array>

#include "ext_ncd_support_routines.hpp"
#include "memory_order_groups.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// A lowered, trimmed key, the number of spatial dimensions, and where each file-order position
// takes its value from.
struct KnownOrder {
  std::string_view key;
  std::int32_t ndim;
  FileOrderPermutation permutation;
};

constexpr FileOrderPermutation kSameOrder{0, 1, 2};

// Every known memory order: first the group whose dimensions already stand
// in file order, then the orders that permute them.
constexpr std::array<KnownOrder, 19> kKnownOrders{{
    {"xyz", 3, kSameOrder}, {"xsz", 3, kSameOrder}, {"xez", 3, kSameOrder},
    {"ysz", 3, kSameOrder}, {"yez", 3, kSameOrder}, {"xy", 2, kSameOrder},
    {"xs", 2, kSameOrder},  {"xe", 2, kSameOrder},  {"ys", 2, kSameOrder},
    {"ye", 2, kSameOrder},  {"z", 1, kSameOrder},   {"c", 1, kSameOrder},
    {"0", 0, kSameOrder},
    {"xzy", 3, {0, 2, 1}},  {"yxz", 3, {1, 0, 2}},  {"yzx", 3, {2, 0, 1}},
    {"zxy", 3, {1, 2, 0}},  {"zyx", 3, {2, 1, 0}},  {"yx", 2, {1, 0, 2}},
}};

char lowered(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The key by which a memory order is recognised: its first three
// characters (blank-padded), lowered, without trailing blanks.
std::string memory_order_key(std::string_view MemoryOrder) {
  // The cut comes before lowering and trimming, so "XYZW" is recognised as "xyz" and "Xy " as
  // "xy".
  std::string key = padded(MemoryOrder.substr(0, kOrderLength), kOrderLength);
  for (char& c : key) c = lowered(c);
  return std::string(trim_right(key));
}

const KnownOrder* known_order(std::string_view MemoryOrder) {
  const std::string key = memory_order_key(MemoryOrder);
  for (const KnownOrder& order : kKnownOrders) {
    if (order.key == key) return &order;
  }
  return nullptr;
}

char raised(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_boundary_letter(char c) { return c == 's' || c == 'e'; }
bool is_lower_case_letter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

std::string working_memory_order(std::string_view MemoryOrder) {
  // Leading blanks are stripped and the rest is trimmed, cut to kOrderLength and padded. An
  // all-blank order gives an all-blank result.
  const std::size_t first = MemoryOrder.find_first_not_of(' ');
  const std::string_view stripped =
      first == std::string_view::npos ? std::string_view() : MemoryOrder.substr(first);
  return padded(trim_right(stripped).substr(0, kOrderLength), kOrderLength);
}

bool file_order_permutation(std::string_view MemoryOrder, FileOrderPermutation& permutation) {
  const KnownOrder* order = known_order(MemoryOrder);
  if (order == nullptr) return false;
  permutation = order->permutation;
  return true;
}

bool keeps_file_order(std::string_view MemoryOrder) {
  const KnownOrder* order = known_order(MemoryOrder);
  return order != nullptr && order->permutation == kSameOrder;
}

std::array<bool, kMaxSpatialDims> mirrored_dimensions(std::string_view MemoryOrder) {
  std::string file_order;
  // reorder keeps each letter's case, so the case test is made per file-order position. For "xzY"
  // the file order is "xYz", giving {true, false, true}.
  reorder(MemoryOrder, file_order);
  std::array<bool, kMaxSpatialDims> mirrored{};
  for (int p = 0; p < kMaxSpatialDims; ++p) mirrored[p] = is_lower_case_letter(file_order[p]);
  return mirrored;
}


void getdim(std::string_view MemoryOrder, std::int32_t& NDim, std::int32_t& Status) {
  const KnownOrder* order = known_order(MemoryOrder);
  // An unknown order leaves NDim as it was and reports only through Status.
  if (order == nullptr) {
    Status = STATUS_BAD_MEMORY_ORDER;
    return;
  }
  NDim = order->ndim;
  Status = STATUS_OK;
}

void getindices(std::int32_t NDim, const std::int32_t* Start, const std::int32_t* End,
                std::int32_t& i1, std::int32_t& i2, std::int32_t& j1, std::int32_t& j2,
                std::int32_t& k1, std::int32_t& k2) {
  // Dimensions beyond NDim get the range 1 to 1.
  i1 = i2 = j1 = j2 = k1 = k2 = 1;
  if (NDim >= 1) {
    i1 = Start[0];
    i2 = End[0];
  }
  if (NDim >= 2) {
    j1 = Start[1];
    j2 = End[1];
  }
  if (NDim >= 3) {
    k1 = Start[2];
    k2 = End[2];
  }
}

void extorder(std::string_view MemoryOrder, std::int32_t* Vector, std::int32_t& Status) {
  const KnownOrder* order = known_order(MemoryOrder);
  if (order == nullptr) {
    Status = STATUS_BAD_MEMORY_ORDER;
    return;
  }
  // The values are copied first because Vector is overwritten in place. For "yzx" the permutation
  // is {2,0,1}, so {a,b,c} becomes {c,a,b}.
  std::array<std::int32_t, kMaxSpatialDims> memory{};
  std::copy_n(Vector, order->ndim, memory.begin());
  for (std::int32_t p = 0; p < order->ndim; ++p) Vector[p] = memory[order->permutation[p]];
  Status = STATUS_OK;
}

void extorderstr(std::string_view MemoryOrder, const std::string* Vector,
                 std::array<std::string, kMaxSpatialDims>& Result, std::int32_t& Status) {
  const KnownOrder* order = known_order(MemoryOrder);
  if (order == nullptr) {
    Status = STATUS_BAD_MEMORY_ORDER;
    return;
  }
  for (std::int32_t p = 0; p < order->ndim; ++p) {
    // Names are padded to kDimNameWidth. Result entries past ndim keep what they held.
    Result[p] = padded(Vector[order->permutation[p]], kDimNameWidth);
  }
  Status = STATUS_OK;
}

// Sorts the letters alphabetically, ignoring case, and keeps their original case. A boundary
// letter 's' or 'e' that sorts first is then moved last: "zyx" gives "xyz", and "sy" gives "ys".
void reorder(std::string_view MemoryOrder, std::string& FileOrder) {
  FileOrder = padded(MemoryOrder.substr(0, kOrderLength), kOrderLength);
  // Only the first three letters name dimensions.
  const std::size_t n = std::min(trim_right(MemoryOrder).size(), kOrderLength);
  // A single letter or an empty order needs no reordering and is returned as the padded copy.
  if (n <= 1) return;
  std::string m = FileOrder;
  for (char& c : m) c = lowered(c);
  // Sorting would spoil these four: "xsz" would become "sxz" and then "xzs", so they are returned
  // as they stand.
  if (m == "xsz" || m == "xez" || m == "ysz" || m == "yez") return;
  std::size_t lo = 0;
  std::size_t hi = 0;
  for (std::size_t p = 1; p < n; ++p) {
    if (m[p] < m[lo]) lo = p;
    if (m[p] > m[hi]) hi = p;
  }
  const std::string letters = FileOrder;
  FileOrder[0] = letters[lo];
  if (n == 2) {
    FileOrder[1] = letters[hi];
  } else {
    // The middle letter: positions are 0, 1, 2, so it stands at 3 - lo - hi.
    const std::size_t mid = 3 - lo - hi;
    // When every letter is the same, lo and hi are both 0 and mid is 3. The check then leaves the
    // second letter in place.
    if (mid < n) FileOrder[1] = letters[mid];
    FileOrder[2] = letters[hi];
  }
  if (is_boundary_letter(m[lo])) {
    // A boundary letter goes last.
    for (std::size_t p = 0; p + 1 < n; ++p) FileOrder[p] = FileOrder[p + 1];
    FileOrder[n - 1] = letters[lo];
  }
}

void lowercase(std::string_view Text, std::string& Result) {
  // Result keeps its size. Text longer than Result is cut, and a shorter one is padded with
  // blanks.
  const std::size_t n = std::min(Text.size(), Result.size());
  Result.assign(Result.size(), ' ');
  for (std::size_t p = 0; p < n; ++p) Result[p] = lowered(Text[p]);
}

void uppercase(std::string_view Text, std::string& Result) {
  const std::size_t n = std::min(Text.size(), Result.size());
  Result.assign(Result.size(), ' ');
  for (std::size_t p = 0; p < n; ++p) Result[p] = raised(Text[p]);
}

}  // namespace tevanor
