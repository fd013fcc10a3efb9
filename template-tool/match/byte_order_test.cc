#include "byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string kAlphabets[] = {"ab", "a\x7f\x80\xff", "abcdefghijklmnopqrstuvwxyz"};

// Numbers and bytes drawn at random, the same for the same seed.
class Draw {
 public:
  explicit Draw(unsigned seed) : random_(seed) {}
  size_t pick(size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(random_);
  }
  char from(const std::string& alphabet) { return alphabet[pick(0, alphabet.size() - 1)]; }

 private:
  std::mt19937 random_;
};

// Strings that share long beginnings, differ in high bytes or only in
// length, against the standard library's byte order.
TEST(ByteOrder, AgreesWithStringOrder) {
  Draw draw(8);
  for (int round = 0; round < 20000; round++) {
    const std::string& alphabet = kAlphabets[round % 3];
    std::string a(draw.pick(0, 24), ' ');
    for (char& c : a)
      c = draw.from(alphabet);
    std::string b = a.substr(0, draw.pick(0, a.size()));
    for (size_t i = 0, more = draw.pick(0, 24); i < more; i++)
      b += draw.from(alphabet);
    if (round % 2)
      std::swap(a, b);
    const int want = std::string_view(a).compare(b);
    const int got = compare(OrderedBytes(a.data(), a.size()), OrderedBytes(b.data(), b.size()));
    EXPECT_EQ((got > 0) - (got < 0), (want > 0) - (want < 0)) << '"' << a << "\" \"" << b << '"';
    size_t shared = 0;
    while (shared < a.size() && shared < b.size() && a[shared] == b[shared])
      shared++;
    EXPECT_EQ(shared_prefix(a.data(), b.data(), std::min(a.size(), b.size())), shared)
        << '"' << a << "\" \"" << b << '"';
  }
}

// Sets below and above the size sorted by heads, with equal strings, heads
// alike past which strings differ, and heads whose bytes are all one at
// some places: the order of a stable sort by the standard library.
TEST(ByteOrder, SortsAsAStableSort) {
  Draw draw(9);
  for (int round = 0; round < 60; round++) {
    const std::string& alphabet = kAlphabets[round % 3];
    const std::string common(draw.pick(0, 2) * 4, 'x');  // a beginning all share
    std::vector<std::string> strings(draw.pick(1, round % 2 ? 40 : 3000));
    for (std::string& s : strings) {
      s = common;
      for (size_t i = 0, n = draw.pick(1, 20); i < n; i++)
        s += draw.from(alphabet);
      if (draw.pick(0, 9) == 0)
        s = strings[draw.pick(0, strings.size() - 1)];  // maybe empty yet
      if (s.empty())
        s = "a";
    }
    std::vector<OrderedBytes> ordered;
    for (const std::string& s : strings)
      ordered.emplace_back(s.data(), s.size());
    std::vector<uint32_t> want(strings.size());
    std::iota(want.begin(), want.end(), 0);
    std::stable_sort(want.begin(), want.end(), [&strings](uint32_t a, uint32_t b) {
      return std::string_view(strings[a]) < std::string_view(strings[b]);
    });
    std::vector<uint32_t> got(strings.size());
    sort_in_byte_order(ordered.data(), ordered.size(), got.data());
    EXPECT_EQ(got, want) << strings.size() << " strings, round " << round;
  }
}

}  // namespace
