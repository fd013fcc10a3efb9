#include "byte_order.h"

#include <glib.h>

#include <algorithm>

namespace {

// Fewer strings are sorted by comparing them.
constexpr size_t kLeastByHeads = 64;

struct Head {
  uint64_t head;
  uint32_t index;
};

void sort_by_comparing(const OrderedBytes* strings, uint32_t* begin, uint32_t* end) {
  std::sort(begin, end, [strings](uint32_t a, uint32_t b) {
    const int c = compare(strings[a], strings[b]);
    return c != 0 ? c < 0 : a < b;
  });
}

}  // namespace

void sort_in_byte_order(const OrderedBytes* strings, size_t count, uint32_t* order) {
  for (size_t i = 0; i < count; i++)
    order[i] = static_cast<uint32_t>(i);
  if (count < kLeastByHeads) {
    sort_by_comparing(strings, order, order + count);
    return;
  }
  g_autofree Head* heads = g_new(Head, count);
  g_autofree Head* spare = g_new(Head, count);
  uint32_t counts[8][256] = {};  // by pass, of each byte
  for (size_t i = 0; i < count; i++) {
    const uint64_t head = strings[i].head;
    heads[i] = {head, static_cast<uint32_t>(i)};
    counts[0][head & 0xff]++;
    counts[1][head >> 8 & 0xff]++;
    counts[2][head >> 16 & 0xff]++;
    counts[3][head >> 24 & 0xff]++;
    counts[4][head >> 32 & 0xff]++;
    counts[5][head >> 40 & 0xff]++;
    counts[6][head >> 48 & 0xff]++;
    counts[7][head >> 56]++;
  }
  // Each pass keeps the order of the one before among equal bytes.
  for (int pass = 0; pass < 8; pass++) {
    uint32_t* at = counts[pass];
    if (at[heads[0].head >> 8 * pass & 0xff] == count)
      continue;  // one byte for all
    uint32_t next = 0;
    for (int b = 0; b < 256; b++) {
      const uint32_t n = at[b];
      at[b] = next;
      next += n;
    }
    const int shift = 8 * pass;
    for (size_t i = 0; i < count; i++)
      spare[at[heads[i].head >> shift & 0xff]++] = heads[i];
    std::swap(heads, spare);
  }
  for (size_t i = 0; i < count; i++)
    order[i] = heads[i].index;
  // Alike heads are the same string unless their last byte is past its end.
  for (size_t i = 0; i < count;) {
    size_t j = i + 1;
    while (j < count && heads[j].head == heads[i].head)
      j++;
    if (j - i > 1 && (heads[i].head & 0xff) != 0)
      sort_by_comparing(strings, order + i, order + j);
    i = j;
  }
}
