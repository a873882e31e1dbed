// The core in this process, attached through the real transport to a real cad-standin.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/host_link.h"
#include "messages/messages.h"
#include "naming/output_base.h"
#include "run/run.h"
#include "settings/settings.h"
#include "support/standin_process.h"
#include "support/test_platform.h"

namespace quendal::testing {

class HostFixture : public ::testing::Test {
 protected:
  // Starts the host with scenario and attaches to it; the active document becomes the processed one.
  void Attach(const nlohmann::json& scenario) {
    standin_ = std::make_unique<StandinProcess>(temp_.path(), scenario);
    ASSERT_TRUE(standin_->ready());
    UseRuntimeFolder(standin_->runtimeFolder());
    AttachHost(link_);
    link_.processedDocument = link_.activeDocument;
  }

  // Builds the processed document's output base into base_ as the run does: a failure shows its
  // message and, ending the run, throws EndRunCalled.
  void Build() {
    Result<OutputBase> built = BuildOutputBase(link_.processedDocument, link_.propertySets, settings_,
                                               platform_.Now(), link_.propertiesByName);
    if (!built) {
      built.failure().Show();
      throw EndRunCalled(kExitEndRun);
    }
    base_ = built.value().Path();
  }

  void TearDown() override {
    link_ = HostLink{};
    base_.clear();
    settings_ = Settings{};
    standin_.reset();
  }

  // Creates an (empty) document file below the temp folder and returns its full name.
  std::string Document(const std::string& relative) {
    const std::string full = temp_ / relative;
    WriteFile(full, "model");
    return full;
  }

  std::size_t CallCount() const { return standin_->Calls().size(); }

  TempFolder temp_;
  TestPlatform platform_;
  HostLink link_;
  Settings settings_;
  std::string base_;
  std::unique_ptr<StandinProcess> standin_;
};

inline nlohmann::json Props(std::initializer_list<std::pair<const char*, nlohmann::json>> props) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, value] : props) list.push_back({{"name", name}, {"value", value}});
  return {{{"name", "Custom"}, {"properties", list}}};
}

}  // namespace quendal::testing
