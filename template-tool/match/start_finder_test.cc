#include "start_finder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

// Every position's first listed name, name by name.
std::vector<std::pair<size_t, size_t>> plainly(const NameList& names, const std::string& text,
                                               size_t begin, size_t end, size_t text_end) {
  std::vector<std::pair<size_t, size_t>> starts;
  for (size_t s = begin; s < end && text[s] != '\0'; s++) {
    for (size_t i = 0; i < names.count(); i++) {
      const std::string_view name(names[i].bytes, names[i].size);
      if (s + name.size() <= text_end && text.compare(s, name.size(), name) == 0) {
        starts.emplace_back(s, i);
        break;
      }
    }
  }
  return starts;
}

// The table, wide and narrow, and the tree it falls back on when the table
// would be too big, in one lane, four and many, against looking at every
// name at every position: what starts where, and where the first NUL is.
// One round in four the names all end in z, which the text holds a few
// times at most, now and then just past the stretch: stretches without it
// hold no start and are not read through.
TEST(StartFinder, AgreesWithLookingEverywhere) {
  std::mt19937 random(31);
  auto pick = [&random](size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(random);
  };
  auto letters = [&](const std::string& alphabet, size_t size) {
    std::string w(size, ' ');
    for (char& c : w)
      c = alphabet[pick(0, alphabet.size() - 1)];
    return w;
  };
  for (int round = 0; round < 300; round++) {
    const std::string alphabet = round % 2 ? "ab" : "ab\xff@";
    std::vector<std::string> owned;
    const bool rare_end = round % 4 == 3;
    for (size_t i = 0, count = pick(1, 60); i < count; i++)
      owned.push_back(letters(alphabet, pick(rare_end ? 0 : 1, round % 3 ? 6 : 40)) +
                      (rare_end ? "z=v" : "=v"));
    std::vector<const char*> argv;
    for (const std::string& a : owned)
      argv.push_back(a.c_str());
    NameList names(argv.data(), argv.size());
    // Every tenth text long enough for the many lanes of a large table.
    std::string text =
        letters(alphabet + (round % 5 ? "" : "\0"s), pick(0, round % 10 == 9 ? 40000 : 3000));
    for (size_t i = 0, rare = rare_end && !text.empty() ? pick(0, 3) : 0; i < rare; i++)
      text[pick(0, text.size() - 1)] = 'z';
    const size_t begin = pick(0, text.size());
    const size_t end = pick(begin, text.size());
    if (rare_end && end + 3 < text.size() && pick(0, 1))
      text[end + pick(0, 2)] = 'z';  // ending names that start before end
    const size_t text_end = pick(end, text.size());
    const auto want = plainly(names, text, begin, end, text_end);
    const size_t nul = text.find('\0', begin);
    struct Way {
      size_t most, many_from, narrow_rows;
      const char* name;
    };
    const Way ways[] = {
        {StartFinder::kMostTableBytes, StartFinder::kManyLanesFromBytes, 0, "table"},
        {StartFinder::kMostTableBytes, 0, 0, "table, many lanes"},
        {StartFinder::kMostTableBytes, 0, StartFinder::kMostNarrowRows, "narrow table"},
        {0, 0, 0, "tree"}};
    for (const Way& way : ways) {
      StartFinder finder;
      ASSERT_TRUE(finder.build(names, way.most, way.many_from, way.narrow_rows));
      std::vector<Start> out(end - begin + 1);
      const char* found_nul = nullptr;
      const size_t n = finder.find(text.data() + begin, text.data() + end, text.data() + text_end,
                                   out.data(), &found_nul);
      std::vector<std::pair<size_t, size_t>> got;
      for (size_t i = 0; i < n && (!found_nul || begin + out[i].offset < nul); i++)
        got.emplace_back(begin + out[i].offset, out[i].name);
      EXPECT_EQ(got, want) << "round " << round << " " << way.name;
      EXPECT_EQ(found_nul ? found_nul - text.data() : -1,
                nul < end ? static_cast<ptrdiff_t>(nul) : -1)
          << "round " << round;
    }
  }
}

}  // namespace
