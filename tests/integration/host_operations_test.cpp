// The gateway's operations on the view's camera, the coordinate systems' visibility and the flat
// pattern, in this process against a real cad-standin: the by-reference arguments cross the
// process and come back with the host's values.
#include <gtest/gtest.h>

#include "host/host_automation.h"
#include "host/host_session.h"
#include "support/runtime_folder.h"
#include "support/standin_process.h"
#include "support/test_platform.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

// A member stays null when its step, or one before it, failed. Tests therefore assert the member
// they need before using it.
struct Attached {
  host::HostRef application, document, window;
};

// Goes from the application to its active document and on to that document's first window, since
// each step needs the reference before it. It returns a value, so the fatal ASSERT macros cannot
// be used here: a failed step is recorded with EXPECT and the references reached so far are handed
// back. A missing window fails the calling test even if that test only uses the document.
Attached Attach(host::HostSession& session) {
  Attached a;
  host::HostResult<host::HostRef> app = host::ConnectApplication(session);
  EXPECT_TRUE(app.ok());
  if (!app.ok()) return a;
  a.application = app.value();
  EXPECT_EQ(host::ProbeApplication(a.application), host::kOk);
  host::HostResult<host::HostRef> doc = host::GetActiveDocument(a.application);
  EXPECT_TRUE(doc.ok());
  if (!doc.ok()) return a;
  a.document = doc.value();
  host::HostResult<host::HostRef> window = host::GetFirstWindow(a.document);
  EXPECT_TRUE(window.ok());
  if (window.ok()) a.window = window.value();
  return a;
}

TEST(HostOperationsTest, TheCameraIsReadThroughOutParametersAndPutBack) {
  TempFolder temp;
  TestPlatform platform;
  json scenario = OneDocumentScenario("/abs/Halter.par", json::array());
  // Nine numbers, a flag and a last number, in the order of ViewCamera's fields. The values are
  // exact in binary, so the comparisons below need no tolerance.
  scenario["documents"][0]["camera"] = {10.5, -20.25, 30, 1, 2, 3, 0, 0, 1, true, 0.75};
  scenario["documents"][0]["coordinateSystemsVisible"] = true;
  StandinProcess host(temp.path(), scenario);
  ASSERT_TRUE(host.ready());
  // Must precede Attach, which makes the first contact with the host.
  UseRuntimeFolder(host.runtimeFolder());
  host::HostSession session(platform);
  {
    // The inner block ends the life of all host references before host.Stop() is called.
    Attached a = Attach(session);
    ASSERT_TRUE(a.window);
    host::HostResult<host::ViewCamera> camera = host::GetViewCamera(a.window);
    ASSERT_TRUE(camera.ok()) << camera.error();
    const host::ViewCamera expected{{10.5, -20.25, 30, 1, 2, 3, 0, 0, 1}, true, 0.75};
    EXPECT_EQ(camera.value(), expected);

    // The view commands turn it; the camera read before is put back as it was.
    ASSERT_EQ(host::RunHostCommand(a.application, 40229), host::kOk);
    host::HostResult<host::ViewCamera> turned = host::GetViewCamera(a.window);
    ASSERT_TRUE(turned.ok());
    // Without a real change here, the comparison after SetViewCamera would pass even if that call
    // did nothing.
    EXPECT_NE(turned.value(), expected);
    ASSERT_EQ(host::SetViewCamera(a.window, expected), host::kOk);
    host::HostResult<host::ViewCamera> back = host::GetViewCamera(a.window);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), expected);

    host::HostResult<bool> shown = host::GetCoordinateSystemsVisible(a.document);
    ASSERT_TRUE(shown.ok());
    EXPECT_TRUE(shown.value());
    ASSERT_EQ(host::HideCoordinateSystems(a.document), host::kOk);
    host::HostResult<bool> hidden = host::GetCoordinateSystemsVisible(a.document);
    ASSERT_TRUE(hidden.ok());
    EXPECT_FALSE(hidden.value());
    // Not read back: the last entry of the visibility list below proves this put.
    ASSERT_EQ(host::SetCoordinateSystemsVisible(a.document, true), host::kOk);
  }
  host.Stop();

  std::vector<json> gets, sets;
  for (const json& c : host.Calls()) {
    // The log holds some members as numbers and others by name. The null default covers an entry
    // without a member, and neither that nor a number equals the text.
    if (c.value("member", json()) == "GetCamera") gets.push_back(c);
    if (c.value("member", json()) == "SetCamera") sets.push_back(c);
  }
  // One for each of camera, turned and back.
  ASSERT_EQ(gets.size(), 3u);
  // Sent as the caller's variables, by reference, and answered with the host's values.
  ASSERT_EQ(gets[0]["args"].size(), 11u);
  // The variables leave as zero and false although the scenario's camera starts with 10.5 and has
  // its flag set, so the values read can only have come from the host's answer.
  EXPECT_EQ(gets[0]["args"][0], json({{"type", "r8"}, {"value", 0.0}, {"byref", true}}));
  EXPECT_EQ(gets[0]["args"][9], json({{"type", "bool"}, {"value", false}, {"byref", true}}));
  EXPECT_EQ(gets[0]["byrefOut"][1], json({{"type", "r8"}, {"value", -20.25}, {"byref", true}}));
  ASSERT_EQ(sets.size(), 1u);
  // Compared as text because json treats 30 and 30.0 as equal, while their dumps differ. This way
  // a coordinate sent as an integer would fail. The entries carry no byref key, as these arguments
  // go by value.
  EXPECT_EQ(sets[0]["args"].dump(),
            json({{{"type", "r8"}, {"value", 10.5}},
                  {{"type", "r8"}, {"value", -20.25}},
                  {{"type", "r8"}, {"value", 30.0}},
                  {{"type", "r8"}, {"value", 1.0}},
                  {{"type", "r8"}, {"value", 2.0}},
                  {{"type", "r8"}, {"value", 3.0}},
                  {{"type", "r8"}, {"value", 0.0}},
                  {{"type", "r8"}, {"value", 0.0}},
                  {{"type", "r8"}, {"value", 1.0}},
                  {{"type", "bool"}, {"value", true}},
                  {{"type", "r8"}, {"value", 0.75}}})
                .dump());
  // Kind and arguments are joined into one string per call, so a single comparison checks the
  // number of calls, their order and their values.
  std::vector<std::string> visibility;
  for (const json& c : host.Calls()) {
    if (c["object"] == "coordinateSystems") visibility.push_back(c["kind"].get<std::string>() + c["args"].dump());
  }
  EXPECT_EQ(visibility, (std::vector<std::string>{"get[]", "put[{\"type\":\"bool\",\"value\":false}]", "get[]",
                                                  "put[{\"type\":\"bool\",\"value\":true}]"}));
}

// Covers three answers to the flat pattern count: one pattern, none, and a document that does not
// know the member at all.
TEST(HostOperationsTest, TheFlatPatternIsAskedForByNameWithNullObjects) {
  TempFolder temp;
  TestPlatform platform;
  const std::string folder = (temp.path() / "out").string();
  fs::create_directories(folder);
  json scenario = {{"documents",
                    {{{"fullName", "/abs/Deckel.psm"},
                      {"type", 4},
                      {"flatPattern", {{"outline", {{0, 0}, {50, 0}, {50, 20}, {0, 20}}}}}},
                     {{"fullName", "/abs/Blech.psm"}, {"type", 4}},
                     {{"fullName", "/abs/Halter.par"}}}},
                   {"active", 0}};
  StandinProcess host(temp.path(), scenario);
  ASSERT_TRUE(host.ready());
  UseRuntimeFolder(host.runtimeFolder());
  host::HostSession session(platform);
  {
    Attached a = Attach(session);
    ASSERT_TRUE(a.document);
    host::HostResult<std::int32_t> count = host::GetFlatPatternCount(a.document);
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(count.value(), 1);
    EXPECT_EQ(host::SaveFlatPatternDxf(a.document, folder + "/Deckel.dxf"), host::kOk);
    EXPECT_TRUE(fs::is_regular_file(folder + "/Deckel.dxf"));
    // A refusal comes with the host's number and its text, as the picture's and the copy's do.
    const host::HostError refused = host::SaveFlatPatternDxf(a.document, folder + "/Fehlt/Deckel.dxf");
    EXPECT_EQ(refused.number(), host::kPathNotFound);
    EXPECT_EQ(refused.description(),
              "models SaveAsFlatDXFEx: the folder of \"" + folder + "/Fehlt/Deckel.dxf\" does not exist");

    host::HostResult<host::HostCollection> documents = host::GetDocuments(a.application);
    ASSERT_TRUE(documents.ok());
    // Items are numbered from 1, unlike the scenario's "active" index: 2 is Blech.psm and 3 is
    // Halter.par.
    host::HostResult<host::HostRef> never = host::GetDocumentItem(documents.value(), 2);
    host::HostResult<host::HostRef> part = host::GetDocumentItem(documents.value(), 3);
    ASSERT_TRUE(never.ok() && part.ok());
    host::HostResult<std::int32_t> none = host::GetFlatPatternCount(never.value());
    ASSERT_TRUE(none.ok());
    // No pattern is a successful answer of 0, whereas the part's missing member is an error. A
    // caller can tell the two apart.
    EXPECT_EQ(none.value(), 0);
    EXPECT_EQ(host::GetFlatPatternCount(part.value()).error(), host::kUnknownName);
  }
  host.Stop();
  // Stays null until a matching call is found, which the is_object assertion relies on.
  json save;
  for (const json& c : host.Calls()) {
    // The first request, the one written.
    if (c.value("member", json()) == "SaveAsFlatDXFEx" && save.is_null()) save = c;
  }
  ASSERT_TRUE(save.is_object());
  // The path, three null object references, logged as 0, and a final true. The order is part of
  // what is checked.
  EXPECT_EQ(save["args"].dump(), json({{{"type", "bstr"}, {"value", folder + "/Deckel.dxf"}},
                                       {{"type", "object"}, {"value", 0}},
                                       {{"type", "object"}, {"value", 0}},
                                       {{"type", "object"}, {"value", 0}},
                                       {{"type", "bool"}, {"value", true}}})
                                     .dump());
  EXPECT_EQ(save["error"], 0);
}

}  // namespace
}  // namespace quendal::testing
