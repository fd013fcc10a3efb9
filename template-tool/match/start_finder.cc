#include "start_finder.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "byte_order.h"

namespace {

constexpr uint32_t kNone = UINT32_MAX;
// Stretches shorter than this, per lane, are read in one lane.
constexpr size_t kShortestLane = 256;
// Places of each name looked at before its length is: a loop that runs
// as long as each name mispredicts its end once a name.
constexpr size_t kPlacesAtOnce = 16;

// count Ts, or nullptr when memory runs out.
template <typename T>
T* try_new(size_t count) {
  return static_cast<T*>(g_try_malloc_n(count > 0 ? count : 1, sizeof(T)));
}

// The bits of a row's index: a class for NUL, one for each byte used and
// one for all other bytes.
int class_shift(const bool used[256]) {
  int classes = 1;
  for (int b = 1; b < 256; b++)
    classes += used[b];
  if (classes < 256)
    classes++;
  int shift = 0;
  while ((1 << shift) < classes)
    shift++;
  return shift;
}

}  // namespace

size_t StartFinder::most_table_entries(const NameList& names) {
  // The first sixteen places of every name are read without a branch: past
  // the end of a shorter one, the kAfterName that follows it.
  bool used[256] = {};
  size_t total = 0;
  for (size_t i = 0; i < names.count(); i++) {
    const Name& name = names[i];
#pragma GCC unroll 16
    for (size_t k = 0; k < kPlacesAtOnce; k++)
      used[static_cast<unsigned char>(name.bytes[k < name.size ? k : name.size])] = true;
    for (size_t k = kPlacesAtOnce; k < name.size; k++)
      used[static_cast<unsigned char>(name.bytes[k])] = true;
    total += name.size;
  }
  used[kAfterName] = false;
  // A node for every byte of the names at most, the root and the row after
  // a NUL.
  return (total + 2) << class_shift(used);
}

bool StartFinder::build(const NameList& names, size_t most_table_bytes,
                        size_t many_lanes_from_bytes, size_t most_narrow_rows) {
  const size_t count = names.count();
  size_t total = 0;
  for (size_t i = 0; i < count; i++)
    total += names[i].size;
  // The names reversed, in byte order.
  g_autofree char* reversed = try_new<char>(total);
  g_autofree OrderedBytes* by_name = try_new<OrderedBytes>(count);
  g_autofree uint32_t* order = try_new<uint32_t>(count);  // of the reversed names
  // The tree: a node for every distinct ending of a name.
  const size_t most = total + 1;
  g_autofree uint32_t* parent = try_new<uint32_t>(most);
  g_autofree unsigned char* byte = try_new<unsigned char>(most);
  g_autofree uint32_t* own = try_new<uint32_t>(most);
  g_autofree uint32_t* path = try_new<uint32_t>(names.longest() + 1);
  if (!reversed || !by_name || !order || !parent || !byte || !own || !path)
    return false;
  size_t next = 0;
  for (size_t i = 0; i < count; i++) {
    char* r = reversed + next;
    for (size_t k = names[i].size; k-- > 0;)
      reversed[next++] = names[i].bytes[k];
    by_name[i] = OrderedBytes(r, names[i].size);
  }
  sort_in_byte_order(by_name, count, order);
  // Sorted, each reversed name shares a beginning with the one before it
  // and adds nodes for the rest; so a node's children come in byte order.
  uint32_t nodes = 1;
  parent[0] = 0;
  own[0] = kNone;
  path[0] = 0;
  for (size_t i = 0; i < count; i++) {
    const char* r = by_name[order[i]].bytes;
    const size_t size = by_name[order[i]].size;
    size_t shared = 0;
    if (i > 0) {
      const OrderedBytes& before = by_name[order[i - 1]];
      shared = shared_prefix(before.bytes, r, std::min(before.size, size));
    }
    for (size_t k = shared; k < size; k++) {
      parent[nodes] = path[k];
      byte[nodes] = static_cast<unsigned char>(r[k]);
      own[nodes] = kNone;
      path[k + 1] = nodes++;
    }
    own[path[size]] = order[i];
  }

  // Children by node, in byte order.
  first_child_.reset(try_new<uint32_t>(nodes + 1));
  child_byte_.reset(try_new<unsigned char>(nodes));
  child_node_.reset(try_new<uint32_t>(nodes));
  fail_.reset(try_new<uint32_t>(nodes));
  node_name_.reset(try_new<uint32_t>(nodes));
  g_autofree uint32_t* queue = try_new<uint32_t>(nodes);
  if (!first_child_ || !child_byte_ || !child_node_ || !fail_ || !node_name_ || !queue)
    return false;
  memset(first_child_.get(), 0, (nodes + 1) * sizeof(uint32_t));
  for (uint32_t v = 1; v < nodes; v++)
    first_child_[parent[v] + 1]++;
  for (uint32_t v = 0; v < nodes; v++)
    first_child_[v + 1] += first_child_[v];
  {
    g_autofree uint32_t* filled = try_new<uint32_t>(nodes);
    if (!filled)
      return false;
    memcpy(filled, first_child_.get(), nodes * sizeof(uint32_t));
    for (uint32_t v = 1; v < nodes; v++) {
      const uint32_t slot = filled[parent[v]]++;
      child_byte_[slot] = byte[v];
      child_node_[slot] = v;
    }
  }
  nodes_ = nodes;

  // Breadth first, each node's failure link is the longest proper ending of
  // its bytes that is in the tree, and the name that starts where it is
  // reached is the first listed among its own and its failure link's.
  size_t head = 0, tail = 0;
  queue[tail++] = 0;
  fail_[0] = 0;
  node_name_[0] = kNone;
  while (head < tail) {
    const uint32_t u = queue[head++];
    for (uint32_t slot = first_child_[u]; slot < first_child_[u + 1]; slot++) {
      const uint32_t v = child_node_[slot];
      uint32_t f = 0;
      if (u != 0) {
        f = next_slowly(fail_[u], child_byte_[slot]);
      }
      fail_[v] = f;
      node_name_[v] = std::min(own[v], node_name_[f]);
      queue[tail++] = v;
    }
  }
  longest_ = names.longest();
  bool ends_in[256] = {};
  for (size_t i = 0; i < count; i++)
    ends_in[static_cast<unsigned char>(names[i].bytes[names[i].size - 1])] = true;
  last_byte_count_ = 0;
  if (std::count(ends_in, ends_in + 256, true) <= kMostLastBytes) {
    for (int b = 1; b < 256; b++) {
      if (ends_in[b])
        last_bytes_[last_byte_count_++] = static_cast<unsigned char>(b);
    }
  }

  // The table, when it fits: the rows where a name starts first, so that one
  // comparison tells a state that needs a look from one that does not.
  bool used[256] = {};
  for (uint32_t v = 1; v < nodes; v++)
    used[byte[v]] = true;
  int classes = 1;  // NUL is 0
  for (int b = 1; b < 256; b++) {
    if (used[b])
      classes_[b] = static_cast<uint8_t>(classes++);
  }
  if (classes < 256) {
    for (int b = 1; b < 256; b++) {
      if (!used[b])
        classes_[b] = static_cast<uint8_t>(classes);
    }
  }
  shift_ = class_shift(used);
  // Rows where no name starts come first, the root's at 0; then, from the
  // first power of two past them, a row for after a NUL and the rows where
  // names start. So a state at or past special_ needs a look: for a few
  // states at once, one OR and one test tell.
  const size_t stride = size_t{1} << shift_;
  size_t plain = 0;
  for (size_t i = 0; i < nodes; i++)
    plain += node_name_[queue[i]] == kNone;
  const size_t matches = nodes - plain;
  uint64_t special = stride;
  while (special < uint64_t{plain} << shift_)
    special *= 2;
  if ((uint64_t{plain + 1 + matches} << shift_) * sizeof(uint32_t) > most_table_bytes ||
      special + (uint64_t{1 + matches} << shift_) > UINT32_MAX)
    return true;
  const size_t entries = special + ((1 + matches) << shift_);
  many_lanes_ = entries * sizeof(uint32_t) >= many_lanes_from_bytes;
  // A table too large for the nearest caches takes half the room where
  // its rows can be told by 16 bits: an entry is then the next row's
  // number, not its offset, and the rows need no gap before the special
  // ones (10,000 words: 6.6 MB of rows read, 3.3 MB narrow).
  const size_t rows = plain + 1 + matches;
  const bool narrow = many_lanes_ && rows <= std::min(most_narrow_rows, kMostNarrowRows);
  g_autofree uint32_t* row_of = try_new<uint32_t>(nodes);  // what an entry holds
  g_autofree uint32_t* names_of = try_new<uint32_t>(1 + matches);
  if (!row_of || !names_of)
    return true;
  // Rows where no name starts first; narrow, the special ones right after
  // them, each row its number.
  const size_t first_special = narrow ? plain : special;
  const int row_shift = narrow ? 0 : shift_;
  size_t next_plain = 0, next_special = 1;
  for (size_t i = 0; i < nodes; i++) {
    const uint32_t u = queue[i];
    if (node_name_[u] == kNone) {
      row_of[u] = static_cast<uint32_t>(next_plain++ << row_shift);
    } else {
      names_of[next_special] = node_name_[u];
      row_of[u] = static_cast<uint32_t>(first_special + (next_special++ << row_shift));
    }
  }
  names_of[0] = kNone;
  special_ = static_cast<uint32_t>(first_special);
  // Entries of either width; a row starts at what an entry holds, shifted
  // by the given amount.
  auto fill = [&](auto* table, int at_shift) {
    using Entry = std::remove_pointer_t<decltype(table)>;
    for (size_t i = 0; i < nodes; i++) {
      const uint32_t u = queue[i];
      Entry* row = table + (size_t{row_of[u]} << at_shift);
      if (u == 0) {
        for (size_t c = 0; c < stride; c++)
          row[c] = 0;
        row[0] = static_cast<Entry>(special_);  // NUL
      } else {
        memcpy(row, table + (size_t{row_of[fail_[u]]} << at_shift), stride * sizeof(Entry));
      }
      for (uint32_t slot = first_child_[u]; slot < first_child_[u + 1]; slot++)
        row[classes_[child_byte_[slot]]] = static_cast<Entry>(row_of[child_node_[slot]]);
    }
    // After a NUL all is as at the root.
    memcpy(table + (size_t{special_} << at_shift), table, stride * sizeof(Entry));
  };
  if (narrow) {
    g_autofree uint16_t* table = try_new<uint16_t>(rows << shift_);
    if (!table)
      return true;
    fill(table, shift_);
    narrow_table_.reset(static_cast<uint16_t*>(g_steal_pointer(&table)));
  } else {
    g_autofree uint32_t* table = try_new<uint32_t>(entries);
    if (!table)
      return true;
    fill(table, 0);
    table_.reset(static_cast<uint32_t*>(g_steal_pointer(&table)));
  }
  special_name_.reset(static_cast<uint32_t*>(g_steal_pointer(&names_of)));
  // The tree is no longer needed.
  first_child_.reset();
  child_byte_.reset();
  child_node_.reset();
  fail_.reset();
  node_name_.reset();
  return true;
}

// The node reached from node with byte, following failure links while node
// has no such child; the root's "no child" is itself.
uint32_t StartFinder::next_slowly(uint32_t node, unsigned char byte) const {
  for (;;) {
    // The last child byte up to byte, halving without a branch on the bytes.
    const unsigned char* found = child_byte_.get() + first_child_[node];
    size_t n = first_child_[node + 1] - first_child_[node];
    while (n > 1) {
      const size_t half = n / 2;
      found = found[half] <= byte ? found + half : found;
      n -= half;
    }
    if (n == 1 && *found == byte)
      return child_node_[found - child_byte_.get()];
    if (node == 0)
      return 0;
    node = fail_[node];
  }
}

size_t StartFinder::find(const char* begin, const char* end, const char* text_end, Start* out,
                         const char** nul) const {
  if (last_byte_count_ > 0) {
    // Every name starting in the stretch ends before this.
    const size_t reach = std::min(static_cast<size_t>(text_end - begin),
                                  static_cast<size_t>(end - begin) + longest_);
    // The byte found last time is sought first: a byte that is not there
    // costs a whole pass, one that is there mostly a short one. NUL, which
    // ends the text, is sought last.
    bool ends = false;
    for (int k = 0; k < last_byte_count_ && !ends; k++) {
      const int i = (sought_first_ + k) % last_byte_count_;
      ends = memchr(begin, last_bytes_[i], reach) != nullptr;
      if (ends)
        sought_first_ = i;
    }
    if (!ends)
      ends = memchr(begin, '\0', reach) != nullptr;
    if (!ends) {
      *nul = nullptr;
      return 0;
    }
  }
  if (!has_table())
    return find_slowly(begin, end, text_end, out, nul);
  // Each lane reads up to a longest name past its end first: lanes are
  // worth it only when they are longer than that.
  const size_t lane = std::max(kShortestLane, 2 * longest_);
  auto in_lanes = [&](const auto* table, const char* from, const char* to, Start* at) {
    const size_t size = static_cast<size_t>(to - from);
    if (size >= 4 * lane)
      return find_in_lanes<4>(table, from, to, text_end, at, nul);
    return find_in_lanes<1>(table, from, to, text_end, at, nul);
  };
  auto in_many_lanes = [&](const auto* table) {
    const size_t size = static_cast<size_t>(end - begin);
    if (!many_lanes_ || size < kManyLanes * lane)
      return in_lanes(table, begin, end, out);
    // Lanes an odd number of cache lines long, so that their bytes, read
    // side by side, fall in different sets of the first-level cache (as
    // many lanes 2 KiB apart shared two of them); the bytes left over are
    // read after them.
    size_t lane_size = size / kManyLanes / 64;
    lane_size = (lane_size % 2 ? lane_size : lane_size - 1) * 64;
    const char* const split = begin + kManyLanes * lane_size;
    const size_t count = find_in_lanes<kManyLanes>(table, begin, split, text_end, out, nul);
    if (*nul || split == end)
      return count;
    const size_t more = in_lanes(table, split, end, out + count);
    for (size_t i = count; i < count + more; i++)
      out[i].offset += static_cast<uint32_t>(split - begin);
    return count + more;
  };
  return narrow_table_ ? in_many_lanes(narrow_table_.get()) : in_many_lanes(table_.get());
}

// Reads the stretch as kLanes lanes side by side, each from a little past
// its end (where the names starting in it end) down to its beginning: the
// lanes' lookups do not wait for each other.
template <int kLanes, typename Entry>
size_t StartFinder::find_in_lanes(const Entry* table, const char* begin, const char* end,
                                  const char* text_end, Start* out, const char** nul) const {
  static_assert(kLanes == 1 || kLanes == 4 || kLanes == kManyLanes, "one lane, four or many");
  // Narrow entries are rows' numbers, wide ones their offsets.
  constexpr bool kNarrow = sizeof(Entry) < sizeof(uint32_t);
  const int shift = shift_;
  const uint8_t* const classes = classes_;
  const size_t special = special_;
  const size_t lane_size = static_cast<size_t>(end - begin) / kLanes;
  auto reach = [&](const char* lane_end) {
    return static_cast<size_t>(text_end - lane_end) > longest_ ? lane_end + longest_ : text_end;
  };
  // States are kept as size_t: wide, the sum indexes the table as it is.
  auto step = [table, classes, shift](size_t state, const char* p) -> size_t {
    return table[(kNarrow ? state << shift : state) + classes[static_cast<unsigned char>(*p)]];
  };
  // Whether a state is special, for several at once: wide, no state before
  // special has a bit of special or above, so one OR and one test tell;
  // narrow, the special rows follow the others, and the largest tells.
  const size_t high = ~(special - 1);
  auto combine = [](size_t any, size_t state) {
    return kNarrow ? std::max(any, state) : any | state;
  };
  auto any_special = [special, high](size_t any) {
    return kNarrow ? any >= special : (any & high) != 0;
  };

  // Lane i covers [lanes[i], lanes[i] + lane_size); the last lane also the
  // rest up to end, read first.
  const char* lanes[kLanes];
  size_t state[kLanes] = {};
  Start* found[kLanes];  // each lane's finds, highest position first
  const char* nuls[kLanes] = {};
  for (int i = 0; i < kLanes; i++) {
    lanes[i] = begin + i * lane_size;
    found[i] = out + i * lane_size;
  }
  auto note = [&](int i, size_t s, const char* p) {
    if (s == special)
      nuls[i] = p;
    else
      *found[i]++ = {static_cast<uint32_t>(p - begin),
                     special_name_[kNarrow ? s - special : (s - special) >> shift]};
  };
  for (int i = 0; i < kLanes - 1; i++) {
    const char* lane_end = lanes[i] + lane_size;
    for (const char* p = reach(lane_end); p-- > lane_end;)
      state[i] = step(state[i], p);
  }
  const char* rest = lanes[kLanes - 1] + lane_size;
  for (const char* p = reach(end); p-- > rest;) {
    state[kLanes - 1] = step(state[kLanes - 1], p);
    if (p < end && state[kLanes - 1] >= special)
      note(kLanes - 1, state[kLanes - 1], p);
  }
  if constexpr (kLanes == 1) {
    size_t s0 = state[0];
    for (const char* p = rest; p-- > begin;) {
      s0 = step(s0, p);
      if (__builtin_expect(s0 >= special, 0))
        note(0, s0, p);
    }
  } else if constexpr (kLanes == kManyLanes) {
    // Many lanes keep many misses of a large table under way at once: on
    // 16 MiB of 10,000 words, 32 lanes took 70 ms and eight 86 ms.
    size_t s[kLanes];
    for (int i = 0; i < kLanes; i++)
      s[i] = state[i];
    for (size_t k = lane_size; k-- > 0;) {
      size_t any = 0;
#pragma GCC unroll 32
      for (int i = 0; i < kLanes; i++) {
        s[i] = step(s[i], lanes[i] + k);
        any = combine(any, s[i]);
      }
      if (__builtin_expect(any_special(any), 0)) {
#pragma GCC unroll 32
        for (int i = 0; i < kLanes; i++) {
          if (s[i] >= special)
            note(i, s[i], lanes[i] + k);
        }
      }
    }
  } else {
    // The states in registers, not in an array: each lane's next lookup
    // waits only for its own last.
    const char* const p0 = lanes[0];
    const char* const p1 = lanes[1];
    const char* const p2 = lanes[2];
    const char* const p3 = lanes[3];
    size_t s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3];
    for (size_t k = lane_size; k-- > 0;) {
      s0 = step(s0, p0 + k);
      s1 = step(s1, p1 + k);
      s2 = step(s2, p2 + k);
      s3 = step(s3, p3 + k);
      if (__builtin_expect(any_special(combine(combine(s0, s1), combine(s2, s3))), 0)) {
        if (s0 >= special)
          note(0, s0, p0 + k);
        if (s1 >= special)
          note(1, s1, p1 + k);
        if (s2 >= special)
          note(2, s2, p2 + k);
        if (s3 >= special)
          note(3, s3, p3 + k);
      }
    }
  }

  // Each lane's finds in place, lowest position first, one lane after another.
  size_t count = 0;
  *nul = nullptr;
  for (int i = 0; i < kLanes; i++) {
    Start* first = out + i * lane_size;
    const size_t n = static_cast<size_t>(found[i] - first);
    std::reverse(first, found[i]);
    memmove(out + count, first, n * sizeof(Start));
    count += n;
    if (nuls[i] && !*nul)
      *nul = nuls[i];
  }
  return count;
}

size_t StartFinder::find_slowly(const char* begin, const char* end, const char* text_end,
                                Start* out, const char** nul) const {
  *nul = nullptr;
  const char* from = static_cast<size_t>(text_end - end) > longest_ ? end + longest_ : text_end;
  uint32_t node = 0;
  Start* found = out;
  for (const char* p = from; p-- > begin;) {
    if (*p == '\0') {
      node = 0;
      if (p < end)
        *nul = p;
      continue;
    }
    node = next_slowly(node, static_cast<unsigned char>(*p));
    if (p < end && node_name_[node] != kNone)
      *found++ = {static_cast<uint32_t>(p - begin), node_name_[node]};
  }
  std::reverse(out, found);
  return static_cast<size_t>(found - out);
}
