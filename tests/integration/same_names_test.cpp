// Property names that meet: one name in two letter cases, and two properties of one name, in one
// set or in two. Asking a set for a name must give what the walk in order gives, on a host that
// compares names exactly, one that does not regard letter case, and one that takes only numbers;
// the plain walk written out here is the judge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "naming/property_placeholders.h"
#include "naming/text.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

enum class Host { kExact, kAnyCase, kNumbersOnly };

class SameNamesTest : public HostFixture, public ::testing::WithParamInterface<Host> {
 protected:
  void AttachSets(const json& sets) {
    json scenario = OneDocumentScenario(Document("Proj/Halter.par"), sets);
    if (GetParam() == Host::kAnyCase) scenario["itemNames"] = "anyCase";
    if (GetParam() == Host::kNumbersOnly) scenario["itemByName"] = false;
    HostFixture::TearDown();
    Attach(scenario);
  }
  // The expansion as a naming pass makes it; "!name" for the missing-property failure naming name.
  std::string Expand(std::string text) {
    PropertyWalk walk(link_.propertySets, link_.propertiesByName);
    const Status filled = ExpandPropertyPlaceholders(text, walk);
    if (filled) return text;
    std::string name;
    EXPECT_TRUE(FindMissingPlaceholder(text, name)) << text;
    return "!" + name;
  }
};

// Every property in set order, then property order, fills its placeholder; then what is left.
std::string Walked(const json& sets, std::string text) {
  for (const json& set : sets) {
    for (const json& property : set["properties"]) {
      ReplaceAll(text, "%{" + property["name"].get<std::string>() + "}",
                 PathSafeValue(property["value"].get<std::string>()));
    }
  }
  std::string name;
  return FindMissingPlaceholder(text, name) ? "!" + name : text;
}

json Set(const char* name, std::vector<std::pair<const char*, const char*>> properties) {
  json list = json::array();
  for (const auto& [n, v] : properties) list.push_back({{"name", n}, {"value", v}});
  return {{"name", name}, {"properties", list}};
}

TEST_P(SameNamesTest, ByNameFillsAsTheWalkInOrder) {
  const json shapes[] = {
      // One name in two letter cases, in one set, either order.
      {Set("Custom", {{"projekt", "klein"}, {"Projekt", "gross"}})},
      {Set("Custom", {{"Projekt", "gross"}, {"projekt", "klein"}})},
      // Two properties of one name in one set: the first fills, unless its value brings the
      // placeholder back for the second.
      {Set("Custom", {{"Projekt", "A"}, {"Projekt", "B"}})},
      {Set("Custom", {{"Projekt", "%{Projekt}x"}, {"Projekt", "B"}})},
      // Values that name the other letter case.
      {Set("Custom", {{"Projekt", "%{projekt}"}, {"projekt", "k"}})},
      {Set("Custom", {{"projekt", "%{Projekt}"}, {"Projekt", "G"}})},
      // The same across two sets.
      {Set("Summary", {{"projekt", "k"}}), Set("Custom", {{"Projekt", "G"}})},
      {Set("Summary", {{"Projekt", "%{Projekt}1"}}), Set("Custom", {{"Projekt", "2"}})},
      {Set("Summary", {{"Projekt", "%{projekt}"}, {"PROJEKT", "P"}}), Set("Custom", {{"projekt", "k"}})},
  };
  const char* templates[] = {"%{Projekt}",           "%{projekt}",  "%{PROJEKT}", "%{Projekt}_%{projekt}",
                             "%{projekt}_%{Projekt}", "%{Projekt}%{Projekt}", "%{PROJEKT}-%{projekt}"};
  for (const json& sets : shapes) {
    AttachSets(sets);
    for (const char* text : templates) {
      EXPECT_EQ(Expand(text), Walked(sets, text)) << text << " over " << sets.dump();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, SameNamesTest, ::testing::Values(Host::kExact, Host::kAnyCase, Host::kNumbersOnly),
                         [](const ::testing::TestParamInfo<Host>& info) {
                           switch (info.param) {
                             case Host::kExact:
                               return std::string("ExactNames");
                             case Host::kAnyCase:
                               return std::string("NamesInAnyCase");
                             case Host::kNumbersOnly:
                               return std::string("NumbersOnly");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace quendal::testing
