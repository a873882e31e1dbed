#include <gtest/gtest.h>

#include <map>
#include <string>

#include "messages/messages.h"
#include "naming/property_placeholders.h"
#include "platform/file_checks.h"
#include "host_fixture.h"
#include "support/gcc12_restrict.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

// The kinds of host the naming meets: one whose collections' Item finds a name exactly, one that
// finds it without regard to letter case, and one that takes only numbers. Each gives the same
// names; only the calls differ.
enum class HostKind { kExact, kAnyCase, kNumbersOnly };

std::string HostKindName(const ::testing::TestParamInfo<HostKind>& info) {
  switch (info.param) {
    case HostKind::kExact:
      return "ExactNames";
    case HostKind::kAnyCase:
      return "NamesInAnyCase";
    case HostKind::kNumbersOnly:
      return "NumbersOnly";
  }
  return "";
}

class NamingHostTest : public HostFixture, public ::testing::WithParamInterface<HostKind> {
 protected:
  void Attach(json scenario) {
    switch (GetParam()) {
      case HostKind::kExact:
        scenario["itemNames"] = "exact";
        break;
      case HostKind::kAnyCase:
        scenario["itemNames"] = "anyCase";
        break;
      case HostKind::kNumbersOnly:
        scenario["itemByName"] = false;
        break;
    }
    HostFixture::Attach(scenario);
  }
};

const auto kEveryHostKind = ::testing::Values(HostKind::kExact, HostKind::kAnyCase, HostKind::kNumbersOnly);

class OutputBaseTest : public NamingHostTest {};
INSTANTIATE_TEST_SUITE_P(, OutputBaseTest, kEveryHostKind, HostKindName);

struct BaseCase {
  const char* label;
  const char* document;  // below the temp folder
  int type;
  const char* folderTemplate;
  const char* nameTemplate;
  const char* expected;  // below the temp folder
};

TEST_P(OutputBaseTest, BuildsFolderAndBaseName) {
  const BaseCase cases[] = {
      {"defaults", "Proj/Halter.par", 1, "", "", "Proj/Halter_par"},
      {"extension wherever it occurs", "Proj/Dreh.part.par", 1, "", "", "Proj/Dreh_part_par"},
      {"extension matched with case", "Proj/HALTER.PAR", 1, "", "", "Proj/HALTER.PAR"},
      {"type 0 keeps the name", "Proj/Halter.par", 0, "", "", "Proj/Halter.par"},
      {"type 5 keeps the name", "Proj/Halter.par", 5, "", "", "Proj/Halter.par"},
      {"type out of range", "Proj/Halter.par", 11, "", "", "Proj/Halter.par"},
      {"drawing", "Proj/Plan.dft", 2, "", "", "Proj/Plan_dft"},
      {"type 3", "Proj/Baugruppe.asm", 3, "", "", "Proj/Baugruppe_asm"},
      {"type 4", "Proj/Blech.psm", 4, "", "", "Proj/Blech_psm"},
      {"type 6", "Proj/Schweiss.pwd", 6, "", "", "Proj/Schweiss_pwd"},
      {"type 7", "Proj/Rahmen.asm", 7, "", "", "Proj/Rahmen_asm"},
      {"type 8", "Proj/Guss.par", 8, "", "", "Proj/Guss_par"},
      {"type 9", "Proj/Winkel.psm", 9, "", "", "Proj/Winkel_psm"},
      {"type 10", "Proj/Anlage.asm", 10, "", "", "Proj/Anlage_asm"},
      {"nested missing folder", "Proj/Halter.par", 1, "%{Dateipfad}\\Bilder\\2026\\A", "",
       "Proj/Bilder/2026/A/Halter_par"},
      {"trailing separator kept single", "Proj/Halter.par", 1, "%{Dateipfad}\\Bilder\\", "",
       "Proj/Bilder/Halter_par"},
      {"name with date", "Proj/Halter.par", 1, "", "%{Dateiname}_%{Datum}", "Proj/Halter_par_20261222"},
      {"name with time", "Proj/Halter.par", 1, "", "%{Zeit}-%{Zeit}", "Proj/090507-090507"},
      {"name with property", "Proj/Halter.par", 1, "", "%{Dateiname}_%{Projekt}", "Proj/Halter_par_P-17"},
      {"property in folder", "Proj/Halter.par", 1, "%{Dateipfad}/%{Projekt}", "", "Proj/P-17/Halter_par"},
      {"umlaut folder", "Proj/Halter.par", 1, "%{Dateipfad}/Prüfstand", "", "Proj/Prüfstand/Halter_par"},
      // A relative folder lies in the document's folder.
      {"relative folder", "Proj/Halter.par", 1, "Bilder\\%{Projekt}", "", "Proj/Bilder/P-17/Halter_par"},
      {"property alone as the folder", "Proj/Halter.par", 1, "%{Projekt}", "", "Proj/P-17/Halter_par"},
      // The document's own folder as the host reports it: only the template's separators change.
      {"backslash in the document's folder", "Proj/a\\b/Halter.par", 1, "%{Dateipfad}\\Bilder", "",
       "Proj/a\\b/Bilder/Halter_par"},
      {"backslash in the document's folder, no template", "Proj/a\\b/Halter.par", 1, "", "",
       "Proj/a\\b/Halter_par"},
      {"backslash in the document's folder, relative folder", "Proj/a\\b/Halter.par", 1, "Bilder", "",
       "Proj/a\\b/Bilder/Halter_par"},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string document = Document(c.document);
    Attach(OneDocumentScenario(document, Props({{"Projekt", "P-17"}}), c.type));
    settings_.general.outputFolderTemplate = c.folderTemplate;
    settings_.kind.nameTemplate = c.nameTemplate;

    Build();

    EXPECT_EQ(base_, temp_ / c.expected);
    EXPECT_TRUE(FolderExists(platform_, fs::path(base_).parent_path().string()));
    EXPECT_TRUE(platform_.messages.empty());
    // Nothing made in the working folder, and no tree made of a folder name's backslash.
    EXPECT_FALSE(fs::exists("Bilder"));
    EXPECT_FALSE(fs::exists("P-17"));
    EXPECT_FALSE(fs::exists(temp_ / "Proj/a"));
    TearDown();
  }
}

// The document's folder and file name as the host reports them: hostile ones end the run with the
// message their failed read leads to, and a "%{" in them is literal text.
TEST_P(OutputBaseTest, HostileFolderAndFileNames) {
  using namespace std::string_literals;
  const struct {
    const char* label;
    std::string document;  // below the temp folder
    const char* folderTemplate;
    const char* nameTemplate;
    json properties;
    std::string expected;  // below the temp folder, or the message's text
  } cases[] = {
      {"a NUL in the folder", "Kon\0struktion/Halter.par"s, "%{Dateipfad}\\Bilder", "%{Dateiname}", Props({}),
       "Fehler - Datei noch NICHT gespeichert!"},
      {"a NUL in the file name", "Proj/important.doc\0.par"s, "", "%{Dateiname}_%{Projekt}",
       Props({{"Projekt", "P-17"}}), "Eigenschaft\r\n\r\nDateiname\r\n\r\nNICHT in Datei vorhanden!"},
      {"a NUL in the file name, no name template", "Proj/important.doc\0"s, "", "", Props({}),
       "Eigenschaft\r\n\r\nDateiname\r\n\r\nNICHT in Datei vorhanden!"},
      {"an unreadable file name is a property name", "Proj/important.doc\0"s, "", "%{Dateiname}",
       Props({{"Dateiname", "Ersatz"}}), "Proj/Ersatz"},
      {"a placeholder in the folder", "Konstr %{Projekt}/Halter.par", "%{Dateipfad}\\Bilder",
       "%{Dateiname}_%{Projekt}", Props({{"Projekt", "P-17"}}), "Konstr %{Projekt}/Bilder/Halter_par_P-17"},
      {"a placeholder in the file name", "Proj/Halter %{alt}.par", "", "%{Dateiname}_%{Projekt}",
       Props({{"Projekt", "P-17"}, {"alt", "x"}}), "Proj/Halter %{alt}_par_P-17"},
      {"an opening in the file name", "Proj/Halter %{.par", "", "", Props({}), "Proj/Halter %{_par"},
      {"a built-in in the file name", "Proj/%{Datum}.par", "", "%{Dateiname}", Props({}),
       "Proj/%{Datum}_par"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Attach(OneDocumentScenario(temp_ / c.document, c.properties));
    settings_.general.outputFolderTemplate = c.folderTemplate;
    settings_.kind.nameTemplate = c.nameTemplate;
    if (c.expected.find("\r\n") != std::string::npos || c.expected.starts_with("Fehler")) {
      EXPECT_THROW(Build(), EndRunCalled);
      ASSERT_EQ(platform_.messages.size(), 1u);
      EXPECT_EQ(platform_.messages[0].text, c.expected);
    } else {
      Build();
      EXPECT_EQ(base_, temp_ / c.expected);
      EXPECT_TRUE(platform_.messages.empty());
    }
    // Nothing made from the part before a NUL, and no folder named after a property.
    EXPECT_FALSE(fs::exists(temp_ / "Kon"));
    EXPECT_FALSE(fs::exists(temp_ / "Konstr P-17"));
    platform_.messages.clear();
    TearDown();
  }
}

TEST_P(OutputBaseTest, ReadsEachDocumentAttributeOnce) {
  Attach(OneDocumentScenario(Document("Proj/Halter.par"), Props({{"Projekt", "P-17"}})));
  settings_.general.outputFolderTemplate = "%{Dateipfad}\\%{Projekt}";
  settings_.kind.nameTemplate = "%{Dateiname}_%{Dateiname}_%{Projekt}";
  Build();
  std::map<int, int> documentGets;
  for (const json& call : host_->Calls()) {
    if (call["object"] == "document") ++documentGets[call["member"].get<int>()];
  }
  EXPECT_EQ(documentGets[23], 1);  // folder
  EXPECT_EQ(documentGets[18], 1);  // file name
  EXPECT_EQ(documentGets[70], 1);  // type
}

// One reading per pass: the name template's expansion reads no name the folder template's read,
// and asks no set again for a name it answered; it reads again what failed; a value is read
// wherever its name is used.
TEST_P(OutputBaseTest, ReadsEachPropertyNameOncePerPass) {
  const json sets = Props({{"A", "a"}, {"B", "b"}, {"C", "c"}});
  // The calls to a member by number, an item asked by name left out.
  auto callsTo = [&](const char* object, int member) {
    std::vector<int> calls;
    for (const json& call : host_->Calls()) {
      if (call["object"] == object && call["member"] == member &&
          !(call["args"].size() == 1 && call["args"][0]["type"] == "bstr"))
        calls.push_back(call["n"].get<int>());
    }
    return calls;
  };
  auto reads = [&](int member) { return callsTo("property", member); };
  Attach(OneDocumentScenario(Document("Proj/Halter.par"), sets));
  settings_.general.outputFolderTemplate = "%{Dateipfad}/%{C}";
  settings_.kind.nameTemplate = "%{B}_%{A}";
  Build();
  EXPECT_EQ(base_, temp_ / "Proj/c/b_a");
  const std::vector<int> names = reads(1);
  const std::vector<int> items = callsTo("propertySet", 0);
  EXPECT_EQ(names.size(), 3u);     // A, B, C, each once
  EXPECT_EQ(reads(2).size(), 3u);  // the values of C, then A and B
  std::map<std::string, int> asked;
  for (const json& call : host_->Calls()) {
    if (call["object"] == "propertySet" && call["member"] == 0 && call["args"][0]["type"] == "bstr")
      ++asked[call["args"][0]["value"].get<std::string>()];
  }
  // C, then B, the text from B's opening to A's end, and A; a host that takes only numbers is
  // asked once and walked from then on.
  EXPECT_EQ(asked, GetParam() == HostKind::kNumbersOnly
                       ? (std::map<std::string, int>{{"C", 1}})
                       : (std::map<std::string, int>{{"A", 1}, {"B", 1}, {"B}_%{A", 1}, {"C", 1}}));
  TearDown();
  if (GetParam() != HostKind::kNumbersOnly) return;

  // Walked by index: during the folder's expansion B's name cannot be read, or B itself cannot be
  // fetched; the walk goes on to C, and the name's expansion reads B's name again.
  ASSERT_EQ(items.size(), 5u);  // A, B, C for their names, then A and B for their values
  const struct {
    const char* failing;
    int call;
    std::size_t nameReads;
  } cases[] = {{"B's name", names[1], 4}, {"B's item", items[1], 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    json scenario = OneDocumentScenario(Document("Proj/Halter.par"), sets);
    scenario["faults"] = {{{"call", c.call}}};
    Attach(scenario);
    settings_.general.outputFolderTemplate = "%{Dateipfad}/%{C}";
    settings_.kind.nameTemplate = "%{B}_%{A}";
    EXPECT_NO_THROW(Build());
    EXPECT_EQ(base_, temp_ / "Proj/c/b_a");
    EXPECT_EQ(reads(1).size(), c.nameReads);
    EXPECT_TRUE(platform_.messages.empty());
    TearDown();
  }
}

// A host may answer the document type and the counts of the property traversal as 16-bit integers.
TEST_P(OutputBaseTest, HostAnswering16BitIntegers) {
  json scenario = OneDocumentScenario(Document("Proj/Halter.par"), Props({{"Projekt", "P-17"}}));
  scenario["integerType"] = "i2";
  Attach(scenario);
  settings_.kind.nameTemplate = "%{Dateiname}_%{Projekt}";
  EXPECT_NO_THROW(Build());
  EXPECT_EQ(base_, temp_ / "Proj/Halter_par_P-17");
  EXPECT_TRUE(platform_.messages.empty());
}

TEST_P(OutputBaseTest, UnsavedDocumentEndsTheRunAndCreatesNothing) {
  json scenario = OneDocumentScenario(temp_ / "Neu/Teil1.par", json::array());
  scenario["documents"][0]["saved"] = false;
  Attach(scenario);
  settings_.general.outputFolderTemplate = temp_ / "Ausgabe";
  EXPECT_THROW(Build(), EndRunCalled);
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_EQ(platform_.messages[0].text, "Fehler - Datei noch NICHT gespeichert!");
  EXPECT_EQ(platform_.messages[0].icon, Icon::kInformation);
  EXPECT_EQ(platform_.messages[0].caption, "Mirolt");
  EXPECT_FALSE(fs::exists(temp_ / "Ausgabe"));
}

// A single-digit month and day keep their zero; the placeholder is matched with its letter case,
// so another spelling is a property's name.
TEST_P(OutputBaseTest, DateOfTheNameIsEightDigitsAndMatchedWithCase) {
  Attach(OneDocumentScenario(Document("Proj/Halter.par"), Props({{"datum", "D"}})));
  platform_.now = LocalTime{2027, 1, 5, 23, 4, 9};
  settings_.kind.nameTemplate = "%{Datum}_%{datum}_%{Zeit}";
  Build();
  EXPECT_EQ(base_, temp_ / "Proj/20270105_D_230409");
  EXPECT_TRUE(platform_.messages.empty());
}

TEST_P(OutputBaseTest, DateIsNoBuiltInOfTheFolderTemplate) {
  Attach(OneDocumentScenario(Document("Proj/Halter.par"), Props({{"Projekt", "P-17"}})));
  settings_.general.outputFolderTemplate = "%{Dateipfad}/%{Datum}";
  EXPECT_THROW(Build(), EndRunCalled);
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_EQ(platform_.messages[0].text, "Eigenschaft\r\n\r\nDatum\r\n\r\nNICHT in Datei vorhanden!");
  EXPECT_EQ(platform_.messages[0].icon, Icon::kExclamation);
  EXPECT_EQ(platform_.messages[0].caption, "FEHLER in Quendal");
}

class PlaceholderTest : public NamingHostTest {
 protected:
  // Expands text against the active document's property sets; "!name" means the run ended with the
  // missing-property message naming name.
  std::string Expand(std::string text) {
    PropertyWalk walk(link_.propertySets, link_.propertiesByName);
    const Status filled = ExpandPropertyPlaceholders(text, walk);
    if (filled) {
      EXPECT_TRUE(platform_.messages.empty());
      return text;
    } else {
      filled.failure().Show(platform_);
      EXPECT_EQ(platform_.messages.size(), 1u);
      const std::string m = platform_.messages.at(0).text;
      const std::string head = "Eigenschaft\r\n\r\n", tail = "\r\n\r\nNICHT in Datei vorhanden!";
      EXPECT_EQ(m.substr(0, head.size()), head);
      EXPECT_EQ(m.substr(m.size() - tail.size()), tail);
      platform_.messages.clear();
      return "!" + m.substr(head.size(), m.size() - head.size() - tail.size());
    }
  }
};

INSTANTIATE_TEST_SUITE_P(, PlaceholderTest, kEveryHostKind, HostKindName);

// A property whose name holds a placeholder overlaps another: the walk's order decides, by name
// or not (b fills first, and what is left, "aVB", names no property).
TEST_P(PlaceholderTest, ANameHoldingAPlaceholderFillsInTheWalksOrder) {
  Attach(OneDocumentScenario(Document("Proj/Halter.par"),
                             Props({{"b", "VB"}, {"a%{b}", "%{b}"}, {"c", "C"}, {"d", "D"}})));
  EXPECT_EQ(Expand("%{a%{b}}"), "!aVB");
}

TEST_P(PlaceholderTest, FillsAndNamesTheMissing) {
  json sets = json::array({{{"name", "Summary"},
                            {"properties",
                             {{{"name", "Projekt"}, {"value", "P-17"}},
                              {{"name", "Titel"}, {"value", "Halter 10/20"}},
                              {{"name", "Kette"}, {"value", "%{Ende}"}},
                              {{"name", "Rueck"}, {"value", "%{Projekt}"}},
                              {{"name", "Rueck2"}, {"value", "%{Titel}"}},
                              {{"name", "Leer"}, {"value", nullptr}},
                              {{"name", "Doppelt"}, {"value", nullptr}},
                              {{"name", "Gewicht"}, {"value", 1.25}},
                              {{"name", "Stueck"}, {"value", -4}},
                              {{"name", "Geprueft"}, {"value", true}},
                              {{"name", "Zeichen"}, {"value", "a\\b:c*d?e\"f<g>h|i\tj"}},
                              {{"name", "Punkt"}, {"value", "."}},
                              {{"name", "Punkte"}, {"value", ".."}},
                              {{"name", "DreiPunkte"}, {"value", "..."}}}}},
                           {{"name", "Custom"},
                            {"properties",
                             {{{"name", "Projekt"}, {"value", "zweiter"}},
                              {{"name", "Doppelt"}, {"value", "aus Satz 2"}},
                              {{"name", "Ende"}, {"value", "E"}}}}}});
  Attach(OneDocumentScenario(Document("Proj/Halter.par"), sets));

  const std::pair<const char*, const char*> cases[] = {
      {"Bauteil_%{Projekt}", "Bauteil_P-17"},
      {"%{Projekt}%{Projekt}", "P-17P-17"},
      {"ohne Platzhalter}", "ohne Platzhalter}"},
      {"%{projekt}", "!projekt"},
      {"abc%{", "!"},
      {"%{%{fehlt}", "!"},
      {"%{%{Projekt}", "!P-17"},  // the inner one is filled first
      {"x%{}y", "!"},
      {"A%{x%{y}", "!x"},
      {"%{m1}_%{m2}", "!m1"},
      {"%{Projekt", "!Projekt"},
      // A value is filled in turn when it names a later property, not an earlier one.
      {"%{Kette}", "E"},
      {"%{Rueck2}", "!Titel"},
      // ...and a later set's property of the same name finds what an earlier value put in.
      {"%{Rueck}", "zweiter"},
      // Unreadable values are passed over, the rest is filled and the check still runs.
      {"%{Leer}_%{Projekt}", "!Leer"},
      {"%{Doppelt}", "aus Satz 2"},
      // Values as text, and values that cannot change the shape of a path.
      {"%{Gewicht}|%{Stueck}|%{Geprueft}", "1,25|-4|-1"},
      {"%{Titel}", "Halter 10_20"},
      {"%{Zeichen}", "a_b_c_d_e_f_g_h_i_j"},
      {"%{Punkt}/%{Punkte}/%{DreiPunkte}", "_/__/___"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(Expand(text), expected) << text;
  }
}

TEST_P(PlaceholderTest, TextWithoutPlaceholderNeedsNoHostAndNoPropertySets) {
  Attach(OneDocumentScenario(Document("Proj/Halter.par"), json::array()));
  link_.propertySets = nullptr;
  const std::size_t before = CallCount();
  EXPECT_EQ(Expand("Bilder_2026"), "Bilder_2026");
  EXPECT_EQ(CallCount(), before);
}

TEST_P(PlaceholderTest, CallsOnlyWhatTheTextNeeds) {
  json sets = json::array();
  QUENDAL_GCC12_RESTRICT_OFF
  for (int s = 1; s <= 3; ++s) {
    json props = json::array();
    for (int p = 1; p <= 5; ++p)
      props.push_back({{"name", "P" + std::to_string(s) + std::to_string(p)}, {"value", "v"}});
    sets.push_back({{"name", "S" + std::to_string(s)}, {"properties", props}});
  }
  QUENDAL_GCC12_RESTRICT_ON
  Attach(OneDocumentScenario(Document("Proj/Halter.par"), sets));

  struct Shape {
    const char* text;
    std::size_t calls[3];  // dispatch calls of the expansion, by kind of host
    std::size_t values;    // of them, value reads
  };
  const Shape shapes[] = {
      // By name: set count, set 1, its count, P11 asked and its name read, its value; then nothing
      // is left. A host that takes only numbers refuses the name and has the set walked: property
      // 1 and its name, its value.
      {"%{P11}", {6, 6, 1 + 3 + 2 + 1}, 1},
      // By name: set 1 is asked for P11, P22 and the text from P11's opening to P22's end, P11 is
      // filled; set 2 for P22. From here on the host that takes only numbers is walked as before:
      // set count; set 1 with count and 5 x (property, name), 1 value; set 2 likewise up to P22.
      {"%{P11}%{P22}", {1 + (2 + 3 + 1 + 1) + (2 + 1 + 1 + 1), 13, 1 + (2 + 5 * 2) + (2 + 2 * 2) + 2}, 2},
      // A missing name costs one question per set by name, and walks everything otherwise; no value.
      {"%{fehlt}", {1 + 3 * 3, 1 + 3 * 3, 1 + 3 * (2 + 5 * 2)}, 0},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.text);
    const std::size_t before = CallCount();
    Expand(s.text);
    const std::vector<json> calls = host_->Calls();
    EXPECT_EQ(calls.size() - before, s.calls[static_cast<int>(GetParam())]);
    std::size_t values = 0;
    for (std::size_t k = before; k < calls.size(); ++k) {
      if (calls[k]["object"] == "property" && calls[k]["member"] == 2) ++values;
    }
    EXPECT_EQ(values, s.values);
  }
}

}  // namespace
}  // namespace quendal::testing
