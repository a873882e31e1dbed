/*
 * Pins down how a JSON scenario becomes a Scenario object and which error text comes back when it
 * is refused. Accepted input goes through ParseScenario or the MustParse helper, after which the
 * tests read the resulting documents, property sets and faults field by field. Refused input runs
 * through one parameterised test that compares the complete message, usually a path into the JSON
 * followed by the problem. The last test goes through LoadScenario and expects the parser's
 * message behind the file path. Each test builds its own Scenario, so none relies on another
 * having run first.
 */
#include "standin/scenario.h"

#include <gtest/gtest.h>

#include "standin_test_support.h"

namespace quendal::standin::testing {
namespace {

using host::ValueType;

TEST(ScenarioTest, ReadsTheDocumentedExample) {
  const char* text = R"({
    "documents": [
      {
        "fullName": "/abs/path/Konstruktion/Halter.par",
        "type": 1, "saved": true, "open": true,
        "propertySets": [
          { "name": "Custom", "properties": [
            { "name": "Projekt", "value": "P-17" },
            { "name": "Gewicht", "value": 1.25 },
            { "name": "Stueck", "value": 4 },
            { "name": "Geprueft", "value": true },
            { "name": "Leer", "value": null } ] }
        ]
      }
    ],
    "active": 0,
    "faults": []
  })";
  Scenario s;
  std::string error;
  // Streaming the error puts the parser's own message into the failure output. The ASSERT form
  // ends the test here, so the indexing below never runs on a scenario that failed to parse.
  ASSERT_TRUE(ParseScenario(text, s, error)) << error;
  ASSERT_EQ(s.documents.size(), 1u);
  const DocumentSpec& d = s.documents[0];
  EXPECT_EQ(d.fullName, "/abs/path/Konstruktion/Halter.par");
  EXPECT_EQ(d.type, 1);
  EXPECT_TRUE(d.saved);
  EXPECT_TRUE(d.open);
  // The document has no "count" key, and the field must show that as unset instead of taking a
  // number from the rest of the document.
  EXPECT_FALSE(d.count);
  ASSERT_EQ(d.propertySets.size(), 1u);
  EXPECT_EQ(d.propertySets[0].name, "Custom");
  const auto& p = d.propertySets[0].properties;
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].name, "Projekt");
  EXPECT_EQ(p[0].value, Value::Text("P-17"));
  EXPECT_EQ(p[1].value, Value::R8(1.25));
  // A JSON number without a fraction becomes I4, while 1.25 above becomes R8. The spelling in the
  // JSON therefore decides the value type, and a change from 4 to 4.0 would break this comparison.
  EXPECT_EQ(p[2].value, Value::I4(4));
  EXPECT_EQ(p[3].value, Value::Bool(true));
  EXPECT_EQ(p[4].value, Value::Null());
  // Index 0 is a real choice, the first document. DefaultsAndExtensions covers the other case,
  // where the key is absent and the field has to convert to false.
  EXPECT_EQ(s.active, 0u);
  EXPECT_TRUE(s.faults.empty());
}

TEST(ScenarioTest, DefaultsAndExtensions) {
  // nlohmann::json reads a brace list as an object when every element is a pair starting with a
  // string, and as an array otherwise. The doubled braces matter for that reason: {{"bytes",
  // "41ff00C3"}} is an object with one key, whereas {"bytes", "41ff00C3"} would be an array of two
  // strings.
  Scenario s = MustParse({{"itemNames", "exact"},
                          {"documents",
                           {{{"fullName", "/a/B.par"}},
                            {{"fullName", "/a/C.par"},
                             {"aliases", {"/a/c.par", "/A/C.PAR"}},
                             {"open", false},
                             {"saved", false},
                             {"type", 2},
                             {"count", 70000},
                             {"occurrences", {"/a/B.par", "/a/Fehlt.par", "/a/B.par"}},
                             {"propertySets",
                              {{{"count", -1},
                                {"properties",
                                 {{{"name", "Roh"}, {"value", {{"bytes", "41ff00C3"}}}},
                                  {{"name", "Ohne"}},
                                  {{"name", "Zwei"}, {"value", 2.0}}}}}}}}}}});
  ASSERT_EQ(s.documents.size(), 2u);
  // The first document gives nothing but "fullName", so this and the next two checks fix the
  // defaults: type 1, saved and open. The second document sets all three to something else, which
  // shows that the defaults do not override given values.
  EXPECT_EQ(s.documents[0].type, 1);
  EXPECT_TRUE(s.documents[0].saved);
  EXPECT_TRUE(s.documents[0].open);
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.integerType, ValueType::kI4);
  EXPECT_TRUE(s.documents[0].aliases.empty());
  // Omitted occurrences are unset, unlike omitted aliases, which are just an empty list.
  EXPECT_FALSE(s.documents[0].occurrences);
  EXPECT_FALSE(s.itemNamesAnyCase);
  // "itemByName" does not appear in this scenario, so true is its default. "itemNames" was given
  // as "exact", so the check before this one tests a written value.
  EXPECT_TRUE(s.itemByName);
  const DocumentSpec& c = s.documents[1];
  EXPECT_EQ(c.aliases, (std::vector<std::string>{"/a/c.par", "/A/C.PAR"}));
  EXPECT_FALSE(c.open);
  EXPECT_FALSE(c.saved);
  EXPECT_EQ(c.type, 2);
  // 70000 is above the 16-bit maximum of 32767 and is accepted because the integer type defaults
  // to i4.
  EXPECT_EQ(c.count, 70000);
  // The list is kept as written, in order and with the repeated "/a/B.par". "/a/Fehlt.par" matches
  // no document in the scenario, and parsing must still succeed.
  EXPECT_EQ(c.occurrences, (std::vector<std::string>{"/a/B.par", "/a/Fehlt.par", "/a/B.par"}));
  // The set holds three properties, yet the count stays -1: a given count is stored as it is,
  // neither checked against the list nor refused for being negative.
  EXPECT_EQ(c.propertySets[0].count, -1);
  const auto& p = c.propertySets[0].properties;
  // The hex digits may mix upper and lower case, and each pair gives one byte. The explicit length
  // 4 is needed because the third byte is zero; without it the expected string would end after two
  // bytes.
  EXPECT_EQ(p[0].value, Value::Text(std::string("\x41\xff\x00\xc3", 4)));
  // A property without a "value" key is accepted and gets type kEmpty. An explicit null is a
  // separate case, compared with Value::Null() in the first test.
  EXPECT_EQ(p[1].value.type, ValueType::kEmpty);
  // A number written with a fraction is a double even when the fraction is zero.
  EXPECT_EQ(p[2].value, Value::R8(2.0));
}

TEST(ScenarioTest, ReadsEveryFaultForm) {
  Scenario s = MustParse(nlohmann::json::parse(R"({"faults": [
      {"object": "document", "member": 23},
      {"object": "view", "member": 37, "error": 2147942405, "kind": "call", "document": "/a/B.par"},
      {"object": "document", "member": "CoordinateSystems", "error": -2147024891},
      {"object": "propertySet", "qi": true},
      {"object": "window", "qi": true, "error": -2147467259},
      {"call": 7, "error": -2147352567, "withObject": true},
      {"call": 3},
      {"exitAtCall": 12}]})"));
  // Stops the test on a wrong count, so the indexes 0 to 7 used below stay in range.
  ASSERT_EQ(s.faults.size(), 8u);
  const auto& f = s.faults;
  EXPECT_EQ(f[0].type, Fault::Type::kMember);
  EXPECT_EQ(f[0].object, ObjectKind::kDocument);
  EXPECT_EQ(f[0].memberNumber, 23);
  // This fault has no "error" key, so kException is the default for a member fault. The unset kind
  // and document checked below likewise come from omitted keys.
  EXPECT_EQ(f[0].error, host::kException);
  EXPECT_FALSE(f[0].withObject);
  EXPECT_FALSE(f[0].kind);
  EXPECT_FALSE(f[0].document);

  EXPECT_EQ(f[1].object, ObjectKind::kView);
  // Error numbers may be written in either form: 2147942405 minus 4294967296 is -2147024891, the
  // number used by the third fault, and both must end up as the same code.
  EXPECT_EQ(f[1].error, host::kAccessDenied);  // written unsigned
  EXPECT_EQ(f[1].kind, MemberKind::kCall);
  EXPECT_EQ(f[1].document, "/a/B.par");

  // "member" takes a number or a name. A name goes into memberName and leaves memberNumber unset,
  // so code that reads a fault has to check which of the two is present.
  EXPECT_EQ(f[2].memberName, "CoordinateSystems");
  EXPECT_FALSE(f[2].memberNumber);
  EXPECT_EQ(f[2].error, host::kAccessDenied);  // written signed

  EXPECT_EQ(f[3].type, Fault::Type::kQuery);
  EXPECT_EQ(f[3].object, ObjectKind::kPropertySet);
  // The default error depends on the fault type: a "qi" fault without "error" gets kNoInterface,
  // where member and call faults get kException. The next fault shows a given error replacing that
  // default.
  EXPECT_EQ(f[3].error, host::kNoInterface);
  EXPECT_EQ(f[4].error, host::kFail);

  EXPECT_EQ(f[5].type, Fault::Type::kCall);
  EXPECT_EQ(f[5].call, 7);
  EXPECT_EQ(f[5].error, host::kException);
  EXPECT_TRUE(f[5].withObject);
  EXPECT_EQ(f[6].error, host::kException);
  EXPECT_EQ(f[7].type, Fault::Type::kExitAtCall);
  // The number from "exitAtCall" lands in the same field as the number of a "call" fault, so the
  // type must be looked at before the field is interpreted.
  EXPECT_EQ(f[7].call, 12);
}

// One refused input with the full message expected for it. Both pointers refer to string literals,
// which live as long as the program, so copies of the struct remain valid when the tests run after
// registration.
struct BadScenario {
  const char* text;
  const char* error;
};

class BadScenarioTest : public ::testing::TestWithParam<BadScenario> {};

// The message is compared as a whole, so rewording an error in the parser means changing the
// matching case too. Indexes in the path count from 0: "documents[0].aliases[1]" is the second
// alias of the first document.
TEST_P(BadScenarioTest, IsRefusedWithThePlaceAndTheProblem) {
  Scenario s;
  std::string error;
  EXPECT_FALSE(ParseScenario(GetParam().text, s, error));
  EXPECT_EQ(error, GetParam().error);
}

// Several cases sit just past a limit: 2147483648 for a 32-bit value, 32768 and -32769 for i2, and
// 4294967296 for an error number. Names are case-sensitive, so "Document" is refused although
// "document" is accepted above. The first case contains the JSON library's own wording, with
// column 16 being the stray brace, so a library update that rewords it would fail here.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenarioTest,
    ::testing::Values(
        BadScenario{R"({"documents": [}")",
                    "invalid JSON: parse error at line 1, column 16: syntax error while parsing value - "
                    "unexpected '}'; expected '[', '{', or a literal"},
        BadScenario{"[]", "the scenario must be a JSON object"},
        BadScenario{R"({"documents": {}})", "documents: must be an array"},
        BadScenario{R"({"documents": [{"type": 1}]})", "documents[0]: \"fullName\" is missing"},
        BadScenario{R"({"documents": [{"fullName": 5}]})", "documents[0].fullName: must be a string"},
        BadScenario{R"({"documents": [{"fullName": ""}]})", "documents[0].fullName: must not be empty"},
        BadScenario{R"({"documents": [{"fullName": "/a", "type": "1"}]})",
                    "documents[0].type: must be an integer"},
        BadScenario{R"({"documents": [{"fullName": "/a", "type": 1.5}]})",
                    "documents[0].type: must be an integer"},
        BadScenario{R"({"documents": [{"fullName": "/a", "saved": 1}]})",
                    "documents[0].saved: must be true or false"},
        BadScenario{R"({"documents": [{"fullName": "/a", "aliases": "/b"}]})",
                    "documents[0].aliases: must be an array"},
        BadScenario{R"({"documents": [{"fullName": "/a", "aliases": ["/b", 3]}]})",
                    "documents[0].aliases[1]: must be a string"},
        BadScenario{
            R"({"documents": [{"fullName": "/a", "propertySets": [{"properties": [{"value": 1}]}]}]})",
            "documents[0].propertySets[0].properties[0]: \"name\" is missing"},
        BadScenario{
            R"({"documents": [{"fullName": "/a", "propertySets": [{"properties": [{"name": "X", "value": 2147483648}]}]}]})",
            "documents[0].propertySets[0].properties[0].value: is out of the 32-bit integer range"},
        BadScenario{
            R"({"documents": [{"fullName": "/a", "propertySets": [{"properties": [{"name": "X", "value": [1]}]}]}]})",
            "documents[0].propertySets[0].properties[0].value: must be a string, number, boolean, null or "
            "{\"bytes\": \"<hex>\"}"},
        BadScenario{
            R"({"documents": [{"fullName": "/a", "propertySets": [{"properties": [{"name": "X", "value": {"bytes": "abc"}}]}]}]})",
            "documents[0].propertySets[0].properties[0].value.bytes: must be an even number of hex digits"},
        BadScenario{R"({"documents": [{"fullName": "/a"}], "active": 1})",
                    "active: index 1 is out of range (1 documents)"},
        BadScenario{R"({"active": 0})", "active: index 0 is out of range (0 documents)"},
        BadScenario{R"({"documents": [{"fullName": "/a"}], "active": -1})",
                    "active: index -1 is out of range (1 documents)"},
        BadScenario{R"({"documents": [{"fullName": "/a", "open": false}], "active": 0})",
                    "active: the active document must be open"},
        BadScenario{
            R"({"faults": [{"member": 3}]})",
            "faults[0]: unknown fault kind: expected \"object\", \"call\", \"exitAtCall\" or \"busy\""},
        BadScenario{R"({"faults": [{"object": "documents"}]})",
                    "faults[0]: unknown fault kind: an \"object\" fault needs \"member\" or \"qi\""},
        BadScenario{R"({"faults": [{"object": "Document", "member": 9}]})",
                    "faults[0].object: unknown object kind \"Document\""},
        BadScenario{R"({"faults": [{"object": "document", "member": 9, "kind": "set"}]})",
                    "faults[0].kind: must be \"get\", \"put\" or \"call\""},
        BadScenario{R"({"faults": [{"object": "document", "member": 9, "error": 0}]})",
                    "faults[0].error: must not be 0 (0 is success)"},
        BadScenario{R"({"faults": [{"object": "document", "member": 9, "error": 4294967296}]})",
                    "faults[0].error: is not a 32-bit error number"},
        BadScenario{R"({"faults": [{"call": 0}]})",
                    "faults[0].call: must be 1 or more (calls are counted from 1)"},
        BadScenario{R"({"faults": [{"exitAtCall": "3"}]})", "faults[0].exitAtCall: must be an integer"},
        BadScenario{R"({"faults": [{"object": "view", "qi": false}]})", "faults[0].qi: must be true"},
        BadScenario{R"({"faults": [{"call": 2, "withObject": 1}]})",
                    "faults[0].withObject: must be true or false"},
        BadScenario{R"({"integerType": "i8"})", "integerType: must be \"i2\" or \"i4\""},
        BadScenario{R"({"integerType": "i2", "documents": [{"fullName": "/a", "type": 32768}]})",
                    "documents[0].type: does not fit the 16-bit integer type (integerType i2)"},
        BadScenario{
            R"({"integerType": "i2", "documents": [{"fullName": "/a", "propertySets": [{"count": -32769}]}]})",
            "documents[0].propertySets[0].count: does not fit the 16-bit integer type (integerType i2)"},
        BadScenario{R"({"documents": [{"fullName": "/a", "occurrences": "/b"}]})",
                    "documents[0].occurrences: must be an array"},
        BadScenario{R"({"documents": [{"fullName": "/a", "occurrences": ["/b", ""]}]})",
                    "documents[0].occurrences[1]: must not be empty"},
        BadScenario{R"({"itemNames": "AnyCase"})", "itemNames: must be \"exact\" or \"anyCase\""},
        BadScenario{R"({"itemByName": "no"})", "itemByName: must be true or false"},
        BadScenario{R"({"faults": [{"object": "Occurrence", "member": 1}]})",
                    "faults[0].object: unknown object kind \"Occurrence\""}));

TEST(ScenarioTest, LoadNamesTheFile) {
  TempDir dir;
  const std::string path = dir / "scenario.json";
  // The file is valid JSON that lacks "fullName", so reading succeeds and the failure comes from
  // the scenario check. The same text as in the parser cases is then expected after the path and a
  // colon.
  WriteFile(path, R"({"documents": [{"type": 3}]})");
  Scenario s;
  std::string error;
  EXPECT_FALSE(LoadScenario(path, s, error));
  EXPECT_EQ(error, path + ": documents[0]: \"fullName\" is missing");

  // Reuses the error string that still holds the previous message. The exact comparison below
  // passes only if LoadScenario replaces the old text instead of appending to it.
  EXPECT_FALSE(LoadScenario(dir / "missing.json", s, error));
  EXPECT_EQ(error, (dir / "missing.json") + ": cannot be read");
}

}  // namespace
}  // namespace quendal::standin::testing
