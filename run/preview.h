// The ending of a preview ("Probelauf"): the run's documents named as a normal run would name
// them, shown in one message; nothing is created, deleted or written, and nothing changes in the
// CAD application.
#pragma once

#include <vector>

#include "run/passes.h"

namespace quendal {

class PreviewEnding : public RunEnding {
 public:
  PreviewEnding(Platform& platform, HostLink& link, const Settings& settings)
      : platform_(platform), link_(link), settings_(settings) {}
  // Only the first documents are planned; the rest are counted.
  bool Takes(int index) const override { return index <= kPreviewListed; }
  void Unreadable(const RunEntry& entry, const LocalTime& now) override;
  void Begin(const RunEntry& /*entry*/, int /*index*/, int /*known*/, const LocalTime& /*now*/) override {}
  void Planned(const RunEntry& entry, Result<DocumentPlan> plan, const PassOptions& options,
               const LocalTime& now) override;
  int End(int count) override;

 private:
  Platform& platform_;
  HostLink& link_;
  const Settings& settings_;
  std::vector<PreviewDocument> listed_;
};

}  // namespace quendal
