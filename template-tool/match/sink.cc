/*
 * Allocates the buffer at its widest size plus slack, and hands bytes to the flush callback
 * whenever they do not fit.
 */
#include "sink.h"

#include <glib.h>

Sink::Sink(size_t capacity, Flush hand_on, void* context, size_t most_capacity)
    : buffer_(static_cast<char*>(g_malloc(MAX(capacity, most_capacity) + kSlack))),
      capacity_(capacity),
      most_capacity_(MAX(capacity, most_capacity)),
      flush_(hand_on),
      context_(context) {}

void Sink::flush() {
  if (used_ > 0)
    flush_(context_, buffer_.get(), used_);
  used_ = 0;
}

void Sink::put_past_end(const char* data, size_t size) {
  flush();
  // Data at least as large as the capacity bypasses the buffer, so nothing overflows it.
  if (size >= capacity_) {
    flush_(context_, data, size);
    return;
  }
  memcpy(buffer_.get(), data, size);
  used_ = size;
}
