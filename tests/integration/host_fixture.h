// The core attached to the stand-in's object model in this same process: the naming and the
// export pass through HostAutomation against the model cad-standin serves, in a millisecond and
// without a process. (The run against the real process is tested end to end, in tests/e2e.)
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/host_automation.h"
#include "host/host_link.h"
#include "messages/messages.h"
#include "naming/output_base.h"
#include "settings/settings.h"
#include "support/in_process_host.h"
#include "support/scenarios.h"
#include "support/temp_files.h"
#include "support/test_platform.h"

namespace quendal::testing {

class HostFixture : public ::testing::Test {
 protected:
  // Makes the host of scenario and attaches to it with the steps a run of the active document
  // takes after the connect (probe, flag, active document, its property sets), so the model
  // numbers its calls as in a run.
  void Attach(const nlohmann::json& scenario) {
    host_ = std::make_unique<InProcessHost>(platform_, scenario);
    link_.application = host_->Application();
    ASSERT_EQ(host::ProbeApplication(link_.application), host::kOk);
    static_cast<void>(host::SetApplicationFlag(link_.application, true));  // a refusal is no matter
    link_.activeDocument = host::GetActiveDocument(link_.application).value_or(nullptr);
    link_.propertySets = host::GetPropertySets(link_.activeDocument).value_or(nullptr);
  }

  // Builds the processed document's output base into base_ as the run does: a failure shows its
  // message and, ending the run, throws EndRunCalled.
  void Build() {
    Result<OutputBase> built = BuildOutputBase(platform_, link_.activeDocument, link_.propertySets,
                                               settings_, platform_.Now(), link_.propertiesByName);
    if (!built) {
      built.failure().Show(platform_);
      throw EndRunCalled(kExitEndRun);
    }
    base_ = built.value().Path();
  }

  void TearDown() override {
    link_ = HostLink{};
    base_.clear();
    settings_ = Settings{};
    host_.reset();
  }

  // Creates an (empty) document file below the temp folder and returns its full name.
  std::string Document(const std::string& relative) {
    const std::string full = temp_ / relative;
    WriteFile(full, "model");
    return full;
  }

  std::size_t CallCount() const { return host_->Calls().size(); }

  TempFolder temp_;
  TestPlatform platform_;
  HostLink link_;
  Settings settings_;
  std::string base_;
  std::unique_ptr<InProcessHost> host_;
};

inline nlohmann::json Props(std::initializer_list<std::pair<const char*, nlohmann::json>> props) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, value] : props) list.push_back({{"name", name}, {"value", value}});
  return {{{"name", "Custom"}, {"properties", list}}};
}

}  // namespace quendal::testing
