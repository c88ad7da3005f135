// The labels of a print run, made on every core: records are read and bound in order on the
// thread that prints, labels are drawn a few ahead by a pool of workers, and each label is taken
// in order, so the printed result and its report are the same as if they were drawn one by one.
// At most `window` labels are in flight, so memory stays flat however long the run.
#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <optional>
#include <vector>

#include "common/reason.h"
#include "datasource/record_source.h"
#include "print/print_layouts.h"
#include "print/worker_pool.h"
#include "project/label_project.h"
#include "project/label_values.h"
#include "render/label_renderer.h"

namespace lp {

class LabelPipeline {
 public:
  // records: the run's data source (null: labels of the design alone, numbered by index).
  // frame: the one-pixel frame of paper labels. last: the last index the run can ask for (-1:
  // up to the end of the records); nothing beyond it is drawn ahead. threads < 1: one per core.
  LabelPipeline(const LabelProject& design, const LabelRenderer& renderer, RecordSource* records,
                bool frame, int64_t last = -1, int threads = 0);
  ~LabelPipeline();

  // Label `index` at `dpi`: the layouts' LabelProducer. Asking for the labels in the order
  // index, index + 1, ... keeps the workers busy; any other order is served too.
  LabelImage label(int64_t index, int dpi);

  // The problems of the labels handed out so far, in label order.
  const std::vector<LabelProblem>& problems() const { return problems_; }
  // Why the run stopped, when a record could not be read.
  const std::optional<Reason>& readFailure() const { return readFailure_; }

 private:
  struct Slot {
    int64_t index = 0;
    int dpi = 0;
    LabelImage::Status status = LabelImage::Status::Label;
    std::vector<LabelProblem> bindingProblems;
    std::future<RenderedLabel> result;
    Reason failure;
  };
  // Queues labels from next_ on until the window is full or the records end.
  void fill(int dpi);
  void drain();

  const LabelProject& design_;
  const LabelRenderer& renderer_;
  RecordSource* records_;
  bool frame_;
  int64_t last_;
  PictureCache pictures_;  // the design's pictures, fitted once for the run; outlives the workers
  WorkerPool pool_;
  size_t window_;
  std::deque<Slot> ahead_;
  int64_t next_ = 0;
  bool ended_ = false;  // the records ended (or failed) at the last queued slot
  std::vector<LabelProblem> problems_;
  std::optional<Reason> readFailure_;
  // Label 0 repeats the same label: drawn once per resolution.
  std::optional<std::pair<int, RenderedLabel>> current_;
};

}  // namespace lp
