// One run of the program in this process against a cad-standin started for it: the run finds the
// host through the stand-in's runtime folder, its exit status comes back whether RunMain returns
// it or ends the process, and the host is stopped when the run is over.
#pragma once

#include <gtest/gtest.h>

#include "host/host_session.h"
#include "run/run.h"
#include "support/runtime_folder.h"
#include "support/standin_process.h"
#include "support/test_platform.h"

namespace quendal::testing {

inline int RunMainAgainst(StandinProcess& host, TestPlatform& platform, const host::SessionTimes& times) {
  EXPECT_TRUE(host.ready());
  UseRuntimeFolder(host.runtimeFolder());
  int status = -1;
  try {
    status = RunMain(platform, times);
  } catch (const EndRunCalled& end) {
    status = end.status;
  }
  host.Stop();
  return status;
}

}  // namespace quendal::testing
