// Memory orders, file-order letters and the transposition between the
// caller's array and the file-order buffer.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ext_ncd_support_routines.hpp"

using namespace tevanor;

namespace {

// A name blank-padded to the width of a metadata name.
std::string blank_padded(std::string_view name, std::size_t width) {
  // extorderstr's names are compared against this padding to 80 characters.
  std::string padded(name);
  padded.append(width - name.size(), ' ');
  return padded;
}

// Every memory order the routines accept: three-letter orders, two-letter ones, the s and e
// boundary forms, and the single "z", "c" and "0".
const char* const kAllOrders[] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx", "xsz",
                                  "xez", "ysz", "yez", "xy",  "yx",  "xs",  "xe",
                                  "ys",  "ye",  "z",   "c",   "0"};

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(MemoryOrder, NumberOfDimensions) {
  const std::map<std::string, std::int32_t> expected = {
      {"xyz", 3}, {"xzy", 3}, {"yxz", 3}, {"yzx", 3}, {"zxy", 3}, {"zyx", 3}, {"xsz", 3},
      {"xez", 3}, {"ysz", 3}, {"yez", 3}, {"xy", 2},  {"yx", 2},  {"xs", 2},  {"xe", 2},
      {"ys", 2},  {"ye", 2},  {"z", 1},   {"c", 1},   {"0", 0}};
  for (const auto& [order, ndim] : expected) {
    // Each order is tried as given, in upper case and with trailing blanks; all must give the same
    // count.
    for (const std::string& text : {order, upper(order), order + "   "}) {
      std::int32_t n = -1, status = -1;
      getdim(text, n, status);
      EXPECT_EQ(status, STATUS_OK) << text;
      EXPECT_EQ(n, ndim) << text;
    }
  }
  std::int32_t n = 3, status = 0;
  // Only the first three characters are read, so "XYZW" is accepted as XYZ.
  getdim("XYZW", n, status);  // the first three characters count
  EXPECT_EQ(status, STATUS_OK);
  // An unknown letter, a leading blank, an empty string and an inner blank are all refused, and n
  // keeps its 7.
  for (const char* bad : {"abc", " xy", "", "x y"}) {
    n = 7;
    getdim(bad, n, status);
    EXPECT_EQ(status, STATUS_BAD_MEMORY_ORDER) << bad;
    EXPECT_EQ(n, 7);
  }
}

TEST(MemoryOrder, VectorsIntoFileOrder) {
  // Permutes a vector given in memory order into file order. For "yzx" the memory dimensions are
  // y, z, x; file order x, y, z takes the third, first and second entries, giving {3,1,2}.
  // Boundary orders such as "ysz" stay unchanged.
  const std::map<std::string, std::array<int, 3>> expected = {
      {"xyz", {1, 2, 3}}, {"XZY", {1, 3, 2}}, {"yxz", {2, 1, 3}}, {"yzx", {3, 1, 2}},
      {"zxy", {2, 3, 1}}, {"zyx", {3, 2, 1}}, {"ysz", {1, 2, 3}}, {"yx", {2, 1, 3}},
      {"ye", {1, 2, 3}}};
  for (const auto& [order, file] : expected) {
    std::int32_t v[3] = {1, 2, 3}, status = -1;
    extorder(order, v, status);
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ((std::array<int, 3>{v[0], v[1], v[2]}), file) << order;
  }
  std::int32_t v[3] = {1, 2, 3}, status = 0;
  extorder("abc", v, status);
  EXPECT_EQ(status, STATUS_BAD_MEMORY_ORDER);
  EXPECT_EQ(v[1], 2);

  const std::string names[3] = {"bottom_top", "south_north", "west_east"};
  std::array<std::string, 3> result;
  // The same permutation applies to names: for "zyx" the third name, west_east, comes first.
  extorderstr("zyx", names, result, status);
  EXPECT_EQ(result[0], blank_padded("west_east", 80));
  EXPECT_EQ(result[2], blank_padded("bottom_top", 80));
}

TEST(MemoryOrder, FileOrderLetters) {
  // For x, y and z orders, reorder sorts the letters, keeps each letter's case and pads to 3 ("yX"
  // gives "Xy "). Orders with s or e and the single letters come back unchanged apart from
  // padding.
  const std::pair<const char*, const char*> cases[] = {
      {"ZYX", "XYZ"}, {"yX", "Xy "}, {"xs", "xs "}, {"zxy", "xyz"}, {"yzX", "Xyz"},
      {"xsz", "xsz"}, {"YEZ", "YEZ"}, {"0", "0  "}, {"z  ", "z  "}, {"ys", "ys "},
      {"yx", "xy "}, {"XY ", "XY "}};
  for (const auto& [order, file] : cases) {
    std::string result;
    reorder(order, result);
    EXPECT_EQ(result, file) << order;
  }
}

TEST(MemoryOrder, CaseConversion) {
  // The result keeps its own length, so shorter input is blank-padded ("XY" into 3 gives "xy ")
  // and longer input is cut.
  std::string r3(3, '?'), r5(5, '?'), r2(2, '?');
  lowercase("XYZ", r3);
  EXPECT_EQ(r3, "xyz");
  lowercase("XY", r3);
  EXPECT_EQ(r3, "xy ");
  lowercase("ABCD", r3);
  EXPECT_EQ(r3, "abc");
  uppercase("x0z", r5);
  EXPECT_EQ(r5, "X0Z  ");
  uppercase("xyz", r2);
  EXPECT_EQ(r2, "XY");
}

// A caller's array of values 100 x + 10 y + z, its dimensions in memory
// order, with X = 4, Y = 3, Z = 2 points (for boundary letters s and e the
// second dimension has 3 points).
struct Layout {
  std::string order;                   // upper case
  std::vector<char> letters;           // memory-order dimension letters
  std::array<std::int32_t, 3> extent;  // per memory-order dimension (1 when absent)
};

Layout layout_of(const std::string& order) {
  // An unknown letter, such as in "0", adds no letter and keeps extent 1 at its position, so the
  // array is a single point.
  Layout layout{upper(order), {}, {1, 1, 1}};
  const std::map<char, int> extent = {{'X', 4}, {'Y', 3}, {'Z', 2}, {'S', 3}, {'E', 3}, {'C', 5}};
  for (std::size_t p = 0; p < layout.order.size(); ++p) {
    const char c = layout.order[p];
    if (extent.count(c) == 0) continue;
    layout.letters.push_back(c);
    layout.extent[p] = extent.at(c);
  }
  return layout;
}

// X and C count hundreds, Y tens and all other letters units, so each value spells its indices; x
// 4, y 2, z 1 in "xyz" gives 421.
float code(char letter, int index) {
  switch (letter) {
    case 'X': case 'C': return 100.0f * index;
    case 'Y': return 10.0f * index;
    default: return 1.0f * index;
  }
}

std::vector<float> filled_field(const Layout& l) {
  std::vector<float> field;
  // The first memory dimension runs fastest, which is the caller's column-major layout.
  for (int k = 1; k <= l.extent[2]; ++k)
    for (int j = 1; j <= l.extent[1]; ++j)
      for (int i = 1; i <= l.extent[0]; ++i) {
        const int idx[3] = {i, j, k};
        float value = 0;
        for (std::size_t p = 0; p < l.letters.size(); ++p) value += code(l.letters[p], idx[p]);
        field.push_back(value);
      }
  return field;
}

// The section passed is the whole array (1..extent in each dimension), so the buffer receives
// every point. w is 1 here for floats and 2 for doubles.
void copy(const std::string& io, const std::string& order, const Layout& l, void* field,
          void* buffer, std::int32_t w = 1) {
  transpose(io, order, w, field, 1, l.extent[0], 1, l.extent[1], 1, l.extent[2], buffer, 1, 1,
            1, 1, 1, 1, 1, l.extent[0], 1, l.extent[1], 1, l.extent[2]);
}

// Every memory order: the buffer holds the section in file order (the
// first file-order letter fastest), and reading it back restores the array.
TEST(Transpose, EveryOrderInFileOrderAndBack) {
  for (const char* name : kAllOrders) {
    const Layout l = layout_of(name);
    const std::vector<float> field = filled_field(l);
    std::vector<float> buffer(field.size(), -1.0f);
    std::vector<float> back(field.size(), -1.0f);
    copy("write", l.order, l, const_cast<float*>(field.data()), buffer.data());
    std::string file_order;
    reorder(l.order, file_order);
    // Walk the buffer in file order and check each value's code.
    std::array<int, 3> file_extent{1, 1, 1};
    std::vector<char> file_letters;
    // For each file-order letter this finds the memory dimension with the same letter and takes
    // its extent; "zyx" with extents (2,3,4) gets file extents (4,3,2). l.order is upper case and
    // reorder keeps case, so the letters match.
    for (std::size_t p = 0; p < l.letters.size(); ++p) {
      file_letters.push_back(file_order[p]);
      for (std::size_t q = 0; q < l.letters.size(); ++q) {
        if (l.letters[q] == file_order[p]) file_extent[p] = l.extent[q];
      }
    }
    std::size_t position = 0;
    // The expected buffer is walked with the first file-order letter fastest, rebuilding each
    // value from its file-order indices.
    for (int c = 1; c <= file_extent[2]; ++c)
      for (int b = 1; b <= file_extent[1]; ++b)
        for (int a = 1; a <= file_extent[0]; ++a, ++position) {
          const int idx[3] = {a, b, c};
          float value = 0;
          for (std::size_t p = 0; p < file_letters.size(); ++p) {
            value += code(file_letters[p], idx[p]);
          }
          ASSERT_EQ(buffer[position], value) << name << " at " << position;
        }
    copy("read", l.order, l, back.data(), buffer.data());
    EXPECT_EQ(back, field) << name;
    // The lower-case order mirrors, and also comes back unchanged.
    copy("write", name, l, const_cast<float*>(field.data()), buffer.data());
    std::fill(back.begin(), back.end(), -1.0f);
    copy("read", name, l, back.data(), buffer.data());
    EXPECT_EQ(back, field) << name;
  }
}

TEST(Transpose, PlainCopyAndMirroredPoints) {
  const Layout l = layout_of("xyz");
  const std::vector<float> field = filled_field(l);
  std::vector<float> buffer(field.size());
  // "XYZ" is already file order in upper case, so the buffer is an exact copy.
  copy("write", "XYZ", l, const_cast<float*>(field.data()), buffer.data());
  EXPECT_EQ(buffer, field);

  float pair[2] = {10, 20}, mirrored[2] = {0, 0};
  // The lower-case x over 2 points runs mirrored, so 10 and 20 swap places.
  transpose("write", "xyz", 1, pair, 1, 2, 1, 1, 1, 1, mirrored, 1, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1,
            1);
  EXPECT_EQ(mirrored[0], 20);
  EXPECT_EQ(mirrored[1], 10);
}

TEST(Transpose, ReversedOrderAndMixedCase) {
  // Field(z, y, x) with extents (2, 3, 4).
  const Layout l = layout_of("zyx");
  const std::vector<float> field = filled_field(l);
  // The field stores z fastest, so the strides are 1 for z, 2 for y and 6 for x.
  auto at = [&](int z, int y, int x) { return field[(z - 1) + (y - 1) * 2 + (x - 1) * 6]; };
  std::vector<float> buffer(field.size());
  // The second write overwrites the first, so only the upper-case "ZYX" result is checked below.
  copy("write", "zyx", l, const_cast<float*>(field.data()), buffer.data());
  copy("write", "ZYX", l, const_cast<float*>(field.data()), buffer.data());
  for (int z = 1; z <= 2; ++z)
    for (int y = 1; y <= 3; ++y)
      for (int x = 1; x <= 4; ++x) {
        // In the buffer x runs fastest, with stride 4 for y and 12 for z.
        EXPECT_EQ(buffer[(x - 1) + (y - 1) * 4 + (z - 1) * 12], at(z, y, x));
      }
  // "zyX" has the file-order letters "Xyz": the second and third section
  // indices (here y and x) run mirrored.
  copy("write", "zyX", l, const_cast<float*>(field.data()), buffer.data());
  for (int z = 1; z <= 2; ++z)
    for (int y = 1; y <= 3; ++y)
      for (int x = 1; x <= 4; ++x) {
        // The mirrored indices run y to 4 - y and x to 5 - x, so buffer point x 1, y 1 holds the
        // field value at y 3, x 4.
        EXPECT_EQ(buffer[(x - 1) + (y - 1) * 4 + (z - 1) * 12], at(z, 4 - y, 5 - x));
      }
}

TEST(Transpose, OneValueOneDimensionAndUnknownOrders) {
  float value = 7.5f, out = 0;
  // "0" copies a single value. "C" copies a line straight, "c" reverses it, and an unknown order
  // like "abc" leaves the output alone.
  transpose("write", "0", 1, &value, 1, 1, 1, 1, 1, 1, &out, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(out, 7.5f);
  float line[3] = {1, 2, 3}, copied[3] = {0, 0, 0};
  transpose("write", "C", 1, line, 1, 3, 1, 1, 1, 1, copied, 1, 3, 1, 1, 1, 1, 1, 3, 1, 1, 1, 1);
  EXPECT_EQ(std::vector<float>(copied, copied + 3), (std::vector<float>{1, 2, 3}));
  transpose("write", "c", 1, line, 1, 3, 1, 1, 1, 1, copied, 1, 3, 1, 1, 1, 1, 1, 3, 1, 1, 1, 1);
  EXPECT_EQ(std::vector<float>(copied, copied + 3), (std::vector<float>{3, 2, 1}));
  float untouched[3] = {9, 9, 9};
  transpose("write", "abc", 1, line, 1, 3, 1, 1, 1, 1, untouched, 1, 3, 1, 1, 1, 1, 1, 3, 1, 1, 1,
            1);
  EXPECT_EQ(untouched[0], 9);
}

TEST(Transpose, SectionOfALargerArray) {
  // A 4 x 3 array; the section 2..3 x 2..3 read from a 2 x 2 buffer.
  std::vector<float> field(12, -1.0f);
  // The buffer fills x 2..3 and y 2..3 of the 4-wide array at indices (x-1)+(y-1)*4, that is 5, 6,
  // 9 and 10; every other element keeps -1.
  const float buffer[4] = {1, 2, 3, 4};
  transpose("read", "XY", 1, field.data(), 1, 4, 1, 3, 1, 1, const_cast<float*>(buffer), 1, 2, 1,
            2, 1, 1, 2, 3, 2, 3, 1, 1);
  const std::vector<float> expected = {-1, -1, -1, -1, -1, 1, 2, -1, -1, 3, 4, -1};
  EXPECT_EQ(field, expected);
  // The same through "yx": the buffer is in x-y order.
  std::fill(field.begin(), field.end(), -1.0f);
  // For "yx" the memory bounds list y first (1..3), then x (1..4), matching Field(y, x).
  transpose("read", "yx", 1, field.data(), 1, 3, 1, 4, 1, 1, const_cast<float*>(buffer), 1, 2, 1,
            2, 1, 1, 2, 3, 2, 3, 1, 1);
  // Field(y, x) is 3 x 4. The section point (y 2, x 2) is buffer value 1;
  // both file-order letters are lower case, so it lands on Field(y 3, x 3).
  EXPECT_EQ(field[(3 - 1) + (3 - 1) * 3], 1);
  // Buffer value 2 is the section point (y 2, x 3); it lands on (y 3, x 2).
  EXPECT_EQ(field[(3 - 1) + (2 - 1) * 3], 2);
}

TEST(Transpose, DoublesAndNarrowing) {
  // With w 2 the doubles go out and come back exactly.
  const double values[3] = {1.25, 2.5, 1.0 / 3.0};
  double twice[3] = {0, 0, 0};
  double buffer8[3];
  transpose("write", "Z", 2, const_cast<double*>(values), 1, 3, 1, 1, 1, 1, buffer8, 1, 3, 1, 1,
            1, 1, 1, 3, 1, 1, 1, 1);
  transpose("read", "Z", 2, twice, 1, 3, 1, 1, 1, 1, buffer8, 1, 3, 1, 1, 1, 1, 1, 3, 1, 1, 1, 1);
  EXPECT_EQ(std::vector<double>(twice, twice + 3), std::vector<double>(values, values + 3));

  float buffer4[3];
  // transposetor4 rounds doubles to floats on write and widens them on read, so 1/3 comes back as
  // its float value.
  transposetor4("write", "Z", 1, const_cast<double*>(values), 1, 3, 1, 1, 1, 1, buffer4, 1, 3, 1,
                1, 1, 1, 1, 3, 1, 1, 1, 1);
  EXPECT_EQ(buffer4[2], static_cast<float>(1.0 / 3.0));
  double widened[3];
  transposetor4("read", "Z", 1, widened, 1, 3, 1, 1, 1, 1, buffer4, 1, 3, 1, 1, 1, 1, 1, 3, 1, 1,
                1, 1);
  EXPECT_EQ(widened[2], static_cast<double>(static_cast<float>(1.0 / 3.0)));
}

}  // namespace
