/*
 * Feeds text to an Expander in pieces of the sizes next_piece gives and collects what its sink
 * writes into one string, as the program would.
 */
#include "expand_pieces.h"

#include <algorithm>

#include "expander.h"

static void append(void* output, const char* data, size_t size) {
  static_cast<std::string*>(output)->append(data, size);
}

std::string expand_in_pieces(std::string_view text, const std::vector<std::string>& arguments,
                             const std::function<size_t()>& next_piece, size_t capacity,
                             Expander::Way way, uint64_t template_size, size_t widened) {
  std::vector<const char*> argv;
  for (const std::string& a : arguments)
    argv.push_back(a.c_str());
  std::string output;
  Expander expander(argv.data(), argv.size(), way, template_size);
  Sink sink(capacity, append, &output, widened);
  for (size_t at = 0; at < text.size();) {
    // Clamped to what is left: with 10 bytes left and a piece of 16 asked, 10 are fed.
    const size_t size = std::min(next_piece(), text.size() - at);
    // False once the expander has ended, as at a NUL; later bytes are dropped.
    if (!expander.feed(text.data() + at, size, sink))
      break;
    at += size;
    // Once at least half is fed: for 10 bytes, from at = 5 on.
    if (at >= text.size() / 2)
      sink.widen();
  }
  // Settles the held tail before the sink's buffer is flushed into output.
  expander.finish(sink);
  sink.flush();
  return output;
}
