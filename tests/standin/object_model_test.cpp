#include "standin/object_model.h"

#include <gtest/gtest.h>

#include "standin_test_support.h"

namespace quendal::standin::testing {
namespace {

using host::ValueType;
using nlohmann::json;

// Documents answer to this interface and the application refuses it, so the tests use it both for
// queries that must succeed and for a connection that must fail.
constexpr char kDocumentIid[] = "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}";

// The extra keys are merged at the top level of the entry and win over what is there, so a
// fullName among them would replace the first argument.
json Document(const std::string& fullName, json extra = json::object()) {
  json d = {{"fullName", fullName}};
  d.update(extra);
  return d;
}

// The common scenario: one open document with two property sets, the first filled by
// SampleProperties and the second empty. Tests that need a variation copy it and change keys
// before building the fixture, since the model reads the scenario when it is built.
json HalterScenario() {
  // A braced list becomes a JSON object when every element is a pair that starts with a string,
  // and an array otherwise. The value of active is an index into documents counting from 0, unlike
  // the item indices of the collections, which count from 1.
  return {{"documents",
           {Document("/abs/Konstruktion/Halter.par",
                     {{"propertySets",
                       {{{"name", "Custom"}, {"properties", SampleProperties()}},
                        {{"name", "Summary"}, {"properties", json::array()}}}}})}},
          {"active", 0}};
}

// One session from connecting to disconnecting, with each kind of trace line in it. Only member
// calls get a number n: connecting, querying, looking up a name and releasing are traced without
// one, so the eleven lines here end at n 5.
TEST(ObjectModelTest, TraceOfAnAttachmentReadsAsDocumented) {
  ModelFixture f(HalterScenario());
  ObjectModel& m = f.model();
  const ObjectId app = f.Connect();
  f.Get(app, 63);
  f.Call(app, 79, {Value::I4(40229)});
  const ObjectId doc = f.GetObject(app, 2);
  Reply q = m.Query(doc, kDocumentIid);
  ASSERT_EQ(q.error, host::kOk);
  EXPECT_NE(q.value.object, doc);  // a new counted reference
  Reply id = m.LookUp(q.value.object, "CoordinateSystems");
  ASSERT_EQ(id.error, host::kOk);
  // The id found by name goes back in as the member to call. The trace then shows this member by
  // its name instead of a number, which is why line n 4 has a text under member where the others
  // have an integer.
  const ObjectId systems = f.GetObject(q.value.object, id.value.i4);
  f.Put(systems, 7, Value::Bool(false));
  m.Release(systems);
  m.Release(doc);
  // Four references were handed out: the application, the document, the queried document and the
  // coordinate systems. Two were released, so the disconnect line has to report 2 unreleased.
  m.Disconnect();

  // The whole text is compared, so key order, spacing and the final line break are part of what is
  // checked. A change to the trace format has to be made here as well.
  EXPECT_EQ(f.TraceText(),
            R"({"object": "application", "qi": "{DED89DB0-45B6-11CE-B307-0800363A1E02}", "error": 0}
{"n": 1, "object": "application", "member": 63, "name": "Name", "kind": "get", "flags": ["call", "get"], "args": [], "error": 0}
{"n": 2, "object": "application", "member": 79, "name": "StartCommand", "kind": "call", "flags": ["call"], "args": [{"type": "i4", "value": 40229}], "error": 0}
{"n": 3, "object": "application", "member": 2, "name": "ActiveDocument", "kind": "get", "flags": ["call", "get"], "args": [], "error": 0}
{"object": "document", "document": "/abs/Konstruktion/Halter.par", "qi": "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}", "error": 0}
{"object": "document", "document": "/abs/Konstruktion/Halter.par", "lookup": "CoordinateSystems", "error": 0}
{"n": 4, "object": "document", "document": "/abs/Konstruktion/Halter.par", "member": "CoordinateSystems", "name": "CoordinateSystems", "kind": "get", "flags": ["call", "get"], "args": [], "error": 0}
{"n": 5, "object": "coordinateSystems", "document": "/abs/Konstruktion/Halter.par", "member": 7, "name": "Visible", "kind": "put", "flags": ["put"], "args": [{"type": "bool", "value": false}], "error": 0}
{"object": "coordinateSystems", "document": "/abs/Konstruktion/Halter.par", "release": true}
{"object": "document", "document": "/abs/Konstruktion/Halter.par", "release": true}
{"event": "disconnect", "unreleased": 2}
)");
  // What a client changed outlives it: visibility and the list of commands can still be read after
  // the disconnect, while its references are gone. The argument is the document's index in the
  // scenario.
  EXPECT_EQ(m.CoordinateSystemsVisible(0), false);
  EXPECT_EQ(m.Commands(), std::vector<std::int32_t>{40229});
  EXPECT_EQ(m.HeldReferences(), 0u);
}

// The application has no member 99, so the call is refused, yet its arguments are still traced in
// full. That makes it a way to send every value type without any member objecting to one first.
TEST(ObjectModelTest, TraceRecordsArgumentsAsTheyCame) {
  ModelFixture f(HalterScenario());
  const ObjectId app = f.Connect();
  // The last text is the single byte 0xFF, which is not valid UTF-8 and could not stand in a JSON
  // file. The trace writes the replacement character U+FFFD for it, so such an argument cannot
  // break the trace.
  f.Call(app, 99,
         {Value::I2(-3), Value::R8(8.0), Value::Bool(true), Value::Missing(), Value::Empty(), Value::Null(),
          TextByRef("Hällo"), Value::Text(std::string("\xff", 1))});
  const json args = f.Events().back()["args"];
  EXPECT_EQ(args, json::parse(R"([{"type": "i2", "value": -3}, {"type": "r8", "value": 8.0},
      {"type": "bool", "value": true}, {"type": "missing"}, {"type": "empty"}, {"type": "null"},
      {"type": "bstr", "value": "Hällo", "byref": true}, {"type": "bstr", "value": "\ufffd"}])"));
  EXPECT_EQ(f.Events().back()["error"], kMemberNotFound);
}

// Member 9 gives the full name, 23 the folder and 18 the file name. The last two are derived from
// the scenario's fullName, except that an unsaved document reports no folder.
TEST(ObjectModelTest, DocumentAnswersItsNames) {
  ModelFixture f({{"documents",
                   {Document("/abs/Konstruktion/Halter.par", {{"type", 3}}),
                    Document("/abs/Neu/Teil1.par", {{"saved", false}}), Document("Lose.par")}},
                  {"active", 0}});
  const ObjectId app = f.Connect();
  const ObjectId documents = f.GetObject(app, 21);
  struct Case {
    std::string fullName, folder, fileName;
  };
  // The folder is empty for two different reasons: Teil1.par has one in its full name but is
  // marked as not saved, and Lose.par has none in its name at all.
  for (const Case& c : {Case{"/abs/Konstruktion/Halter.par", "/abs/Konstruktion", "Halter.par"},
                        Case{"/abs/Neu/Teil1.par", "", "Teil1.par"}, Case{"Lose.par", "", "Lose.par"}}) {
    // None of these files needs to exist on disk, because the documents are already open and
    // opening one again just hands out another reference to it.
    Reply open = f.Call(documents, 6, {TextByRef(c.fullName)});
    ASSERT_EQ(open.error, host::kOk) << c.fullName;
    const ObjectId doc = open.value.object;
    EXPECT_EQ(f.Get(doc, 9).value, Value::Text(c.fullName));
    EXPECT_EQ(f.Get(doc, 23).value, Value::Text(c.folder)) << c.fullName;
    EXPECT_EQ(f.Get(doc, 18).value, Value::Text(c.fileName));
  }
  EXPECT_EQ(f.Get(f.GetObject(app, 2), 70).value, Value::I4(3));
}

// Walks the way a reader of properties would: document, sets, one set, one property. On both
// collections member 0 is the item and 1 the count; on a property 1 is the name and 2 the value,
// so the same number means different things depending on the object.
TEST(ObjectModelTest, PropertyTraversal) {
  ModelFixture f(HalterScenario());
  const ObjectId sets = f.GetObject(f.ActiveDocument(), 52);
  EXPECT_EQ(f.Get(sets, 1).value, Value::I4(2));
  const ObjectId custom = f.GetObject(sets, 0, {Value::I2(1)});
  EXPECT_EQ(f.Get(custom, 1).value, Value::I4(5));
  // The order matters, because properties are fetched by position. One entry for each value type
  // is expected, with null for a property that has no value, and the count of 5 above has to match
  // this list.
  const std::vector<std::pair<std::string, Value>> expected = {{"Projekt", Value::Text("P-17")},
                                                               {"Gewicht", Value::R8(1.25)},
                                                               {"Stueck", Value::I4(4)},
                                                               {"Geprueft", Value::Bool(true)},
                                                               {"Leer", Value::Null()}};
  for (std::size_t j = 0; j < expected.size(); ++j) {
    const ObjectId p = f.GetObject(custom, 0, {Value::I2(static_cast<std::int16_t>(j + 1))});
    EXPECT_EQ(f.Get(p, 1).value, Value::Text(expected[j].first));
    EXPECT_EQ(f.Get(p, 2).value, expected[j].second) << expected[j].first;
  }
  // A 32-bit index is taken as well; indices count from 1 and stop at the count.
  EXPECT_EQ(f.Get(sets, 0, {Value::I4(2)}).error, host::kOk);
  EXPECT_EQ(f.Get(sets, 0, {Value::I2(0)}).error, host::kBadIndex);
  EXPECT_EQ(f.Get(sets, 0, {Value::I2(3)}).error, host::kBadIndex);
  EXPECT_EQ(f.Get(custom, 0, {Value::I2(6)}).error, host::kBadIndex);
  EXPECT_EQ(f.Get(custom, 0, {Value::I2(-1)}).error, host::kBadIndex);
}

// A count in the scenario replaces only the number that is reported. It lets a test present a host
// whose count disagrees with its items, for example 3 reported with one property listed.
TEST(ObjectModelTest, CountMayDifferFromTheList) {
  ModelFixture f(
      {{"documents",
        {Document("/a/B.par",
                  {{"count", 70000},
                   {"propertySets", {{{"count", 3}, {"properties", {{{"name", "Nur"}, {"value", 1}}}}}}}})}},
       {"active", 0}});
  const ObjectId sets = f.GetObject(f.ActiveDocument(), 52);
  // 70000 is above 32767, the largest 16-bit value, so this also shows that counts are reported as
  // 32-bit integers unless the scenario asks otherwise.
  EXPECT_EQ(f.Get(sets, 1).value, Value::I4(70000));
  const ObjectId set = f.GetObject(sets, 0, {Value::I2(1)});
  EXPECT_EQ(f.Get(set, 1).value, Value::I4(3));
  // The items are still only those listed.
  EXPECT_EQ(f.Get(set, 0, {Value::I2(2)}).error, host::kBadIndex);
  EXPECT_EQ(f.Get(sets, 0, {Value::I2(2)}).error, host::kBadIndex);
}

// With integerType set to i2, the document type and the counts come back as 16-bit values. The
// type is -32768, the lowest value that fits, so a conversion that loses the sign or narrows the
// range would show.
TEST(ObjectModelTest, CountsAndTypeIn16BitsWhenAskedFor) {
  json scenario = HalterScenario();
  scenario["integerType"] = "i2";
  scenario["documents"][0]["type"] = -32768;
  ModelFixture f(scenario);
  const ObjectId document = f.ActiveDocument();
  EXPECT_EQ(f.Get(document, 70).value, Value::I2(-32768));
  const ObjectId sets = f.GetObject(document, 52);
  EXPECT_EQ(f.Get(sets, 1).value, Value::I2(2));
  EXPECT_EQ(f.Get(f.GetObject(sets, 0, {Value::I2(1)}), 1).value, Value::I2(5));
}

TEST(ObjectModelTest, WindowViewAndStatusText) {
  ModelFixture f(HalterScenario());
  const ObjectId app = f.Connect();
  const ObjectId windows = f.GetObject(f.GetObject(app, 2), 48);
  EXPECT_EQ(f.Get(windows, 0, {Value::I2(2)}).error, host::kBadIndex);
  const ObjectId window = f.GetObject(windows, 0, {Value::I2(1)});
  // The view's id is not needed. The call is made for its trace event, which must name the window
  // as the object called and still carry the document the window belongs to.
  f.GetObject(window, 4);
  EXPECT_EQ(f.Events().back()["object"], "window");
  EXPECT_EQ(f.Events().back()["document"], "/abs/Konstruktion/Halter.par");

  EXPECT_EQ(f.Put(app, 59, Value::Bool(true)).error, host::kOk);
  // A status text that was never set differs from an empty one: the model reports no value, while
  // a client reading member 46 gets an empty text. Tests elsewhere rely on this to show that a
  // refused put had no effect.
  EXPECT_FALSE(f.model().StatusText());
  EXPECT_EQ(f.Get(app, 46).value, Value::Text(""));
  EXPECT_EQ(f.Put(app, 46, Value::Text("Ausdruck gespeichert: 01.05.2024")).error, host::kOk);
  EXPECT_EQ(f.model().StatusText(), "Ausdruck gespeichert: 01.05.2024");
  EXPECT_EQ(f.Get(app, 46).value, Value::Text("Ausdruck gespeichert: 01.05.2024"));
}

// One row of a table of calls on a single object. The text in what is printed when the row fails,
// since all rows share the same check.
struct ArgumentCase {
  const char* what;
  DispId member;
  host::InvokeFlags flags;
  std::vector<Value> args;
  HResult error;
};

TEST(ObjectModelTest, ChecksMembersAndArgumentsAsAHostWould) {
  const std::vector<ArgumentCase> cases = {
      {"unknown member", 64, flags::kGet, {}, kMemberNotFound},
      {"probe as a call", 63, flags::kCall, {}, kMemberNotFound},
      {"probe with an argument", 63, flags::kGet, {Value::I4(1)}, kBadParamCount},
      {"flag as a text that is no boolean", 59, flags::kPut, {Value::Text("ja")}, host::kTypeMismatch},
      {"flag as null", 59, flags::kPut, {Value::Null()}, host::kTypeMismatch},
      {"flag as a call", 59, flags::kCall, {}, kMemberNotFound},
      {"flag by reference",
       59,
       flags::kPut,
       {[] {
         Value v = Value::Bool(true);
         v.byRef = true;
         return v;
       }()},
       host::kOk},
      {"command as a text that is no number", 79, flags::kCall, {Value::Text("40229a")}, host::kTypeMismatch},
      {"command beyond 32 bits", 79, flags::kCall, {Value::R8(2147483648.0)}, host::kTypeMismatch},
      {"command as an object", 79, flags::kCall, {Value::Object(1)}, host::kTypeMismatch},
      {"command omitted", 79, flags::kCall, {Value::Missing()}, host::kTypeMismatch},
      {"command without number", 79, flags::kCall, {}, kBadParamCount},
      {"command with two numbers", 79, flags::kCall, {Value::I4(1), Value::I4(2)}, kBadParamCount},
      {"status as null", 46, flags::kPut, {Value::Null()}, host::kTypeMismatch},
      {"status as get", 46, flags::kGet, {}, host::kOk},
      {"status as get with an argument", 46, flags::kGet, {Value::Text("x")}, kBadParamCount},
  };
  ModelFixture f(HalterScenario());
  const ObjectId app = f.Connect();
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(f.model().Invoke(app, c.member, c.flags, c.args).Returned(), c.error) << c.what;
  }
}

TEST(ObjectModelTest, ChecksDocumentMembers) {
  TempDir dir;
  const std::string stp = dir / "x.stp";
  const std::vector<ArgumentCase> cases = {
      {"full name with an argument", 9, flags::kGet, {Value::I2(1)}, kBadParamCount},
      {"save as without name", 35, flags::kCall, {}, kBadParamCount},
      {"save as with null", 35, flags::kCall, {Value::Null()}, host::kTypeMismatch},
      {"save as with a number, which names no STEP file", 35, flags::kCall, {Value::I4(1)}, host::kException},
      {"save as two names", 35, flags::kCall, {Value::Text(stp), Value::Text(stp)}, kBadParamCount},
      {"close with a text that is no boolean", 6, flags::kCall, {Value::Text("nein")}, host::kTypeMismatch},
      {"close as get", 6, flags::kGet, {}, kMemberNotFound},
      {"coordinate systems as put",
       kCoordinateSystemsMember,
       flags::kPut,
       {Value::Bool(false)},
       kMemberNotFound},
  };
  ModelFixture f(HalterScenario());
  const ObjectId doc = f.ActiveDocument();
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(f.model().Invoke(doc, c.member, c.flags, c.args).Returned(), c.error) << c.what;
  }
  EXPECT_TRUE(Listing(dir.path()).empty());
}

TEST(ObjectModelTest, ChecksPictureArguments) {
  TempDir dir;
  const Value name = Value::Text(dir / "Bild.png");
  const std::vector<ArgumentCase> cases = {
      {"no file name", 37, flags::kCall, {}, kBadParamCount},
      {"name as null",
       37,
       flags::kCall,
       {Value::Null(), Value::R8(1), Value::R8(1), Value::Missing(), Value::R8(10)},
       host::kTypeMismatch},
      {"width as a text that is no number",
       37,
       flags::kCall,
       {name, Value::Text("breit"), Value::R8(1), Value::Missing(), Value::R8(10)},
       host::kTypeMismatch},
      {"resolution as true, the number -1: no pixels",
       37,
       flags::kCall,
       {name, Value::R8(1), Value::R8(1), Value::Missing(), Value::Bool(true)},
       host::kException},
      {"as get", 37, flags::kGet, {}, kMemberNotFound},
  };
  ModelFixture f(HalterScenario());
  const ObjectId view = f.ActiveView();
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(f.model().Invoke(view, c.member, c.flags, c.args).Returned(), c.error) << c.what;
  }
  EXPECT_TRUE(Listing(dir.path()).empty());
  // Numbers may come as integers.
  EXPECT_EQ(f.Call(view, 37, {name, Value::I4(2), Value::I2(1), Value::Missing(), Value::I4(3)}).error,
            host::kOk);
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"Bild.png"});
}

TEST(ObjectModelTest, OpensOpenDocumentsAndClosedOnesWhoseFileExists) {
  TempDir dir;
  const std::string onDisk = dir / "Platte.par";
  WriteFile(onDisk, "model");
  const std::string behindNul = onDisk + std::string("\0.par", 5);  // names onDisk to the file system
  ModelFixture f({{"documents",
                   {Document("/abs/Halter.par"), Document(onDisk, {{"open", false}}),
                    Document(dir / "Fehlt.par", {{"open", false}}), Document(behindNul, {{"open", false}})}},
                  {"active", 0}});
  const ObjectId documents = f.GetObject(f.Connect(), 21);
  EXPECT_EQ(f.Call(documents, 6, {Value::Text(behindNul)}).Returned(), host::kException);
  EXPECT_FALSE(f.model().IsOpen(3));

  EXPECT_EQ(f.Call(documents, 6, {Value::Text("/abs/Halter.par")}).error, host::kOk);  // open, no file needed
  EXPECT_EQ(f.Call(documents, 6, {Value::Text("/abs/halter.par")}).Returned(),
            host::kException);  // exact name only
  EXPECT_EQ(f.Call(documents, 6, {Value::Text(dir / "Fehlt.par")}).Returned(), host::kException);
  EXPECT_FALSE(f.model().IsOpen(1));
  Reply opened = f.Call(documents, 6, {TextByRef(onDisk)});
  ASSERT_EQ(opened.error, host::kOk);
  EXPECT_TRUE(f.model().IsOpen(1));
  EXPECT_EQ(f.Get(opened.value.object, 9).value, Value::Text(onDisk));

  // Closing, without saving or with: the document is no longer open, and closing again fails.
  EXPECT_EQ(f.Call(opened.value.object, 6, {Value::Bool(false)}).error, host::kOk);
  EXPECT_FALSE(f.model().IsOpen(1));
  EXPECT_EQ(f.Call(opened.value.object, 6, {Value::Bool(false)}).error, host::kDisconnected);
  // Its file still exists, so it can be opened again.
  EXPECT_EQ(f.Call(documents, 6, {Value::Text(onDisk)}).error, host::kOk);
  EXPECT_TRUE(f.model().IsOpen(1));
  EXPECT_EQ(f.Call(documents, 6, {Value::I4(1)}).Returned(), host::kException);  // the name "1"
  EXPECT_EQ(f.Call(documents, 6, {Value::Null()}).error, host::kTypeMismatch);
}

// Closed, a document and what was reached through it are gone, as a real application's objects
// go with the document: every call and query fails as on a disconnected object, uncounted and
// without effect; only the releases go through. Opened again it is another object, and the old
// references stay dead.
TEST(ObjectModelTest, AClosedDocumentsObjectsAreGone) {
  TempDir dir;
  const std::string file = dir / "Platte.par", copy = dir / "Platte.stp";
  WriteFile(file, "model");
  json document = HalterScenario()["documents"][0];
  document["fullName"] = file;
  ModelFixture f({{"documents", {document}}, {"active", 0}});
  ObjectModel& m = f.model();
  const ObjectId app = f.Connect();
  const ObjectId doc = f.GetObject(app, 2);
  const ObjectId sets = f.GetObject(doc, 52);
  const ObjectId view = f.ActiveView();
  const ObjectId systems = f.GetObject(doc, m.LookUp(doc, "CoordinateSystems").value.i4);
  const ObjectModel::Identity before = *m.IdentityOf(doc);
  ASSERT_EQ(f.Call(doc, 6, {}).error, host::kOk);
  const std::int64_t calls = m.CallCount();
  const std::size_t lines = f.Events().size();

  EXPECT_EQ(f.Call(doc, 35, {Value::Text(copy)}).error, host::kDisconnected);
  EXPECT_EQ(f.Get(doc, 9).error, host::kDisconnected);
  EXPECT_EQ(f.Call(doc, 6, {}).error, host::kDisconnected);
  EXPECT_EQ(f.Get(sets, 0, {Value::I4(1)}).error, host::kDisconnected);
  EXPECT_EQ(f.Put(systems, 7, Value::Bool(false)).error, host::kDisconnected);
  EXPECT_EQ(f.Call(view, 37, {Value::Text(dir / "Platte.jpg"), Value::R8(8), Value::R8(6), Value::Missing(),
                              Value::R8(10)})
                .error,
            host::kDisconnected);
  EXPECT_EQ(m.Query(doc, kDocumentIid).error, host::kDisconnected);
  EXPECT_EQ(m.LookUp(doc, "CoordinateSystems").error, host::kDisconnected);
  EXPECT_FALSE(m.KindOf(view));
  EXPECT_FALSE(m.IdentityOf(doc));
  EXPECT_EQ(m.CallCount(), calls);
  EXPECT_EQ(f.Events().size(), lines);
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_FALSE(std::filesystem::exists(dir / "Platte.jpg"));
  EXPECT_EQ(m.CoordinateSystemsVisible(0), std::nullopt);

  // Opened again: a new document, reached afresh; the old references stay dead.
  const ObjectId documents = f.GetObject(app, 21);
  const ObjectId again = f.Call(documents, 6, {Value::Text(file)}).value.object;
  EXPECT_EQ(f.Get(again, 9).value, Value::Text(file));
  EXPECT_NE(*m.IdentityOf(again), before);
  EXPECT_EQ(f.Get(doc, 9).error, host::kDisconnected);
  EXPECT_EQ(f.Get(sets, 0, {Value::I4(1)}).error, host::kDisconnected);
  EXPECT_EQ(f.Call(again, 35, {Value::Text(copy)}).error, host::kOk);

  for (const ObjectId gone : {systems, view, sets, doc}) EXPECT_EQ(m.Release(gone).error, host::kOk);
  EXPECT_EQ(f.Events().back(), (json{{"object", "document"}, {"document", file}, {"release", true}}));
  EXPECT_EQ(m.Release(doc).error, host::kDisconnected);
}

TEST(ObjectModelTest, OpensByAliasAndReportsTheFullName) {
  TempDir dir;
  const std::string closed = dir / "Zu.par", closedAlias = dir / "ZU.PAR";
  WriteFile(closedAlias, "model");
  ModelFixture f({{"documents",
                   {Document("/abs/Halter.par", {{"aliases", {"/abs/HALTER.PAR", "/abs/halter.par"}}}),
                    Document(closed, {{"open", false}, {"aliases", {closedAlias}}})}},
                  {"active", 0}});
  const ObjectId documents = f.GetObject(f.Connect(), 21);
  Reply byAlias = f.Call(documents, 6, {Value::Text("/abs/halter.par")});
  ASSERT_EQ(byAlias.error, host::kOk);
  EXPECT_EQ(f.Get(byAlias.value.object, 9).value, Value::Text("/abs/Halter.par"));
  EXPECT_EQ(f.Call(documents, 6, {Value::Text("/abs/Halter.PAR")}).Returned(), host::kException);
  // A closed document opens by the name given when that file exists.
  EXPECT_EQ(f.Call(documents, 6, {Value::Text(closed)}).Returned(), host::kException);
  Reply reopened = f.Call(documents, 6, {Value::Text(closedAlias)});
  ASSERT_EQ(reopened.error, host::kOk);
  EXPECT_EQ(f.Get(reopened.value.object, 9).value, Value::Text(closed));
}

TEST(ObjectModelTest, NoActiveDocument) {
  ModelFixture f(json{{"documents", {Document("/abs/Halter.par")}}});
  const ObjectId app = f.Connect();
  EXPECT_EQ(f.Get(app, 2).Returned(), host::kException);
  EXPECT_EQ(f.Get(app, 63).error, host::kOk);
}

TEST(ObjectModelTest, ClosingTheActiveDocumentLeavesNoneActive) {
  ModelFixture f(HalterScenario());
  const ObjectId app = f.Connect();
  EXPECT_EQ(f.Call(f.GetObject(app, 2), 6, {Value::Bool(false)}).error, host::kOk);
  EXPECT_EQ(f.Get(app, 2).Returned(), host::kException);
}

TEST(ObjectModelTest, InterfaceQueries) {
  ModelFixture f(HalterScenario());
  ObjectModel& m = f.model();
  // A refused connection hands out nothing, which the count of held references at the end of this
  // test depends on.
  EXPECT_EQ(m.ConnectApplication(kDocumentIid).error, host::kNoInterface);
  const ObjectId app = f.Connect();
  const ObjectId doc = f.GetObject(app, 2);
  // The second id is the first in lower case, so ids are compared without regard to case. The last
  // two are IDispatch and IUnknown, which every automation object in COM answers to.
  for (const char* iid :
       {kDocumentIid, "{206144cb-e939-4cdc-a41d-4954ad3b0e4b}", "{00020400-0000-0000-C000-000000000046}",
        "{00000000-0000-0000-C000-000000000046}"}) {
    EXPECT_EQ(m.Query(doc, iid).error, host::kOk) << iid;
  }
  EXPECT_EQ(m.Query(doc, "{DED89DB0-45B6-11CE-B307-0800363A1E02}").error, host::kNoInterface);
  EXPECT_EQ(m.Query(doc, "").error, host::kNoInterface);
  // app, doc and the four successful queries.
  EXPECT_EQ(m.HeldReferences(), 6u);
  const json last = f.Events().back();
  EXPECT_EQ(last["qi"], "");
  EXPECT_EQ(last["error"], host::kNoInterface);
}

// Each hand-out makes a new id with a single reference behind it, even for the same document.
// Releasing one therefore leaves the other usable, and releasing the same id twice is an error.
TEST(ObjectModelTest, ReferencesAreCountedPerHandOut) {
  ModelFixture f(HalterScenario());
  ObjectModel& m = f.model();
  const ObjectId app = f.Connect();
  const ObjectId doc1 = f.GetObject(app, 2);
  const ObjectId doc2 = f.GetObject(app, 2);
  EXPECT_NE(doc1, doc2);
  EXPECT_EQ(m.Release(doc1).error, host::kOk);
  // A released reference is gone; so is one that never existed. Neither counts as a call.
  EXPECT_EQ(m.Release(doc1).error, host::kDisconnected);
  EXPECT_EQ(f.Get(doc1, 9).error, host::kDisconnected);
  EXPECT_EQ(m.Query(doc1, kDocumentIid).error, host::kDisconnected);
  EXPECT_EQ(m.LookUp(999, "CoordinateSystems").error, host::kDisconnected);
  // The two calls are those that fetched the document. The get on the released id does not add to
  // them, and neither do the queries, lookups and releases.
  EXPECT_EQ(m.CallCount(), 2);
  EXPECT_EQ(f.Get(doc2, 9).value, Value::Text("/abs/Konstruktion/Halter.par"));
  m.Disconnect();
  // The application and doc2 are still held, since doc1 was released above. The get on doc2 was
  // the third counted call, and the get after this disconnect adds none, so the count is still 3
  // at the end.
  EXPECT_EQ(f.Events().back(), json::parse(R"({"event": "disconnect", "unreleased": 2})"));
  // A new client starts with nothing held; the call count goes on.
  EXPECT_EQ(f.Get(app, 63).error, host::kDisconnected);
  f.Connect();
  m.Disconnect();
  EXPECT_EQ(f.Events().back()["unreleased"], 1);
  EXPECT_EQ(m.CallCount(), 3);
}

// Goes through Handle, where the second argument tells the clients apart, instead of the direct
// methods the other tests use.
TEST(ObjectModelTest, EachClientReachesOnlyItsOwnReferences) {
  ModelFixture f(HalterScenario());
  ObjectModel& m = f.model();
  // Fills in the fields of all request types at once and leaves it to the type which are read: the
  // text when connecting or querying, the member for a call. The flags keep their default, which
  // member 63 accepts.
  const auto request = [](host::wire::RequestType type, ObjectId object = 0) {
    host::wire::Request r;
    r.type = type;
    r.object = object;
    r.text = "{DED89DB0-45B6-11CE-B307-0800363A1E02}";
    r.member = 63;
    return r;
  };
  using host::wire::RequestType;
  const ObjectId first = m.Handle(request(RequestType::kConnect), 1).value.object;
  const ObjectId second = m.Handle(request(RequestType::kConnect), 2).value.object;
  ASSERT_NE(first, second);
  // Another client's id is as unknown as one never handed out, and the call is not counted.
  EXPECT_EQ(m.Handle(request(RequestType::kInvoke, first), 2).error, host::kDisconnected);
  EXPECT_EQ(m.Handle(request(RequestType::kQuery, first), 2).error, host::kDisconnected);
  EXPECT_EQ(m.Handle(request(RequestType::kRelease, first), 2).error, host::kDisconnected);
  EXPECT_EQ(m.CallCount(), 0);
  EXPECT_EQ(m.Handle(request(RequestType::kInvoke, second), 2).error, host::kOk);
  // The new reference is not kept here, but it belongs to client 1. Together with its application
  // that makes the 2 unreleased references reported when this client disconnects.
  EXPECT_EQ(m.Handle(request(RequestType::kQuery, first), 1).error, host::kOk);
  // Each disconnect drops its own client's references only.
  m.Disconnect(1);
  EXPECT_EQ(f.Events().back(), json::parse(R"({"event": "disconnect", "unreleased": 2})"));
  EXPECT_EQ(m.Handle(request(RequestType::kInvoke, second), 2).error, host::kOk);
  EXPECT_EQ(m.CallCount(), 2);
  m.Disconnect(2);
  EXPECT_EQ(f.Events().back(), json::parse(R"({"event": "disconnect", "unreleased": 1})"));
  EXPECT_EQ(m.HeldReferences(), 0u);
}

TEST(ObjectModelTest, LookUpIsByNameWithoutRegardToCase) {
  ModelFixture f(HalterScenario());
  ObjectModel& m = f.model();
  const ObjectId app = f.Connect();
  const ObjectId doc = f.GetObject(app, 2);
  Reply id = m.LookUp(doc, "coordinatesystems");
  EXPECT_EQ(id.error, host::kOk);
  EXPECT_EQ(id.value, Value::I4(kCoordinateSystemsMember));
  EXPECT_EQ(m.LookUp(doc, "fullNAME").value, Value::I4(9));
  EXPECT_EQ(m.LookUp(doc, "Nichts").error, host::kUnknownName);
  // Names belong to the kind of object: the one just found on the document is unknown to the
  // application.
  EXPECT_EQ(m.LookUp(app, "CoordinateSystems").error, host::kUnknownName);
  EXPECT_EQ(f.Events().back(), json::parse(R"({"object": "application", "lookup": "CoordinateSystems",
                                               "error": -2147352570})"));
}

TEST(ObjectModelTest, MemberFaults) {
  ModelFixture f({{"documents", {Document("/a/Eins.par"), Document("/a/Zwei.par")}},
                  {"active", 0},
                  {"faults", json::parse(R"([
                      {"object": "document", "member": 23, "document": "/a/Zwei.par"},
                      {"object": "document", "member": 18, "kind": "put", "error": -2147467259},
                      {"object": "application", "member": 46, "error": 2147942405},
                      {"object": "document", "member": "coordinateSystems", "error": -2147467259},
                      {"object": "property", "member": 99}])")}});
  const ObjectId app = f.Connect();
  const ObjectId documents = f.GetObject(app, 21);
  const ObjectId eins = f.Call(documents, 6, {Value::Text("/a/Eins.par")}).value.object;
  const ObjectId zwei = f.Call(documents, 6, {Value::Text("/a/Zwei.par")}).value.object;

  EXPECT_EQ(f.Get(eins, 23).error, host::kOk);
  EXPECT_EQ(f.Get(zwei, 23).Returned(), host::kException);
  EXPECT_EQ(f.Get(zwei, 18).error, host::kOk);                      // the fault is for put only
  EXPECT_EQ(f.Put(zwei, 18, Value::Text("x")).error, host::kFail);  // otherwise not a member at all
  // The fault wins over the argument check, and the call does not take effect.
  EXPECT_EQ(f.Put(app, 46, Value::I4(5)).error, host::kAccessDenied);
  EXPECT_EQ(f.Put(app, 46, Value::Text("Ausdruck")).error, host::kAccessDenied);
  EXPECT_FALSE(f.model().StatusText());
  EXPECT_EQ(f.Get(eins, kCoordinateSystemsMember).error, host::kFail);
  EXPECT_EQ(f.model().LookUp(eins, "CoordinateSystems").error, host::kOk);

  auto call = [&](int n) {
    for (const json& e : f.Events()) {
      if (e.value("n", 0) == n) return e;
    }
    return json();
  };
  EXPECT_EQ(call(10)["member"], "CoordinateSystems");
  EXPECT_EQ(call(9),
            json::parse(R"({"n": 9, "object": "application", "member": 46, "name": "StatusBar", "kind": "put",
                                     "flags": ["put"], "args": [{"type": "bstr", "value": "Ausdruck"}], "error": -2147352567,
                                     "scode": -2147024891, "description": "application StatusBar failed"})"));
}

TEST(ObjectModelTest, AFailedReplyMayCarryAnObject) {
  ModelFixture f({{"documents", {Document("/a/Eins.par")}},
                  {"active", 0},
                  {"faults", json::parse(R"([{"object": "document", "member": 52, "withObject": true}])")}});
  const Reply refused = f.Get(f.ActiveDocument(), 52);
  EXPECT_EQ(refused.Returned(), host::kException);
  ASSERT_EQ(refused.value.type, ValueType::kObject);
  EXPECT_EQ(f.Get(refused.value.object, 9).value, Value::Text("/a/Eins.par"));  // the called object
  EXPECT_EQ(f.model().HeldReferences(), 3u);  // application, document, and the one handed back
}

// Served when the flags include the declared kind, refused with DISP_E_MEMBERNOTFOUND otherwise:
// a read sent as get alone fails on an item declared as a method, method|get is served either way.
TEST(ObjectModelTest, ServesACallOnlyWhenItsFlagsIncludeTheDeclaredKind) {
  const host::InvokeFlags kMethodGetPut{host::InvokeFlags::kAll};
  for (const char* itemKind : {"method", "property"}) {
    SCOPED_TRACE(itemKind);
    json scenario = HalterScenario();
    scenario["itemKind"] = itemKind;
    ModelFixture f(scenario);
    const ObjectId app = f.Connect();
    const ObjectId doc = f.GetObject(app, 2);
    const ObjectId sets = f.GetObject(doc, 52);
    const ObjectId set = f.GetObject(sets, 0, {Value::I2(1)});
    const ObjectId windows = f.GetObject(doc, 48);
    const ObjectId view = f.GetObject(f.GetObject(windows, 0, {Value::I2(1)}), 4);
    const bool method = itemKind == std::string("method");
    struct Case {
      const char* what;
      ObjectId object;
      DispId member;
      host::InvokeFlags flags;
      std::vector<Value> args;
      HResult error;
    };
    const std::vector<Value> one{Value::I2(1)};
    const std::vector<Case> cases = {
        {"sets item as get", sets, 0, flags::kGet, one, method ? kMemberNotFound : host::kOk},
        {"sets item as call", sets, 0, flags::kCall, one, method ? host::kOk : kMemberNotFound},
        {"sets item as call|get", sets, 0, flags::kReadOrCall, one, host::kOk},
        {"sets item as put", sets, 0, flags::kPut, one, kMemberNotFound},
        {"set item as get", set, 0, flags::kGet, one, method ? kMemberNotFound : host::kOk},
        {"set item as call|get", set, 0, flags::kReadOrCall, one, host::kOk},
        {"windows item as get", windows, 0, flags::kGet, one, method ? kMemberNotFound : host::kOk},
        {"windows item as call|get", windows, 0, flags::kReadOrCall, one, host::kOk},
        {"count as call", sets, 1, flags::kCall, {}, kMemberNotFound},
        {"count as call|get", sets, 1, flags::kReadOrCall, {}, host::kOk},
        {"full name as get", doc, 9, flags::kGet, {}, host::kOk},
        {"full name as call", doc, 9, flags::kCall, {}, kMemberNotFound},
        {"status as call|get", app, 46, flags::kReadOrCall, {}, host::kOk},
        {"status as call", app, 46, flags::kCall, {Value::Text("x")}, kMemberNotFound},
        {"status as call|get|put", app, 46, kMethodGetPut, {Value::Text("x")}, host::kOk},
        {"picture as get", view, 37, flags::kGet, {}, kMemberNotFound},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(f.model().Invoke(c.object, c.member, c.flags, c.args).Returned(), c.error) << c.what;
    }
  }
}

TEST(ObjectModelTest, TracesTheServingKindAndTheFlagsSent) {
  // This scenario names no itemKind, and the item then counts as a method: asked for with call and
  // get it is served as a call, with get alone it is refused.
  ModelFixture f(HalterScenario());
  const ObjectId sets = f.GetObject(f.GetObject(f.Connect(), 2), 52);
  f.model().Invoke(sets, 0, flags::kReadOrCall, std::vector<Value>{Value::I2(1)});
  f.model().Invoke(sets, 0, flags::kGet, std::vector<Value>{Value::I2(1)});
  f.model().Invoke(sets, 0, host::InvokeFlags{host::InvokeFlags::kGet | host::InvokeFlags::kPut},
                   std::vector<Value>{Value::I2(1)});
  std::vector<json> items;
  for (const json& e : f.Events()) {
    // Events such as a disconnect have no object, hence the default. The number picks out calls,
    // and because fetching the sets is a call on the document, exactly the three item calls
    // remain.
    if (e.value("object", "") == "propertySets" && e.contains("n"))
      items.push_back({e["kind"], e["flags"], e["error"]});
  }
  // A refused call is traced with the first kind asked for of call, get, put.
  EXPECT_EQ(items, (std::vector<json>{json::parse(R"(["call", ["call", "get"], 0])"),
                                      json::parse(R"(["get", ["get"], -2147352573])"),
                                      json::parse(R"(["get", ["get", "put"], -2147352573])")}));
}

// Both passes send the same flags, which include call each time. The fault strikes only where the
// item is declared as a method, so its kind is compared with how the call is served and not with
// what was sent.
TEST(ObjectModelTest, AFaultsKindMatchesTheDeclaredKind) {
  for (const char* itemKind : {"method", "property"}) {
    SCOPED_TRACE(itemKind);
    json scenario = HalterScenario();
    scenario["itemKind"] = itemKind;
    scenario["faults"] =
        json::parse(R"([{"object": "propertySets", "member": 0, "kind": "call", "error": -2147467259}])");
    ModelFixture f(scenario);
    const ObjectId sets = f.GetObject(f.GetObject(f.Connect(), 2), 52);
    // The program's read of the item, sent as method|get: served as a call only where it is one.
    EXPECT_EQ(f.Get(sets, 0, {Value::I2(1)}).error,
              itemKind == std::string("method") ? host::kFail : host::kOk);
  }
}

// A fault with qi applies to interface queries instead of member calls. Without an error of its
// own it answers that there is no such interface, where a member fault would raise an exception.
// Here active is 1, so the active document is Zwei.par, the one the first fault names.
TEST(ObjectModelTest, QueryFaults) {
  ModelFixture f({{"documents", {Document("/a/Eins.par"), Document("/a/Zwei.par")}},
                  {"active", 1},
                  {"faults", json::parse(R"([{"object": "document", "qi": true, "document": "/a/Zwei.par"},
                                             {"object": "window", "qi": true, "error": -2147467259}])")}});
  ObjectModel& m = f.model();
  const ObjectId app = f.Connect();
  const ObjectId zwei = f.GetObject(app, 2);
  EXPECT_EQ(m.Query(zwei, kDocumentIid).error, host::kNoInterface);
  const ObjectId eins = f.Call(f.GetObject(app, 21), 6, {Value::Text("/a/Eins.par")}).value.object;
  EXPECT_EQ(m.Query(eins, kDocumentIid).error, host::kOk);
  const ObjectId window = f.GetObject(f.GetObject(eins, 48), 0, {Value::I2(1)});
  EXPECT_EQ(m.Query(window, "{E68F7241-C6A7-11CE-A434-0800367E0502}").error, host::kFail);

  // Connecting is a query on the application, so the same kind of fault can refuse a client at the
  // door. No document is needed for it, and no reference may be left behind.
  ModelFixture refused(json{{"faults", json::parse(R"([{"object": "application", "qi": true}])")}});
  EXPECT_EQ(refused.model().ConnectApplication("{DED89DB0-45B6-11CE-B307-0800363A1E02}").error,
            host::kNoInterface);
  EXPECT_EQ(refused.model().HeldReferences(), 0u);
}

TEST(ObjectModelTest, CallFaultsCountEveryDispatchCall) {
  ModelFixture f({{"documents", {Document("/a/Eins.par")}},
                  {"active", 0},
                  {"faults", json::parse(R"([{"call": 2, "error": -2147467259}, {"call": 3}])")}});
  const ObjectId app = f.Connect();
  EXPECT_EQ(f.Get(app, 1234).error, kMemberNotFound);  // call 1: failures count too
  EXPECT_EQ(f.Get(app, 2).error, host::kFail);
  EXPECT_EQ(f.Put(app, 46, Value::Text("x")).Returned(), host::kException);
  EXPECT_FALSE(f.model().StatusText());
  EXPECT_EQ(f.Get(app, 2).error, host::kOk);
  std::vector<json> calls;
  for (const json& e : f.Events()) {
    if (e.contains("n")) calls.push_back(e);
  }
  ASSERT_EQ(calls.size(), 4u);
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i]["n"], i + 1);
  EXPECT_EQ(calls[1]["error"], host::kException);
  EXPECT_EQ(calls[1]["scode"], host::kFail);
}

TEST(ObjectModelTest, ExitAtCallStopsBeforeTheCall) {
  ModelFixture f({{"documents", {Document("/a/Eins.par")}},
                  {"active", 0},
                  {"faults", json::parse(R"([{"exitAtCall": 2}])")}});
  const ObjectId app = f.Connect();
  EXPECT_FALSE(f.Get(app, 63).exitHost);
  // Counted before the call that ends the host, so that the comparison below shows it left no line
  // of its own.
  const std::size_t lines = f.Events().size();
  Reply r = f.Put(app, 46, Value::Text("x"));
  // The reply only tells the caller that the host is to exit; the model itself goes on existing,
  // which is what allows its status text and trace to be checked afterwards.
  EXPECT_TRUE(r.exitHost);
  EXPECT_FALSE(f.model().StatusText());
  EXPECT_EQ(f.Events().size(), lines);
}

// What a macro reads of the application and walks with For Each: Name a text, Visible read
// back as written, and each collection's _NewEnum (-4, a get) a new reference to the collection,
// whose items are read through it; as a method alone it is refused like any get.
TEST(ObjectModelTest, NameVisibleAndEachCollectionsEnumerator) {
  ModelFixture f(HalterScenario());
  const ObjectId app = f.Connect();
  EXPECT_EQ(f.Get(app, 63).value, Value::Text("cad-standin"));
  EXPECT_EQ(f.Get(app, 59).value, Value::Bool(false));
  EXPECT_EQ(f.Put(app, 59, Value::Bool(true)).error, host::kOk);
  EXPECT_EQ(f.Get(app, 59).value, Value::Bool(true));

  const ObjectId sets = f.GetObject(f.ActiveDocument(), 52);
  const Reply each = f.Get(sets, -4);
  ASSERT_EQ(each.error, host::kOk);
  ASSERT_EQ(each.value.type, ValueType::kObject);
  EXPECT_NE(each.value.object, sets);
  EXPECT_EQ(f.Get(each.value.object, 1).value, f.Get(sets, 1).value);
  const ObjectId first = f.GetObject(each.value.object, 0, {Value::I4(1)});
  EXPECT_EQ(f.Get(first, contract::kPosixByNameBase + contract::member::by_name::kPropertySetName).value,
            Value::Text("Custom"));
  EXPECT_EQ(f.model().Invoke(sets, -4, flags::kCall, {}).error, kMemberNotFound);
  EXPECT_EQ(f.Get(f.GetObject(f.ActiveDocument(), 48), -4).error, host::kOk);
  EXPECT_EQ(f.Get(f.ActiveDocument(), -4).error, kMemberNotFound);  // a document is no collection
}

}  // namespace
}  // namespace quendal::standin::testing
