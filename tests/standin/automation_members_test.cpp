// The members a client reaches by name, the documents collection, an assembly's occurrences, a
// collection's Item by text, and the shapes in which arguments may come.
#include <gtest/gtest.h>

#include "standin/object_model.h"
#include "standin_test_support.h"

namespace quendal::standin::testing {
namespace {

using host::ValueType;
using nlohmann::json;
namespace by_name = contract::member::by_name;

// Drives the object model as a late-bound client does: connect, step from the application to
// documents, sets, windows, view and occurrences by member number, then check the reply and often
// the traced event. Each test builds its own model from a JSON scenario, and object ids are used
// only with the model that gave them. A member number has meaning only together with its object: 6
// opens on the documents collection and closes on a document. LookUp turns a name into such a
// number, and member 0 is a collection's Item, whose numeric index starts at 1.
constexpr DispId kBase = contract::kPosixByNameBase;
// The contract holds offsets for the members reached by name; only base plus offset may be invoked
// or compared with what LookUp returns. The sum for kOccurrences also stands as the literal 1002
// in the trace that APartHasNoOccurrences expects, so a change to base or offset must be carried
// over there.
constexpr DispId kDocumentsCount = kBase + by_name::kDocumentsCount;
constexpr DispId kWindowsCount = kBase + by_name::kWindowsCount;
constexpr DispId kOccurrences = kBase + by_name::kOccurrences;
constexpr DispId kOccurrencesCount = kBase + by_name::kOccurrencesCount;
constexpr DispId kSetName = kBase + by_name::kPropertySetName;
constexpr DispId kOccurrenceName = kBase + by_name::kOccurrenceName;
constexpr DispId kOccurrenceFileName = kBase + by_name::kOccurrenceFileName;

// Sets nothing but the flag on its own copy: type and payload stay as they were, so
// ByRef(Value::I4(0)) is still a kI4 with i4 of 0. The expected trace in ArgumentShapes relies on
// this, as it picks the payload by type and adds "byref" separately.
Value ByRef(Value v) {
  v.byRef = true;
  return v;
}

// An assembly placing a sub-assembly, a part twice and a part whose file is missing; the
// sub-assembly is closed, its file on disk.
json Assembly(const std::string& folder) {
  // Order matters here. The assembly is document 0 and active; Custom is set 1 and Summary set 2,
  // which the tests ask for by index; Halter.par is placed first and third, so its occurrences are
  // told apart by number. The paths are only text: a test that opens Unter.asm must write that
  // file first.
  return {{"documents",
           {{{"fullName", folder + "/Anlage.asm"},
             {"type", 3},
             {"occurrences",
              {folder + "/Halter.par", folder + "/Unter.asm", folder + "/Halter.par", folder + "/Fehlt.par"}},
             {"propertySets",
              {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}},
               {{"name", "Summary"}, {"properties", {{{"name", "Titel"}, {"value", "Anlage"}}}}}}}},
            {{"fullName", folder + "/Halter.par"}},
            {{"fullName", folder + "/Unter.asm"},
             {"type", 3},
             {"open", false},
             {"occurrences", {folder + "/Deckel.psm"}}}}},
          {"active", 0}};
}

// One id for each step of the walk in Every, all from one model. A test that builds several
// fixtures needs a fresh set for each.
struct Objects {
  ObjectId app, documents, document, sets, set, property, windows, window, view, systems, occurrences,
      occurrence;
};

// Each step needs the one before it, so the active document must be an assembly with at least one
// property set, one property in that set, one window and one occurrence. The first item is taken
// throughout; with the Assembly scenario that gives the set Custom, the property Projekt and the
// occurrence of Halter.par.
Objects Every(ModelFixture& f) {
  Objects o{};
  o.app = f.Connect();
  o.documents = f.GetObject(o.app, 21);
  o.document = f.GetObject(o.app, 2);
  o.sets = f.GetObject(o.document, 52);
  o.set = f.GetObject(o.sets, 0, {Value::I4(1)});
  o.property = f.GetObject(o.set, 0, {Value::I4(1)});
  o.windows = f.GetObject(o.document, 48);
  o.window = f.GetObject(o.windows, 0, {Value::I4(1)});
  o.view = f.GetObject(o.window, 4);
  o.systems = f.GetObject(o.document, kCoordinateSystemsMember);
  o.occurrences = f.GetObject(o.document, kOccurrences);
  o.occurrence = f.GetObject(o.occurrences, 0, {Value::I4(1)});
  return o;
}

// Looks up every row of the table on its own object and expects the member's number back as an I4.
// The spelling varies between rows on purpose, from "visible" to "ACTIVEDOCUMENT", to show that
// case has no influence.
TEST(AutomationMembersTest, EveryMemberIsFoundByItsNameInAnyCase) {
  TempDir dir;
  // With a sheet-metal part on disk, whose models and flattened models are reached as well.
  json scenario = Assembly(dir.path());
  const std::string sheet = dir / "Deckel.psm";
  // The file has to exist before the Open call below, and an empty one will do, since the
  // document's type comes from the scenario.
  WriteFile(sheet, "");
  scenario["documents"].push_back({{"fullName", sheet}, {"type", 4}, {"open", false}});
  ModelFixture f(scenario);
  const Objects o = Every(f);
  // Listed as closed, the sheet-metal part is not reached through the active document; opening it
  // by its full name yields the object whose models are then fetched.
  const ObjectId sheetMetal = f.GetObject(o.documents, 6, {Value::Text(sheet)});
  const ObjectId models = f.GetObject(sheetMetal, kBase + by_name::kModels);
  const ObjectId flattened = f.GetObject(sheetMetal, kBase + by_name::kFlatPatternModels);
  struct Case {
    ObjectId object;
    const char* name;
    DispId number;
  };
  // One row for each entry of the contract's member table. A member that can be both read and put
  // has two entries there, hence two rows here with the same number, such as 59 for Visible.
  const std::vector<Case> cases = {
      {o.app, "Name", 63},
      {o.app, "visible", 59},
      {o.app, "Visible", 59},  // its put and its get
      {o.app, "ACTIVEDOCUMENT", 2},
      {o.app, "Documents", 21},
      {o.app, "StatusBar", 46},
      {o.app, "statusbar", 46},  // its get and its put
      {o.app, "StartCommand", 79},
      {o.documents, "Item", 0},
      {o.documents, "count", kDocumentsCount},
      {o.documents, "Open", 6},
      {o.document, "FullName", 9},
      {o.document, "Path", 23},
      {o.document, "Name", 18},
      {o.document, "Type", 70},
      {o.document, "Properties", 52},
      {o.document, "Windows", 48},
      {o.document, "SaveAs", 35},
      {o.document, "Close", 6},
      {o.document, "CoordinateSystems", kCoordinateSystemsMember},
      {o.document, "occurrences", kOccurrences},
      {o.sets, "Item", 0},
      {o.sets, "Count", 1},
      {o.set, "Item", 0},
      {o.set, "Count", 1},
      {o.set, "Name", kSetName},
      {o.property, "Name", 1},
      {o.property, "Value", 2},
      {o.windows, "Item", 0},
      {o.windows, "Count", kWindowsCount},
      {o.window, "View", 4},
      {o.view, "SaveAsImage", 37},
      {o.view, "getcamera", kBase + by_name::kGetCamera},
      {o.view, "SetCamera", kBase + by_name::kSetCamera},
      {o.systems, "Visible", 7},
      {o.systems, "VISIBLE", 7},  // its put and its get
      {sheetMetal, "FlatPatternModels", kBase + by_name::kFlatPatternModels},
      {sheetMetal, "models", kBase + by_name::kModels},
      {flattened, "Count", kBase + by_name::kFlatPatternModelsCount},
      {models, "SaveAsFlatDxfEx", kBase + by_name::kSaveAsFlatDxf},
      {o.occurrences, "Item", 0},
      {o.occurrences, "Count", kOccurrencesCount},
      {o.occurrence, "Name", kOccurrenceName},
      {o.occurrence, "OccurrenceFileName", kOccurrenceFileName},
      {o.documents, "_NewEnum", -4},
      {o.sets, "_newenum", -4},
      {o.set, "_NewEnum", -4},
      {o.windows, "_NewEnum", -4},
      {o.occurrences, "_NewEnum", -4},
  };
  // Ties the table to the contract: a member added there without a row here stops the test. Only
  // the number of rows is compared, so a row must not be dropped as a duplicate merely because its
  // number occurs twice.
  ASSERT_EQ(cases.size(), std::size(contract::kMembers));
  for (const Case& c : cases) {
    const Reply r = f.model().LookUp(c.object, c.name);
    EXPECT_EQ(r.error, host::kOk) << c.name;
    EXPECT_EQ(r.value, Value::I4(c.number)) << c.name;
  }
  // Names of another kind of object, or of none, are unknown.
  for (const auto& [object, name] : std::vector<std::pair<ObjectId, const char*>>{{o.app, "Count"},
                                                                                  {o.windows, "Name"},
                                                                                  {o.property, "Item"},
                                                                                  {o.document, "Occurrence"},
                                                                                  {o.document, "FlatPatternModels"},
                                                                                  {o.view, ""}}) {
    // The name must match whole and on the right kind of object: Count exists on collections but
    // not on the application, "Occurrence" is not taken for "Occurrences", the assembly has no
    // FlatPatternModels, and the empty name matches nothing.
    EXPECT_EQ(f.model().LookUp(object, name).error, host::kUnknownName) << name;
  }
}

// A part refuses the member both ways, by name in LookUp and by number in Invoke, so a client that
// kept the number from an assembly gets an error and not an empty collection.
TEST(AutomationMembersTest, APartHasNoOccurrences) {
  ModelFixture f(
      {{"documents",
        {{{"fullName", "/a/Halter.par"}}, {{"fullName", "/a/Leer.asm"}, {"occurrences", json::array()}}}},
       {"active", 0}});
  const ObjectId app = f.Connect();
  const ObjectId part = f.GetObject(app, 2);
  EXPECT_EQ(f.model().LookUp(part, "Occurrences").error, host::kUnknownName);
  EXPECT_EQ(f.Get(part, kOccurrences).error, kMemberNotFound);
  // The failed call is traced too. Having no such member on this object, the trace gives the bare
  // number and the kind "call", whereas a known member read with the same flags is traced by name
  // and as "get". The count n is 2 because fetching the active document came first; the LookUp in
  // between takes no number.
  EXPECT_EQ(f.Events().back(), json::parse(R"({"n": 2, "object": "document", "document": "/a/Halter.par",
      "member": 1002, "kind": "call", "flags": ["call", "get"], "args": [], "error": -2147352573})"));
  // An assembly that places nothing has occurrences, none of them.
  const ObjectId empty = f.GetObject(f.GetObject(app, 21), 0, {Value::Text("Leer.asm")});
  EXPECT_EQ(f.model().LookUp(empty, "Occurrences").value, Value::I4(kOccurrences));
  EXPECT_EQ(f.Get(f.GetObject(empty, kOccurrences), kOccurrencesCount).value, Value::I4(0));
}

// Members by name are numbered from the face's own base: a number learnt on one face fails on
// the other, and the trace names the member the same on both.
TEST(AutomationMembersTest, TheFacesNumberTheMembersByNameApart) {
  // The stream and the writer are declared before the model that holds a pointer to the writer, so
  // they are destroyed after it.
  std::ostringstream trace;
  TraceWriter writer(trace);
  // Built directly and not through ModelFixture, whose model numbers these members from the POSIX
  // base; the last argument puts this one on the COM base.
  ObjectModel com(MustParse(json{{"documents", {{{"fullName", "/a/Halter.par"}}}}, {"active", 0}}), &writer,
                  nullptr, contract::kComByNameBase);
  const ObjectId app = com.ConnectApplication("{DED89DB0-45B6-11CE-B307-0800363A1E02}").value.object;
  const ObjectId documents = com.Invoke(app, 21, flags::kReadOrCall, {}).value.object;
  const Reply count = com.LookUp(documents, "Count");
  // Must stop the test on failure, because the number found is itself invoked further down.
  ASSERT_EQ(count.error, host::kOk);
  EXPECT_EQ(count.value.i4, contract::kComByNameBase + by_name::kDocumentsCount);
  EXPECT_NE(count.value.i4, kDocumentsCount);
  // The same member under the other face's number is not found, while the number just learnt reads
  // the count of 1.
  EXPECT_EQ(com.Invoke(documents, kDocumentsCount, flags::kReadOrCall, {}).error, kMemberNotFound);
  EXPECT_EQ(com.Invoke(documents, count.value.i4, flags::kReadOrCall, {}).value, Value::I4(1));
  EXPECT_NE(trace.str().find(R"("object": "documents", "member": "Count", "name": "Count", "kind": "get")"),
            std::string::npos)
      << trace.str();
  // Only the members by name move with the base. FullName has a fixed number and is 9 on this face
  // as well.
  EXPECT_EQ(com.LookUp(com.Invoke(app, 2, flags::kReadOrCall, {}).value.object, "FullName").value,
            Value::I4(9));
}

// The first fault spells the member "fullname" and still strikes FullName, member 9, so faults
// match names without regard to case. The second is on a member numbered from the base and gives
// no error code.
TEST(AutomationMembersTest, AFaultMayNameAnyMember) {
  ModelFixture f(
      {{"documents", {{{"fullName", "/a/Halter.par"}}}},
       {"active", 0},
       {"faults", json::parse(R"([{"object": "document", "member": "fullname", "error": -2147467259},
                                             {"object": "documents", "member": "Count"}])")}});
  const ObjectId app = f.Connect();
  // -2147467259 is 0x80004005, the code of kFail, and comes back just as the scenario states it.
  EXPECT_EQ(f.Get(f.GetObject(app, 2), 9).error, host::kFail);
  // With no error code in the fault, the call returns the general exception result, read here
  // through Returned() and not through the error field.
  EXPECT_EQ(f.Get(f.GetObject(app, 21), kDocumentsCount).Returned(), host::kException);
}

// Reads the names through the collection itself, index 1 up to Count, and on the way checks both
// ends: with three documents open, 1 to 3 are read while 0 and 4 must give kBadIndex. Failures are
// recorded as expectations, so the caller goes on and compares whatever list came back.
std::vector<std::string> DocumentNames(ModelFixture& f, ObjectId documents) {
  std::vector<std::string> names;
  const Reply count = f.Get(documents, kDocumentsCount);
  EXPECT_EQ(count.error, host::kOk);
  for (std::int32_t i = 1; i <= count.value.i4; ++i) {
    names.push_back(f.Get(f.GetObject(documents, 0, {Value::I4(i)}), 18).value.text);
  }
  EXPECT_EQ(f.Get(documents, 0, {Value::I4(count.value.i4 + 1)}).error, host::kBadIndex);
  EXPECT_EQ(f.Get(documents, 0, {Value::I4(0)}).error, host::kBadIndex);
  return names;
}

TEST(AutomationMembersTest, TheDocumentsCollectionFollowsOpeningAndClosing) {
  TempDir dir;
  const std::string zu = dir / "Zu.par", spaet = dir / "Spaet.par";
  WriteFile(zu, "model");
  WriteFile(spaet, "model");
  // The two closed documents stand between the open ones, and Spaet comes before Zu, so that
  // scenario order and opening order give different lists. Only these two have files on disk,
  // being the ones the test opens.
  ModelFixture f({{"documents",
                   {{{"fullName", dir / "Eins.par"}},
                    {{"fullName", spaet}, {"open", false}},
                    {{"fullName", dir / "Zwei.par"}, {"saved", false}},
                    {{"fullName", zu}, {"open", false}},
                    {{"fullName", dir / "Drei.dft"}, {"type", 2}}}},
                  {"active", 2}});
  const ObjectId app = f.Connect();
  const ObjectId documents = f.GetObject(app, 21);
  using Names = std::vector<std::string>;
  EXPECT_EQ(DocumentNames(f, documents), (Names{"Eins.par", "Zwei.par", "Drei.dft"}));

  // Opened during the session: after the scenario's, in the order opened.
  const ObjectId opened = f.Call(documents, 6, {Value::Text(zu)}).value.object;
  f.Call(documents, 6, {Value::Text(spaet)});
  f.Call(documents, 6, {Value::Text(zu)});  // already open: no second place
  EXPECT_EQ(DocumentNames(f, documents), (Names{"Eins.par", "Zwei.par", "Drei.dft", "Zu.par", "Spaet.par"}));

  // A closed document leaves it; opened again, it comes last.
  EXPECT_EQ(f.Call(f.GetObject(documents, 0, {Value::I4(1)}), 6, {Value::Bool(false)}).error, host::kOk);
  // The id from the first Open still stands for Zu.par after the repeated Open, and closes it.
  EXPECT_EQ(f.Call(opened, 6, {Value::Bool(true)}).error, host::kOk);
  EXPECT_EQ(DocumentNames(f, documents), (Names{"Zwei.par", "Drei.dft", "Spaet.par"}));
  f.Call(documents, 6, {Value::Text(zu)});
  EXPECT_EQ(DocumentNames(f, documents), (Names{"Zwei.par", "Drei.dft", "Spaet.par", "Zu.par"}));
  // The same order seen from inside, as zero-based positions in the scenario: Zwei is 2, Drei 4,
  // Spaet 1 and Zu 3. Closing and reopening changes the order of the list but not these positions.
  EXPECT_EQ(f.model().OpenDocuments(), (std::vector<std::size_t>{2, 4, 1, 3}));
  // The active document is among them as any other.
  EXPECT_EQ(f.Get(f.GetObject(documents, 0, {Value::I4(1)}), 9).value, f.Get(f.GetObject(app, 2), 9).value);
}

TEST(AutomationMembersTest, AnAssemblysOccurrencesAndItsSubAssemblys) {
  TempDir dir;
  const std::string folder = dir.path();
  // Needed for the Open further down; the parts are never opened successfully here and so need no
  // file.
  WriteFile(dir / "Unter.asm", "model");
  ModelFixture f(Assembly(folder));
  const ObjectId app = f.Connect();
  const ObjectId occurrences = f.GetObject(f.GetObject(app, 2), kOccurrences);
  ASSERT_EQ(f.Get(occurrences, kOccurrencesCount).value, Value::I4(4));
  // The number after the colon counts the placings of one file, not the position in the list: the
  // third occurrence is Halter.par:2 because only one Halter.par precedes it, and Unter.asm and
  // Fehlt.par each start at 1.
  const std::vector<std::pair<std::string, std::string>> expected = {{"Halter.par:1", folder + "/Halter.par"},
                                                                     {"Unter.asm:1", folder + "/Unter.asm"},
                                                                     {"Halter.par:2", folder + "/Halter.par"},
                                                                     {"Fehlt.par:1", folder + "/Fehlt.par"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ObjectId o = f.GetObject(occurrences, 0, {Value::I4(static_cast<std::int32_t>(i + 1))});
    EXPECT_EQ(f.Get(o, kOccurrenceName).value, Value::Text(expected[i].first));
    EXPECT_EQ(f.Get(o, kOccurrenceFileName).value, Value::Text(expected[i].second));
  }
  // Describes the last read of the loop. CallCount is taken right after it and therefore equals
  // that event's n. The document traced is the assembly that holds the occurrence, not the part
  // the occurrence places.
  const json expectedLine = {
      {"n", f.model().CallCount()},     {"object", "occurrence"},       {"document", folder + "/Anlage.asm"},
      {"member", "OccurrenceFileName"}, {"name", "OccurrenceFileName"}, {"kind", "get"},
      {"flags", {"call", "get"}},       {"args", json::array()},        {"error", 0}};
  EXPECT_EQ(f.Events().back(), expectedLine);
  EXPECT_EQ(f.Get(occurrences, 0, {Value::I4(5)}).error, host::kBadIndex);
  const ObjectId second = f.GetObject(occurrences, 0, {Value::Text("Halter.par:2")});
  EXPECT_EQ(f.Get(second, kOccurrenceName).value, Value::Text("Halter.par:2"));

  // The sub-assembly's own occurrences: open it by the name listed, ask the opened document.
  const ObjectId documents = f.GetObject(app, 21);
  const Reply unter =
      f.Call(documents, 6, {f.Get(f.GetObject(occurrences, 0, {Value::I4(2)}), kOccurrenceFileName).value});
  // The object in the reply is used next, so a failed Open has to end the test here.
  ASSERT_EQ(unter.error, host::kOk);
  const ObjectId inner = f.GetObject(unter.value.object, kOccurrences);
  EXPECT_EQ(f.Get(f.GetObject(inner, 0, {Value::I4(1)}), kOccurrenceFileName).value,
            Value::Text(folder + "/Deckel.psm"));
  // The part whose file is missing cannot be opened.
  EXPECT_EQ(f.Call(documents, 6, {Value::Text(folder + "/Fehlt.par")}).Returned(), host::kException);
}

// A fault on one member leaves its neighbours alone: the file name fails while the name of the
// same occurrence is still read. The "qi" fault strikes only the interface query of the
// collection; its Item call has already succeeded by then.
TEST(AutomationMembersTest, OccurrenceFaultsAndQueries) {
  TempDir dir;
  json scenario = Assembly(dir.path());
  scenario["faults"] =
      json::parse(R"([{"object": "occurrence", "member": "OccurrenceFileName", "error": -2147467259},
                                       {"object": "occurrences", "qi": true}])");
  ModelFixture f(scenario);
  const ObjectId occurrences = f.GetObject(f.ActiveDocument(), kOccurrences);
  const ObjectId first = f.GetObject(occurrences, 0, {Value::I4(1)});
  EXPECT_EQ(f.Get(first, kOccurrenceFileName).error, host::kFail);
  EXPECT_EQ(f.Get(first, kOccurrenceName).error, host::kOk);
  EXPECT_EQ(f.model().Query(occurrences, contract::InterfaceOf(ObjectKind::kOccurrences)).error,
            host::kNoInterface);
  EXPECT_EQ(f.model().Query(first, contract::InterfaceOf(ObjectKind::kOccurrence)).error, host::kOk);
}

// Item by text, for each kind of host: one that compares names exactly, one that does not regard
// letter case, and one whose collections take only numbers.
TEST(AutomationMembersTest, ItemByTextInEachKindOfHost) {
  // Supplies only a folder for the paths. No file is written, since nothing is opened in this
  // test.
  TempDir dir;
  // The three errors are indexed by mode, so their order must stay that of the modes array below.
  struct Case {
    const char* what;
    const char* collection;
    std::string text;
    // per host: exact, anyCase, numbers only
    HResult error[3];
    std::string found;  // the item's name where found
  };
  // A document answers to its short name only, not to its full path, and an occurrence only with
  // its number. Titel lies in Summary and must not be found through Custom. Text is never read as
  // an index: "1" is looked for as a name and gives kBadIndex. A host that takes only numbers
  // refuses every text with kTypeMismatch, whether such an item exists or not.
  const std::vector<Case> cases = {
      {"set by name", "sets", "Custom", {host::kOk, host::kOk, host::kTypeMismatch}, "Custom"},
      {"set in another case", "sets", "custom", {host::kBadIndex, host::kOk, host::kTypeMismatch}, "Custom"},
      {"no such set", "sets", "Cust", {host::kBadIndex, host::kBadIndex, host::kTypeMismatch}, ""},
      {"property by name", "set", "Projekt", {host::kOk, host::kOk, host::kTypeMismatch}, "Projekt"},
      {"property in another case",
       "set",
       "PROJEKT",
       {host::kBadIndex, host::kOk, host::kTypeMismatch},
       "Projekt"},
      {"property of another set",
       "set",
       "Titel",
       {host::kBadIndex, host::kBadIndex, host::kTypeMismatch},
       ""},
      {"document by its name",
       "documents",
       "Halter.par",
       {host::kOk, host::kOk, host::kTypeMismatch},
       "Halter.par"},
      {"document in another case",
       "documents",
       "halter.PAR",
       {host::kBadIndex, host::kOk, host::kTypeMismatch},
       "Halter.par"},
      {"document by its full name",
       "documents",
       dir / "Halter.par",
       {host::kBadIndex, host::kBadIndex, host::kTypeMismatch},
       ""},
      {"occurrence by name",
       "occurrences",
       "Halter.par:2",
       {host::kOk, host::kOk, host::kTypeMismatch},
       "Halter.par:2"},
      {"occurrence in another case",
       "occurrences",
       "HALTER.par:1",
       {host::kBadIndex, host::kOk, host::kTypeMismatch},
       "Halter.par:1"},
      {"a window has no name",
       "windows",
       "Anlage.asm",
       {host::kBadIndex, host::kBadIndex, host::kTypeMismatch},
       ""},
      {"a number as text is a name",
       "sets",
       "1",
       {host::kBadIndex, host::kBadIndex, host::kTypeMismatch},
       ""},
  };
  const char* modes[3] = {"exact", "anyCase", "numbersOnly"};
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(modes[mode]);
    json scenario = Assembly(dir.path());
    if (mode == 0) scenario["itemNames"] = "exact";
    if (mode == 1) scenario["itemNames"] = "anyCase";
    if (mode == 2) scenario["itemByName"] = false;
    ModelFixture f(scenario);
    const Objects o = Every(f);
    // Pairs each collection with the member that reads an item's name, as that number differs by
    // kind: 1 for a property, 18 for a document. The 0 for windows is a filler that is not read,
    // since no window is ever found by text.
    const std::map<std::string, std::pair<ObjectId, DispId>> collections = {
        {"sets", {o.sets, kSetName}},
        {"set", {o.set, 1}},
        {"documents", {o.documents, 18}},
        {"occurrences", {o.occurrences, kOccurrenceName}},
        {"windows", {o.windows, 0}}};
    for (const Case& c : cases) {
      const auto [collection, nameMember] = collections.at(c.collection);
      // The text goes in by reference, so each row also shows that Item looks through the
      // reference before comparing.
      const Reply r = f.Get(collection, 0, {ByRef(Value::Text(c.text))});
      EXPECT_EQ(r.error, c.error[mode]) << c.what;
      if (r.error == host::kOk) {
        EXPECT_EQ(f.Get(r.value.object, nameMember).value, Value::Text(c.found)) << c.what;
      } else if (r.error == host::kTypeMismatch) {
        // Argument positions in a reply count from zero; 0 is the index itself.
        EXPECT_EQ(r.badArgument, 0u) << c.what;
      }
    }
    // Numbers stay indices in every kind of host.
    EXPECT_EQ(f.Get(f.GetObject(o.sets, 0, {Value::R8(2.0)}), kSetName).value, Value::Text("Summary"));
  }
}

// The first of two items whose names differ only in letter case, for a host that does not
// regard it; the exact one for a host that does.
TEST(AutomationMembersTest, ItemByTextTakesTheFirstMatchInOrder) {
  for (const char* mode : {"exact", "anyCase"}) {
    SCOPED_TRACE(mode);
    // The lower-case property stands first, so the two modes must part: asked for "Projekt", the
    // exact host passes over it and gives 2, the other stops at it and gives 1.
    ModelFixture f({{"documents",
                     {{{"fullName", "/a/B.par"},
                       {"propertySets",
                        {{{"name", "Custom"},
                          {"properties",
                           {{{"name", "projekt"}, {"value", 1}}, {{"name", "Projekt"}, {"value", 2}}}}}}}}}},
                    {"active", 0},
                    {"itemNames", mode}});
    const ObjectId set = f.GetObject(f.GetObject(f.ActiveDocument(), 52), 0, {Value::Text("Custom")});
    const ObjectId p = f.GetObject(set, 0, {Value::Text("Projekt")});
    // The std::string makes this a comparison of text; two plain char pointers would be compared
    // by address.
    EXPECT_EQ(f.Get(p, 2).value, Value::I4(mode == std::string("exact") ? 2 : 1));
  }
}

// The shapes in which a late-bound client may pass its arguments, each converted to the
// parameter's declared type, and traced as it came.
TEST(AutomationMembersTest, ArgumentShapes) {
  TempDir dir;
  const std::string picture = dir / "Bild.png";
  // An empty badArgument is an expectation too: the reply must then name no argument. This holds
  // for success, for a bad index and for a wrong number of arguments.
  struct Case {
    const char* what;
    const char* object;
    DispId member;
    host::InvokeFlags flags;
    std::vector<Value> args;
    HResult error;
    std::optional<std::uint32_t> badArgument;
  };
  const host::InvokeFlags call = flags::kCall, put = flags::kPut, read = flags::kReadOrCall;
  const Value w = Value::R8(2), h = Value::R8(1), res = Value::R8(3);
  // Conversion comes first, the member's own check after it. For Item, 1.4 rounds to 1 and is
  // found, while empty becomes 0 and true becomes -1, which convert well but are bad indices. Null
  // or an omitted value cannot be converted and gives kTypeMismatch; an empty argument list gives
  // kBadParamCount. "3e9" is a number but exceeds 2147483647, so it is a mismatch as well.
  const std::vector<Case> cases = {
      {"command as a double", "app", 79, call, {Value::R8(2.0)}, host::kOk, {}},
      {"command as text", "app", 79, call, {Value::Text("40229")}, host::kOk, {}},
      {"command as text with spaces and a sign", "app", 79, call, {Value::Text(" +7 ")}, host::kOk, {}},
      {"command, a half rounded to even", "app", 79, call, {Value::R8(2.5)}, host::kOk, {}},
      {"command, a half rounded to even upwards", "app", 79, call, {Value::R8(3.5)}, host::kOk, {}},
      {"command by reference", "app", 79, call, {ByRef(Value::I4(40270))}, host::kOk, {}},
      {"command as 16-bit by reference", "app", 79, call, {ByRef(Value::I2(-5))}, host::kOk, {}},
      {"command as true", "app", 79, call, {Value::Bool(true)}, host::kOk, {}},
      {"command as empty", "app", 79, call, {Value::Empty()}, host::kOk, {}},
      {"command as a text that is no number",
       "app",
       79,
       call,
       {Value::Text("7 Tage")},
       host::kTypeMismatch,
       0u},
      {"command as a text with a comma", "app", 79, call, {Value::Text("2,5")}, host::kTypeMismatch, 0u},
      {"command beyond 32 bits", "app", 79, call, {Value::Text("3e9")}, host::kTypeMismatch, 0u},
      {"command as null", "app", 79, call, {Value::Null()}, host::kTypeMismatch, 0u},
      {"visible as text", "app", 59, put, {Value::Text("False")}, host::kOk, {}},
      {"visible as a number", "app", 59, put, {ByRef(Value::I4(0))}, host::kOk, {}},
      {"status as a number", "app", 46, put, {Value::R8(1.5)}, host::kOk, {}},
      {"status by reference", "app", 46, put, {ByRef(Value::Text("Fertig"))}, host::kOk, {}},
      {"picture, every argument by reference",
       "view",
       37,
       call,
       {ByRef(Value::Text(picture)), ByRef(w), ByRef(h), ByRef(Value::Missing()), ByRef(res)},
       host::kOk,
       {}},
      {"picture, sizes in 16 bits and as text",
       "view",
       37,
       call,
       {Value::Text(picture), Value::I2(2), Value::Text("1.0"), Value::Missing(), Value::I4(3)},
       host::kOk,
       {}},
      {"picture, the fourth as empty",
       "view",
       37,
       call,
       {Value::Text(picture), w, h, Value::Empty(), res},
       host::kOk,
       {}},
      {"picture, the fourth given",
       "view",
       37,
       call,
       {Value::Text(picture), w, h, Value::I4(0), res},
       host::kOk,
       {}},
      {"picture, the fourth and the fifth left off",
       "view",
       37,
       call,
       {Value::Text(picture), w, h},
       host::kOk,
       {}},
      {"picture, a size that is no number",
       "view",
       37,
       call,
       {Value::Text(picture), w, Value::Text("hoch"), Value::Missing(), res},
       host::kTypeMismatch,
       2u},
      {"picture, one argument too many",
       "view",
       37,
       call,
       {Value::Text(picture), w, h, Value::Missing(), res, res},
       kBadParamCount,
       {}},
      {"item as a double", "sets", 0, read, {Value::R8(2.0)}, host::kOk, {}},
      {"item as a 32-bit number by reference", "sets", 0, read, {ByRef(Value::I4(1))}, host::kOk, {}},
      {"item, a fraction rounded", "sets", 0, read, {Value::R8(1.4)}, host::kOk, {}},
      {"item as empty, index 0", "sets", 0, read, {Value::Empty()}, host::kBadIndex, {}},
      {"item as true, index -1", "sets", 0, read, {Value::Bool(true)}, host::kBadIndex, {}},
      {"item as null", "sets", 0, read, {Value::Null()}, host::kTypeMismatch, 0u},
      {"item omitted", "sets", 0, read, {Value::Missing()}, host::kTypeMismatch, 0u},
      {"item left off", "sets", 0, read, {}, kBadParamCount, {}},
      {"close with a number", "document", 6, call, {Value::I2(0)}, host::kOk, {}},
  };
  for (const Case& c : cases) {
    // A new model for each row, because some rows change it, such as closing the document or
    // hiding the application. Two sets are enough for the indices 1 and 2 to be valid.
    ModelFixture f(
        {{"documents",
          {{{"fullName", dir / "Halter.par"}, {"propertySets", {{{"name", "A"}}, {{"name", "B"}}}}}}},
         {"active", 0}});
    const ObjectId app = f.Connect();
    const ObjectId document = f.GetObject(app, 2);
    // All the objects are fetched before the call under test, so that its event is the last one in
    // the trace.
    const std::map<std::string, ObjectId> objects = {
        {"app", app}, {"document", document}, {"sets", f.GetObject(document, 52)}, {"view", f.ActiveView()}};
    const Reply r = f.model().Invoke(objects.at(c.object), c.member, c.flags, c.args);
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_EQ(r.badArgument, c.badArgument) << c.what;
    // Traced as the arguments came, not as they were converted.
    json args = json::array();
    for (const Value& a : c.args) {
      // Every argument has its type in the trace; a value follows only for the five types that
      // carry one here, so empty, null and missing are a type alone. "byref" appears only when
      // set.
      json e = {{"type", host::wire::ValueTypeName(a.type)}};
      if (a.type == ValueType::kBstr) e["value"] = a.text;
      if (a.type == ValueType::kI2) e["value"] = a.i2;
      if (a.type == ValueType::kI4) e["value"] = a.i4;
      if (a.type == ValueType::kR8) e["value"] = a.r8;
      if (a.type == ValueType::kBool) e["value"] = a.boolean;
      if (a.byRef) e["byref"] = true;
      args.push_back(e);
    }
    EXPECT_EQ(f.Events().back()["args"], args) << c.what;
  }

  // What the converted values did.
  ModelFixture f(json{{"documents", json::array()}});
  const ObjectId app = f.Connect();
  for (const Value& v : {Value::R8(2.0), Value::Text("40229"), Value::Text(" +7 "), Value::R8(2.5),
                         Value::R8(3.5), ByRef(Value::I4(40270)), Value::Bool(true), Value::Empty()}) {
    EXPECT_EQ(f.Call(app, 79, {v}).error, host::kOk);
  }
  // In the order sent: 2.5 and 3.5 become 2 and 4, the nearest even numbers, " +7 " loses its
  // spaces and sign, true is -1 as in Automation, and empty is 0.
  EXPECT_EQ(f.model().Commands(), (std::vector<std::int32_t>{2, 40229, 7, 2, 4, 40270, -1, 0}));
  f.Put(app, 46, Value::R8(1.5));
  EXPECT_EQ(f.model().StatusText(), "1.5");
  // Put into a text parameter, true takes the number's form "-1" and not the word; the status text
  // is replaced by each put, not added to.
  f.Put(app, 46, Value::Bool(true));
  EXPECT_EQ(f.model().StatusText(), "-1");
  f.Put(app, 46, Value::I2(-12));
  EXPECT_EQ(f.model().StatusText(), "-12");
}

}  // namespace
}  // namespace quendal::standin::testing
