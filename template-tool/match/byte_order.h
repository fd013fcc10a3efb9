// Byte strings without NUL bytes put in byte order (a string before those it
// begins) mostly by their first eight bytes read as one number, so that
// thousands of names are sorted by numbers rather than by memcmp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bits.h"

struct OrderedBytes {
  uint64_t head;  // the first eight bytes, the first most significant, zeros past the end
  const char* bytes;
  size_t size;

  OrderedBytes() = default;
  OrderedBytes(const char* b, size_t n) : head(0), bytes(b), size(n) {
    if (n >= 8) {
      memcpy(&head, b, sizeof head);
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
      head = __builtin_bswap64(head);
#endif
      return;
    }
    for (size_t k = 0; k < n; k++)
      head = head << 8 | static_cast<unsigned char>(b[k]);
    if (n > 0)
      head <<= 8 * (8 - n);
  }
};

// Negative, zero or positive as a comes before, is, or comes after b. Equal
// heads mean equal first eight bytes, or the same string of fewer: a NUL in
// the head is always past a string's end.
inline int compare(const OrderedBytes& a, const OrderedBytes& b) {
  if (a.head != b.head)
    return a.head < b.head ? -1 : 1;
  const size_t shorter = a.size < b.size ? a.size : b.size;
  if (shorter > 8) {
    const int c = memcmp(a.bytes + 8, b.bytes + 8, shorter - 8);
    if (c != 0)
      return c;
  }
  return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
}

// Fills order with 0 to count - 1, the indices of strings in byte order,
// equal strings in the order of their indices. Many strings are sorted by
// their heads a byte at a time, least significant first (no comparisons to
// mispredict), and only strings of eight bytes or more whose heads are
// alike are compared.
void sort_in_byte_order(const OrderedBytes* strings, size_t count, uint32_t* order);

// How many of the first size bytes of a and b are the same, found eight at a
// time.
inline size_t shared_prefix(const char* a, const char* b, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t x, y;
    memcpy(&x, a + i, 8);
    memcpy(&y, b + i, 8);
    if (x != y) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      return i + static_cast<size_t>(__builtin_clzll(x ^ y)) / 8;
#else
      return i + static_cast<size_t>(lowest_set_bit(x ^ y)) / 8;
#endif
    }
  }
  while (i < size && a[i] == b[i])
    i++;
  return i;
}
