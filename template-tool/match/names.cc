#include "names.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include "byte_order.h"

namespace {

bool begins(const OrderedBytes& a, const OrderedBytes& b) {
  return a.size <= b.size && memcmp(a.bytes, b.bytes, a.size) == 0;
}

}  // namespace

NameList::NameList(const char* const* arguments, size_t count) {
  // The arguments with a name, in their order.
  g_autofree OrderedBytes* candidates = g_new(OrderedBytes, count > 0 ? count : 1);
  g_autofree uint32_t* argument = g_new(uint32_t, count > 0 ? count : 1);
  size_t usable = 0;
  for (size_t i = 0; i < count; i++) {
    const char* equals = strchr(arguments[i], '=');
    if (equals && equals != arguments[i]) {
      candidates[usable] = OrderedBytes(arguments[i], static_cast<size_t>(equals - arguments[i]));
      argument[usable++] = static_cast<uint32_t>(i);
    }
  }
  // In byte order a name comes after every name that begins it, and equal
  // names in the order of the command line. The stack holds those that
  // begin the current one, with the earliest argument among them: a name
  // listed after one that begins it can never match.
  g_autofree uint32_t* sorted = g_new(uint32_t, usable > 0 ? usable : 1);  // into candidates
  sort_in_byte_order(candidates, usable, sorted);
  g_autofree bool* kept = g_new0(bool, usable > 0 ? usable : 1);             // by candidate
  g_autofree uint32_t* stack = g_new(uint32_t, usable > 0 ? usable : 1);     // into candidates
  g_autofree uint32_t* earliest = g_new(uint32_t, usable > 0 ? usable : 1);  // argument
  size_t depth = 0;
  for (size_t i = 0; i < usable; i++) {
    const uint32_t c = sorted[i];
    while (depth > 0 && !begins(candidates[stack[depth - 1]], candidates[c]))
      depth--;
    if (depth > 0 && earliest[depth - 1] < argument[c])
      continue;
    kept[c] = true;
    stack[depth] = c;
    earliest[depth] = argument[c];
    depth++;
  }

  names_.reset(g_new(Name, usable > 0 ? usable : 1));
  g_autofree size_t* value_sizes = g_new(size_t, usable > 0 ? usable : 1);  // by candidate
  size_t values_size = 0;
  for (size_t c = 0; c < usable; c++) {
    if (!kept[c])
      continue;
    value_sizes[c] = strlen(candidates[c].bytes + candidates[c].size + 1);
    values_size += value_sizes[c] + kValuePadding;
  }
  values_.reset(static_cast<char*>(g_malloc0(values_size > 0 ? values_size : 1)));
  char* next_value = values_.get();
  g_autofree uint32_t* index = g_new(uint32_t, usable > 0 ? usable : 1);  // by candidate
  for (size_t c = 0; c < usable; c++) {
    if (!kept[c])
      continue;
    index[c] = static_cast<uint32_t>(count_);
    Name& name = names_[count_++];
    name.bytes = candidates[c].bytes;
    name.size = candidates[c].size;
    name.value_size = value_sizes[c];
    name.value =
        static_cast<const char*>(memcpy(next_value, name.bytes + name.size + 1, name.value_size));
    next_value += name.value_size + kValuePadding;
    longest_ = std::max(longest_, name.size);
    const unsigned char first = static_cast<unsigned char>(name.bytes[0]);
    first_bytes_[first / 64] |= uint64_t{1} << first % 64;
  }
  in_byte_order_.reset(g_new(uint32_t, count_ > 0 ? count_ : 1));
  size_t next = 0;
  for (size_t i = 0; i < usable; i++) {
    if (kept[sorted[i]])
      in_byte_order_[next++] = index[sorted[i]];
  }
}
