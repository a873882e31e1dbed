#include "export/export_document.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

// The pass closes what it opened, and never the designer's active document.
class ClosingTest : public HostFixture {
 protected:
  void SetUp() override {
    active_ = Document("Konstruktion/Halter.par");
    other_ = Document("Konstruktion/halter.par");  // another file where names keep their case
    alias_ = Document("Konstruktion/HALTER.PAR");
    // Opening alias_ yields the first document, which is also the active one (index 0).
    scenario_ = {{"documents",
                  {{{"fullName", active_}, {"aliases", {alias_}}}, {{"fullName", other_}, {"open", false}}}},
                 {"active", 0},
                 {"faults", json::array()}};
  }

  // Runs the pass on path; returns the full names of the documents closed, with their argument.
  std::vector<std::string> ExportAndListClosed(const std::string& path) {
    Attach(scenario_);
    settings_.kind.pictureExtension = ".jpg";
    const std::size_t held = host_->model().HeldReferences();
    EXPECT_FALSE(ExportDocument(platform_, link_, settings_, path, platform_.Now()).failed());
    EXPECT_TRUE(platform_.messages.empty());
    // The pass lets go of every reference it took; the run's own stay, the documents collection
    // the pass fetched among them, kept for the run's later opens.
    EXPECT_NE(link_.documents, nullptr);
    EXPECT_EQ(host_->model().HeldReferences(), held + 1);
    std::vector<std::string> closed;
    for (const json& c : host_->Calls()) {
      if (c["object"] == "document" && c["member"] == 6) {
        EXPECT_EQ(c["args"], json::parse(R"([{"type": "bool", "value": false}])"));
        closed.push_back(c["document"]);
      }
    }
    return closed;
  }

  std::string active_, other_, alias_;
  json scenario_;
};

TEST_F(ClosingTest, TheActiveDocumentStaysOpen) {
  EXPECT_EQ(ExportAndListClosed(active_), std::vector<std::string>{});
}

// halter.par differs from the active Halter.par only in case, so a comparison ignoring case would
// wrongly leave it open.
TEST_F(ClosingTest, ADocumentThePassOpenedIsClosedUnsaved) {
  EXPECT_EQ(ExportAndListClosed(other_), std::vector<std::string>{other_});
}

TEST_F(ClosingTest, APathInOtherCaseThatYieldsTheActiveDocumentDoesNotCloseIt) {
  EXPECT_EQ(ExportAndListClosed(alias_), std::vector<std::string>{});
}

TEST_F(ClosingTest, NothingIsClosedWhenANameCannotBeRead) {
  // Without the active document's name, other_ cannot be told from it, so it stays open; the
  // export still succeeds.
  scenario_["faults"] = {{{"object", "document"}, {"member", 9}, {"document", active_}}};
  EXPECT_EQ(ExportAndListClosed(other_), std::vector<std::string>{});
}

}  // namespace
}  // namespace quendal::testing
