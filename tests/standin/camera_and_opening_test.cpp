// The view's camera (out-parameters, the view commands), the coordinate systems' visibility, and
// documents opened from disk that no scenario names.
#include <gtest/gtest.h>

#include <cmath>

#include "standin/paths.h"
#include "standin_test_support.h"

namespace quendal::standin::testing {
namespace {

using nlohmann::json;

constexpr DispId kBase = contract::kPosixByNameBase;
namespace by_name = contract::member::by_name;
constexpr DispId kGetCamera = kBase + by_name::kGetCamera;
constexpr DispId kSetCamera = kBase + by_name::kSetCamera;

Value Ref(Value v) {
  v.byRef = true;
  return v;
}

// Eleven variables as a caller passes them to GetCamera.
std::vector<Value> Variables() {
  std::vector<Value> v(11, Ref(Value::R8(0)));
  v[9] = Ref(Value::Bool(false));
  return v;
}

std::vector<double> Numbers(const Reply& r) {
  std::vector<double> out;
  for (const Value& v : r.byRef) out.push_back(v.type == host::ValueType::kBool ? (v.boolean ? 1 : 0) : v.r8);
  return out;
}

TEST(CameraTest, GetCameraFillsItsVariablesAndSetCameraTakesValues) {
  ModelFixture f({{"documents", {{{"fullName", "/abs/Halter.par"}, {"camera", {1, 2, 3, 4, 5, 6, 0, 0, 1, true, 2.5}}},
                                 {{"fullName", "/abs/Teil.par"}}}},
                  {"active", 0}});
  const ObjectId view = f.ActiveView();
  const Reply got = f.Call(view, kGetCamera, Variables());
  ASSERT_EQ(got.error, host::kOk);
  EXPECT_EQ(Numbers(got), (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0, 1, 1, 2.5}));
  for (const Value& v : got.byRef) EXPECT_TRUE(v.byRef);
  EXPECT_EQ(got.byRef[9].type, host::ValueType::kBool);

  // Values alone have nowhere to receive the camera: the first is refused by its place.
  std::vector<Value> values(11, Value::R8(0));
  const Reply refused = f.Call(view, kGetCamera, values);
  EXPECT_EQ(refused.error, host::kTypeMismatch);
  EXPECT_EQ(refused.badArgument, 0u);
  EXPECT_EQ(f.Call(view, kGetCamera, std::vector<Value>(10, Ref(Value::R8(0)))).error, host::kBadParamCount);

  // SetCamera converts as any call does; the second document keeps the default front view.
  std::vector<Value> camera{Value::R8(9),  Value::I4(8),  Value::R8(7), Value::R8(0), Value::R8(0),
                            Value::R8(0),  Value::R8(0),  Value::R8(1), Value::R8(0), Value::Bool(false),
                            Value::Text("0.5")};
  ASSERT_EQ(f.Call(view, kSetCamera, camera).error, host::kOk);
  EXPECT_EQ(Numbers(f.Call(view, kGetCamera, Variables())), (std::vector<double>{9, 8, 7, 0, 0, 0, 0, 1, 0, 0, 0.5}));
  const Camera front;
  EXPECT_EQ(f.model().CameraOf(1), front);
  EXPECT_EQ(front.frame, (std::array<double, 9>{0, 0, 1, 0, 0, 0, 0, 1, 0}));

  // The trace shows the variables as they came and what the host put into them.
  const json line = f.Events().back();
  EXPECT_EQ(line["member"], "GetCamera");
  EXPECT_EQ(line["args"][10], json({{"type", "r8"}, {"value", 0.0}, {"byref", true}}));
  EXPECT_EQ(line["byrefOut"][0], json({{"type", "r8"}, {"value", 9.0}, {"byref", true}}));
}

TEST(CameraTest, TheViewCommandsTurnTheActiveDocumentsCamera) {
  ModelFixture f({{"documents", {{{"fullName", "/abs/Halter.par"}, {"camera", {0, 0, 50, 0, 0, 0, 0, 1, 0, false, 1}}}}},
                  {"active", 0}});
  const ObjectId app = f.Connect();
  ASSERT_EQ(f.Call(app, 79, {Value::I4(40229)}).error, host::kOk);
  const Camera iso = f.model().CameraOf(0);
  // From the front, right and above, at the same distance, z up.
  const double k = 50 / std::sqrt(3.0);
  EXPECT_NEAR(iso.frame[0], k, 1e-9);
  EXPECT_NEAR(iso.frame[1], -k, 1e-9);
  EXPECT_NEAR(iso.frame[2], k, 1e-9);
  EXPECT_NEAR(iso.frame[6] * (iso.frame[0] - iso.frame[3]) + iso.frame[7] * (iso.frame[1] - iso.frame[4]) +
                  iso.frame[8] * (iso.frame[2] - iso.frame[5]),
              0, 1e-9);
  EXPECT_GT(iso.frame[8], 0);
  ASSERT_EQ(f.Call(app, 79, {Value::I4(40270)}).error, host::kOk);
  const Camera fitted = f.model().CameraOf(0);
  EXPECT_NE(fitted, iso);
  // The same line of sight.
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR((fitted.frame[a] - fitted.frame[3 + a]) * (iso.frame[(a + 1) % 3] - iso.frame[3 + (a + 1) % 3]),
                (iso.frame[a] - iso.frame[3 + a]) * (fitted.frame[(a + 1) % 3] - fitted.frame[3 + (a + 1) % 3]),
                1e-6);
  }
  // Another command leaves it alone.
  ASSERT_EQ(f.Call(app, 79, {Value::I4(12345)}).error, host::kOk);
  EXPECT_EQ(f.model().CameraOf(0), fitted);
}

TEST(CameraTest, TheCoordinateSystemsVisibilityIsReadAndWritten) {
  for (const bool initially : {true, false}) {
    ModelFixture f({{"documents", {{{"fullName", "/abs/Halter.par"}, {"coordinateSystemsVisible", initially}}}},
                    {"active", 0}});
    const ObjectId systems = f.GetObject(f.ActiveDocument(), kCoordinateSystemsMember);
    EXPECT_EQ(f.Get(systems, 7).value, Value::Bool(initially));
    ASSERT_EQ(f.Put(systems, 7, Value::Bool(!initially)).error, host::kOk);
    EXPECT_EQ(f.model().Invoke(systems, 7, flags::kGet, {}).value, Value::Bool(!initially));
  }
  // Without the key: shown.
  ModelFixture f({{"documents", {{{"fullName", "/abs/Halter.par"}}}}, {"active", 0}});
  EXPECT_EQ(f.Get(f.GetObject(f.ActiveDocument(), kCoordinateSystemsMember), 7).value, Value::Bool(true));
}

TEST(OpenFromDiskTest, AFileNoScenarioNamesIsOpenedWithTheKeysItHolds) {
  TempDir dir;
  const std::string folder = dir.path().string();
  WriteFile(dir / "Teile/Winkel.PAR",
            json({{"propertySets", {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-9"}}}}}}},
                  {"camera", {1, 1, 1, 0, 0, 0, 0, 0, 1, false, 3}}})
                .dump());
  WriteFile(dir / "Teile/Deckel.psm", json({{"flatPattern", {{"outline", {{0, 0}, {5, 0}, {5, 5}}}}}}).dump());
  WriteFile(dir / "Teile/Alt.asm", "binary content of another program");
  WriteFile(dir / "Teile/Blatt.dft", "[1, 2]");
  WriteFile(dir / "Teile/Notiz.txt", "{}");
  WriteFile(dir / "Teile/Kaputt.par", json({{"propertySets", "keine Liste"}}).dump());
  ModelFixture f({{"documents", {{{"fullName", folder + "/Halter.par"}}}}, {"active", 0}});
  const ObjectId documents = f.GetObject(f.Connect(), 21);
  struct Case {
    std::string name;
    std::int32_t type;
  };
  for (const Case& c : {Case{folder + "/Teile/Winkel.PAR", 1}, Case{folder + "/Teile/Deckel.psm", 4},
                        Case{folder + "/Teile/Alt.asm", 3}, Case{folder + "/Teile/Blatt.dft", 2}}) {
    const Reply opened = f.Call(documents, 6, {TextByRef(c.name)});
    ASSERT_EQ(opened.error, host::kOk) << c.name << f.Diagnostics();
    const ObjectId doc = opened.value.object;
    EXPECT_EQ(f.Get(doc, 70).value, Value::I4(c.type)) << c.name;
    EXPECT_EQ(f.Get(doc, 9).value, Value::Text(c.name));
    EXPECT_EQ(f.Get(doc, 23).value, Value::Text(folder + "/Teile"));
  }
  // In the collection after the scenario's, in the order opened; opened again, the same document.
  EXPECT_EQ(f.Get(documents, kBase + by_name::kDocumentsCount).value, Value::I4(5));
  ASSERT_EQ(f.Call(documents, 6, {TextByRef(folder + "/Teile/Winkel.PAR")}).error, host::kOk);
  EXPECT_EQ(f.model().DocumentCount(), 5u);
  const DocumentSpec& winkel = f.model().DocumentAt(1);
  ASSERT_EQ(winkel.propertySets.size(), 1u);
  EXPECT_EQ(winkel.propertySets[0].properties[0].value, Value::Text("P-9"));
  EXPECT_EQ(f.model().CameraOf(1).scaleOrAngle, 3);
  ASSERT_TRUE(f.model().DocumentAt(2).flatPattern);
  EXPECT_EQ(f.model().DocumentAt(2).flatPattern->outline.size(), 3u);
  EXPECT_TRUE(f.model().DocumentAt(3).propertySets.empty());

  // A missing file, an extension that names no type and a file whose keys are wrong fail.
  for (const std::string& name : {folder + "/Teile/Fehlt.par", folder + "/Teile/Notiz.txt", folder + "/Teile",
                                  folder + "/Teile/Kaputt.par"}) {
    EXPECT_EQ(f.Call(documents, 6, {TextByRef(name)}).Returned(), host::kException) << name;
  }
  EXPECT_NE(f.Diagnostics().find("Kaputt.par\": .propertySets: must be an array"), std::string::npos)
      << f.Diagnostics();
  EXPECT_EQ(f.model().DocumentCount(), 5u);
  // Closed, it leaves the collection and opens again from its file.
  const ObjectId winkelDoc = f.Call(documents, 6, {TextByRef(folder + "/Teile/Winkel.PAR")}).value.object;
  ASSERT_EQ(f.Call(winkelDoc, 6, {Value::Bool(false)}).error, host::kOk);
  EXPECT_EQ(f.Get(documents, kBase + by_name::kDocumentsCount).value, Value::I4(4));
  ASSERT_EQ(f.Call(documents, 6, {TextByRef(folder + "/Teile/Winkel.PAR")}).error, host::kOk);
  EXPECT_EQ(f.model().DocumentCount(), 5u);
}

}  // namespace
}  // namespace quendal::standin::testing
