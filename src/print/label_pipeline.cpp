/*
 * Hands out labels in order while rendering ahead on a worker pool. fill() tops up a deque of
 * slots, reading and binding records on the calling thread and submitting each render to the pool.
 * label() takes the head slot, collects its problems and refills the window. A request out of
 * sequence drains the queue and restarts at that index. Without records, index 0 is rendered once
 * per dpi and cached.
 */
#include "print/label_pipeline.h"

#include "datasource/record_binding.h"

namespace lp {

LabelPipeline::LabelPipeline(const LabelProject& design, const LabelRenderer& renderer,
                             RecordSource* records, bool frame, int64_t last, int threads)
    : design_(design),
      renderer_(renderer),
      records_(records),
      frame_(frame),
      last_(last),
      pool_(threads),
      window_(static_cast<size_t>(2 * pool_.size() + 2)) {}

LabelPipeline::~LabelPipeline() { drain(); }

void LabelPipeline::drain() {
  // Each queued task captures this, so every one is waited for before the slots are dropped.
  for (Slot& slot : ahead_)
    if (slot.result.valid()) slot.result.wait();
  ahead_.clear();
  // Clearing ended_ lets the next fill queue again from a new start.
  ended_ = false;
}

void LabelPipeline::fill(int dpi) {
  // The index limit is passed over when nothing is queued, so a request beyond last_ still gets
  // one slot.
  while (ahead_.size() < window_ && !ended_ && (last_ < 0 || next_ <= last_ || ahead_.empty())) {
    Slot slot;
    slot.index = next_++;
    slot.dpi = dpi;
    RenderOptions options;
    options.index = slot.index;
    options.frame = frame_;
    options.dpi = dpi;
    options.pictures = &pictures_;
    LabelValues values;
    if (records_) {
      RecordRead read = records_->read(slot.index);
      // A missing record ends the run and a read error fails it. Either way the slot is queued
      // without a render so label() reports it in order, and no slot follows it.
      if (read.status != RecordRead::Status::Found) {
        slot.status = read.status == RecordRead::Status::NoRecord ? LabelImage::Status::End
                                                                  : LabelImage::Status::Failed;
        slot.failure = std::move(read.reason);
        ended_ = true;
        ahead_.push_back(std::move(slot));
        return;
      }
      values = bindRecord(design_, read.record, &slot.bindingProblems);
      options.record = slot.index;
    }
    const bool withValues = records_ != nullptr;
    // The bound values move into the task, so each worker owns them; without records a null
    // pointer is passed.
    slot.result = pool_.submit([this, options, withValues, values = std::move(values)] {
      return renderer_.renderLabel(design_, withValues ? &values : nullptr, options);
    });
    ahead_.push_back(std::move(slot));
  }
}

LabelImage LabelPipeline::label(int64_t index, int dpi) {
  if (index == 0 && !records_) {
    if (!current_ || current_->first != dpi) {
      RenderOptions options;
      options.frame = frame_;
      options.dpi = dpi;
      options.pictures = &pictures_;
      current_.emplace(dpi, renderer_.renderLabel(design_, nullptr, options));
    }
    problems_.insert(problems_.end(), current_->second.problems.begin(),
                     current_->second.problems.end());
    return LabelImage::label(current_->second.image);
  }
  // A request that is not the head of the queue, or that asks for another dpi, discards everything
  // queued and restarts at that index.
  if (ahead_.empty() || ahead_.front().index != index || ahead_.front().dpi != dpi) {
    drain();
    next_ = index;
  }
  fill(dpi);
  Slot slot = std::move(ahead_.front());
  ahead_.pop_front();
  problems_.insert(problems_.end(), slot.bindingProblems.begin(), slot.bindingProblems.end());
  // ended_ is cleared so that a later request can queue again.
  if (slot.status == LabelImage::Status::End) {
    ended_ = false;
    return LabelImage::end();
  }
  if (slot.status == LabelImage::Status::Failed) {
    ended_ = false;
    readFailure_ =
        Reason{"第 " + std::to_string(slot.index) + " 条记录无法读取：" + slot.failure.message};
    return LabelImage::failed();
  }
  RenderedLabel rendered = slot.result.get();
  problems_.insert(problems_.end(), rendered.problems.begin(), rendered.problems.end());
  // Refilling after taking the head keeps the window full while the caller prints.
  fill(dpi);
  return LabelImage::label(std::move(rendered.image));
}

}  // namespace lp
