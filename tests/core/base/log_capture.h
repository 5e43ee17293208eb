// Test doubles for the logger: a sink that keeps the lines and a span layer
// that records what it is given and numbers its spans.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/base/log.h"

namespace qvo::log::testing {

class CaptureSink final : public Sink {
 public:
  void write(std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The lines without their time stamps (everything up to the first space).
  std::vector<std::string> untimed() const {
    std::vector<std::string> out;
    for (const auto& line : lines()) out.push_back(line.substr(line.find(' ') + 1));
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Trace ids 0x11.., span ids 1, 2, 3, ... in opening order; a child keeps
// its parent's trace id.
class RecordingLayer final : public SpanLayer {
 public:
  void on_start(SpanData& span, const SpanData* parent) override {
    std::lock_guard lock(mutex_);
    span.context.trace_id.fill(0x11);
    if (parent != nullptr && parent->context.valid()) span.context.trace_id = parent->context.trace_id;
    span.context.span_id = {};
    span.context.span_id[7] = static_cast<std::uint8_t>(++opened_);
  }
  void on_event(SpanData& span, EventData event) override { span.events.push_back(std::move(event)); }
  void on_end(SpanData span) override {
    std::lock_guard lock(mutex_);
    ended_.push_back(std::move(span));
  }
  std::vector<SpanData> ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
  }

 private:
  mutable std::mutex mutex_;
  int opened_ = 0;
  std::vector<SpanData> ended_;
};

}  // namespace qvo::log::testing
