// The 3D copies besides STEP (IGES, STL) and the flat pattern's DXF, each read back by a reader
// nobody here wrote: OpenCASCADE's IGES reader, admesh, and ezdxf (Debian's python3-ezdxf).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <IGESControl_Reader.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>
// OpenCASCADE's Handle(T) macro would rewrite ObjectModel::Handle.
#undef Handle

#include <cmath>
#include <cstdio>
#include <numbers>
#include <regex>
#include <sstream>

#include "standin/paths.h"
#include "standin_test_support.h"

namespace quendal::standin::testing {
namespace {

using nlohmann::json;

// Added to a by_name constant to form the DispId passed to Get, GetObject and Call. Members
// reached with a bare number, such as 35 or 21, do not use it.
constexpr DispId kBase = contract::kPosixByNameBase;
namespace by_name = contract::member::by_name;

// The standard output of a command run by the shell, and its exit status.
struct Output {
  // Stays -1 when the pipe could not be opened, and is also -1 when the command ended by a signal,
  // so a check for 0 fails in both cases.
  int status = -1;
  std::string text;
};
// Only standard output is collected. A caller who also wants the error stream adds 2>&1 to the
// command, as the admesh call does.
Output RunCommand(const std::string& command) {
  Output out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  // Reads to the end before pclose, so a command with much output is neither left blocked on a
  // full pipe nor cut off. Appending by length keeps zero bytes.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
  const int status = ::pclose(pipe);
  // pclose gives a wait status, not the exit code: the code has to be taken out of it, and only
  // exists if the process exited by itself.
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Inside single quotes the shell leaves spaces, line breaks, dollar signs and double quotes alone.
// The text must hold no single quote itself, as that would end the quoting.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The active index counts from 0, so ActiveDocument in these tests is the first entry. The
// Item-like calls further down count from 1.
json Documents(json documents) { return {{"documents", std::move(documents)}, {"active", 0}}; }

// Checks the copy twice: first as text, for the fixed record layout, then through OpenCASCADE, for
// what the records describe. A file could pass one and fail the other.
TEST(ModelCopyTest, IgesHoldsTheSolidInEightyColumnRecords) {
  TempDir dir;
  ModelFixture f(Documents({{{"fullName", "/abs/Halter.par"}}}));
  const ObjectId doc = f.ActiveDocument();
  // The short and the long extension, in lower and upper case, must both lead to the IGES format.
  for (const char* name : {"Kopie.igs", "Kopie.IGES"}) {
    const std::string file = dir / name;
    ASSERT_EQ(f.Call(doc, 35, {Value::Text(file)}).error, host::kOk) << f.Diagnostics();
    const std::string text = ReadFile(file);
    std::istringstream lines(text);
    std::string line;
    std::string sections;
    std::size_t records = 0;
    while (std::getline(lines, line)) {
      // getline removes only the line feed. With CRLF line ends the carriage return would make
      // each record 81 characters long.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Has to stop the test rather than just note the failure, since the next line reads index
      // 72.
      ASSERT_EQ(line.size(), 80u) << "record " << records << ": " << line;
      // Column 73 holds the section letter. Runs of the same letter collapse to one, so a section
      // that comes back later shows up: D, P, D records would add "DPD" rather than "DP".
      if (sections.empty() || sections.back() != line[72]) sections.push_back(line[72]);
      ++records;
    }
    // Start, global, directory entries, parameter data, terminate: in that order.
    EXPECT_EQ(sections, "SGDPT") << name;

    IGESControl_Reader reader;
    ASSERT_EQ(reader.ReadFile(file.c_str()), IFSelect_RetDone);
    // The read only loads the file's entities; the transfer turns them into shapes, so it must
    // come before OneShape.
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    int solids = 0;
    // The explorer descends into compounds, so a solid counts even when wrapped. Loose faces
    // without a solid would leave the count at 0.
    for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++solids;
    EXPECT_EQ(solids, 1) << name;
  }
}

// The facets of a binary STL, read by admesh.
struct MeshCheck {
  long facets = -1;
  long edgesFixed = -1, facetsWithHoles = -1, backwards = -1;
};
// Returns the first number after the label and a colon, or -1 if the label is missing, so that a
// changed report cannot pass as a count of 0. The label goes into the pattern unescaped and is
// read as a regular expression. "Number of facets : 236" gives 236.
long Count(const std::string& text, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(label + R"(\s*:\s*(\d+))"))) return -1;
  return std::stol(m[1]);
}

TEST(ModelCopyTest, StlIsABinaryClosedMesh) {
  TempDir dir;
  ModelFixture f(Documents({{{"fullName", "/abs/Halter.par"}}}));
  const std::string file = dir / "Kopie.stl";
  ASSERT_EQ(f.Call(f.ActiveDocument(), 35, {Value::Text(file)}).error, host::kOk) << f.Diagnostics();
  const std::string bytes = ReadFile(file);
  // 80 bytes of header and 4 of facet count: the least a binary STL can have, and what the loop
  // below needs in order to stay within the string.
  ASSERT_GE(bytes.size(), 84u);
  std::uint32_t facets = 0;
  // The count is little-endian, lowest byte first. The inner cast to uint8_t prevents sign
  // extension: a byte 0xF0 held in a signed char would otherwise set all the higher bits too.
  for (int i = 0; i < 4; ++i) facets |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[80 + i])) << (8 * i);
  EXPECT_GT(facets, 12u);
  // With 200 facets the size has to be 84 + 10000 = 10084, so cut-off or trailing data fails here.
  EXPECT_EQ(bytes.size(), 84u + 50u * facets);  // binary: 50 bytes a facet

  // -e: only exact matches join edges; a closed mesh has none left open and needs no repair.
  const Output admesh = RunCommand("admesh -e " + Quoted(file) + " 2>&1");
  ASSERT_EQ(admesh.status, 0) << admesh.text;
  EXPECT_EQ(Count(admesh.text, "Number of facets"), static_cast<long>(facets)) << admesh.text;
  // admesh prints the figure before its repairs first and the one after them second. Count takes
  // the first, so an edge that admesh could close by itself still fails the test.
  EXPECT_EQ(Count(admesh.text, "Facets with 1 disconnected edge"), 0) << admesh.text;
  EXPECT_EQ(Count(admesh.text, "Facets with 2 disconnected edges"), 0) << admesh.text;
  EXPECT_EQ(Count(admesh.text, "Facets with 3 disconnected edges"), 0) << admesh.text;
  EXPECT_EQ(Count(admesh.text, "Total disconnected facets"), 0) << admesh.text;
}

TEST(ModelCopyTest, OtherTranslatorsADrawingAndAMissingFolderAreRefused) {
  TempDir dir;
  ModelFixture f(Documents({{{"fullName", "/abs/Halter.dft"}, {"type", 2}}, {{"fullName", "/abs/Halter.par"}}}));
  const ObjectId drawing = f.ActiveDocument();
  for (const char* name : {"Kopie.igs", "Kopie.stl"}) {
    // Returned() tells how the call ended, here with an exception. The error field can hold the
    // more specific number raised, as RefusedRequestsWriteNothing shows.
    EXPECT_EQ(f.Call(drawing, 35, {Value::Text(dir / name)}).Returned(), host::kException) << name;
  }
  // The index counts from 1, so 2 is Halter.par, the second document listed. It is a part, so the
  // refusals below come from the file names and not from the document's kind.
  const ObjectId part = f.GetObject(f.GetObject(f.Connect(), 21), 0, {Value::I4(2)});
  // The explicit length 5 keeps the zero byte and the four characters after it. As a std::string
  // the name ends in .stl, but read as a C string it would end at v.txt.
  for (const std::string& name : {dir / "Kopie.x_t", dir / "Kopie.jt", dir / "fehlt/Kopie.iges",
                                  dir / "fehlt/Kopie.stl", dir / "v.txt" + std::string("\0.stl", 5)}) {
    EXPECT_EQ(f.Call(part, 35, {Value::Text(name)}).Returned(), host::kException) << name;
  }
  // Covers both loops: no refused call may leave a file, not even an empty one or the shortened
  // v.txt.
  EXPECT_TRUE(Listing(dir.path()).empty());
  EXPECT_NE(f.Diagnostics().find("a drawing has no model of its own to copy"), std::string::npos);
}

// What ezdxf reads from a DXF: its version, units, and each entity with its layer.
json ReadDxf(const std::string& file) {
  // The script prints one JSON object on standard output. It must contain no single quote, because
  // Quoted wraps it in them; those quotes also keep the shell from expanding $INSUNITS.
  static const char* script = R"PY(
import json, sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
out = {"version": doc.dxfversion, "units": doc.header.get("$INSUNITS"), "entities": []}
for e in doc.modelspace():
    item = {"type": e.dxftype(), "layer": e.dxf.layer}
    if e.dxftype() == "LWPOLYLINE":
        item["closed"] = bool(e.closed)
        item["points"] = [[p[0], p[1]] for p in e.get_points("xy")]
    elif e.dxftype() == "CIRCLE":
        item["center"] = [e.dxf.center.x, e.dxf.center.y]
        item["radius"] = e.dxf.radius
    elif e.dxftype() == "LINE":
        item["line"] = [[e.dxf.start.x, e.dxf.start.y], [e.dxf.end.x, e.dxf.end.y]]
    out["entities"].append(item)
out["auditErrors"] = len(doc.audit().errors)
print(json.dumps(out))
)PY";
  // The full path picks the system's interpreter, which sees Debian's ezdxf package, even if
  // another python3 comes first in PATH.
  const Output out = RunCommand("/usr/bin/python3 -c " + Quoted(script) + " " + Quoted(file));
  EXPECT_EQ(out.status, 0) << out.text;
  // With the last argument false, bad or empty output gives a discarded value instead of an
  // exception. Callers therefore assert is_object() before they index the result.
  return json::parse(out.text, nullptr, false);
}

// A null flat leaves the flatPattern key out altogether, while false would be stored as a value.
// APartNeverFlattenedGivesADxfWithoutEntities needs that difference.
json SheetMetal(const std::string& name, json flat) {
  json d = {{"fullName", name}, {"type", 4}};
  if (!flat.is_null()) d["flatPattern"] = std::move(flat);
  return d;
}

// document -> Models -> SaveAsFlatDXFEx(file, Nothing, Nothing, Nothing, true)
Reply SaveFlat(ModelFixture& f, ObjectId document, const std::string& file, std::vector<Value> orient = {}) {
  const ObjectId models = f.GetObject(document, kBase + by_name::kModels);
  // An empty list stands for three null objects. A caller that wants the arguments left out passes
  // three Missing values instead.
  if (orient.empty()) orient = {Value::Object(0), Value::Object(0), Value::Object(0)};
  std::vector<Value> args{Value::Text(file)};
  args.insert(args.end(), orient.begin(), orient.end());
  args.push_back(Value::Bool(true));
  return f.Call(models, kBase + by_name::kSaveAsFlatDxf, args);
}

TEST(FlatPatternTest, TheBlankReadsBackAsOutlineHolesAndBendLines) {
  TempDir dir;
  // The sizes are exact in binary (halves and quarters), so the circles and lines can be compared
  // for equality after the round trip.
  const json blank = {{"outline", {{0, 0}, {180.5, 0}, {180.5, 120.25}, {0, 120.25}}},
                      {"holes", {{{"center", {30, 60}}, {"radius", 4.5}}, {{"center", {150.5, 60}}, {"radius", 3.25}}}},
                      {"bends", {{{0, 20}, {180.5, 20}}, {{0, 100}, {180.5, 100}}}}};
  ModelFixture f(Documents({SheetMetal("/abs/Deckel.psm", blank)}));
  const ObjectId doc = f.ActiveDocument();
  const Reply count = f.Get(f.GetObject(doc, kBase + by_name::kFlatPatternModels), kBase + by_name::kFlatPatternModelsCount);
  EXPECT_EQ(count.value, Value::I4(1));
  const std::string file = dir / "Deckel.dxf";
  ASSERT_EQ(SaveFlat(f, doc, file).error, host::kOk) << f.Diagnostics();

  const json dxf = ReadDxf(file);
  ASSERT_TRUE(dxf.is_object());
  EXPECT_EQ(dxf["version"], "AC1015");
  EXPECT_EQ(dxf["units"], 4);
  EXPECT_EQ(dxf["auditErrors"], 0);
  const json& entities = dxf["entities"];
  // One outline, two holes and two bends. The checks below index entities by position, so they
  // also fix the order in which the host writes them.
  ASSERT_EQ(entities.size(), 5u) << dxf.dump();
  const json& outline = entities[0];
  EXPECT_EQ(outline["type"], "LWPOLYLINE");
  EXPECT_EQ(outline["layer"], "Kontur");
  EXPECT_TRUE(outline["closed"].get<bool>());
  // Compares the extents rather than the points, so the outline may start at any corner and run
  // either way round.
  double low[2] = {1e9, 1e9}, high[2] = {-1e9, -1e9};
  for (const json& p : outline["points"]) {
    for (int a = 0; a < 2; ++a) {
      low[a] = std::min(low[a], p[a].get<double>());
      high[a] = std::max(high[a], p[a].get<double>());
    }
  }
  EXPECT_NEAR(low[0], 0, 0.01);
  EXPECT_NEAR(low[1], 0, 0.01);
  EXPECT_NEAR(high[0], 180.5, 0.01);
  EXPECT_NEAR(high[1], 120.25, 0.01);
  EXPECT_EQ(entities[1], json({{"type", "CIRCLE"}, {"layer", "Kontur"}, {"center", {30.0, 60.0}}, {"radius", 4.5}}));
  EXPECT_EQ(entities[2],
            json({{"type", "CIRCLE"}, {"layer", "Kontur"}, {"center", {150.5, 60.0}}, {"radius", 3.25}}));
  // Bend lines go on a layer of their own, apart from the outline and holes, which share Kontur.
  EXPECT_EQ(entities[3], json({{"type", "LINE"}, {"layer", "Biegelinien"}, {"line", {{0.0, 20.0}, {180.5, 20.0}}}}));
  EXPECT_EQ(entities[4],
            json({{"type", "LINE"}, {"layer", "Biegelinien"}, {"line", {{0.0, 100.0}, {180.5, 100.0}}}}));
}

TEST(FlatPatternTest, APartNeverFlattenedGivesADxfWithoutEntities) {
  TempDir dir;
  // Two ways to describe such a part: no flatPattern key at all, and the key set to false. Both
  // must count 0 models and still save successfully.
  for (const json& flat : {json(), json(false)}) {
    json d = SheetMetal("/abs/Blech.psm", json());
    if (!flat.is_null()) d["flatPattern"] = flat;
    ModelFixture f(Documents({d}));
    const ObjectId doc = f.ActiveDocument();
    const Reply count =
        f.Get(f.GetObject(doc, kBase + by_name::kFlatPatternModels), kBase + by_name::kFlatPatternModelsCount);
    EXPECT_EQ(count.value, Value::I4(0));
    // The folder outlives the loop, so the second round saves over the first round's file.
    const std::string file = dir / "Blech.dxf";
    // Left out instead of Nothing: as a real host, the same.
    ASSERT_EQ(SaveFlat(f, doc, file, {Value::Missing(), Value::Missing(), Value::Missing()}).error, host::kOk);
    const json dxf = ReadDxf(file);
    ASSERT_TRUE(dxf.is_object());
    EXPECT_EQ(dxf["version"], "AC1015");
    EXPECT_EQ(dxf["entities"], json::array());
  }
}

TEST(FlatPatternTest, RefusedRequestsWriteNothing) {
  TempDir dir;
  const json blank = {{"outline", {{0, 0}, {10, 0}, {10, 10}}}};
  ModelFixture f(Documents({SheetMetal("/abs/Deckel.psm", blank),
                            {{"fullName", "/abs/Halter.par"}},
                            {{"fullName", "/abs/Halter.dft"}, {"type", 2}}}));
  const ObjectId sheet = f.ActiveDocument();
  const ObjectId documents = f.GetObject(f.Connect(), 21);
  const ObjectId part = f.GetObject(documents, 0, {Value::I4(2)});
  const ObjectId drawing = f.GetObject(documents, 0, {Value::I4(3)});
  struct Case {
    ObjectId document;
    std::string file;
    std::vector<Value> orient;
    HResult error;
  };
  const Case cases[] = {
      {sheet, dir / "Deckel.dwg", {}, host::kException},
      {sheet, dir / "fehlt/Deckel.dxf", {}, host::kException},
      {sheet, dir / "v.txt" + std::string("\0.dxf", 5), {}, host::kException},
      // An object to orient by is more than this host can use.
      {sheet, dir / "Deckel.dxf", {Value::Object(sheet), Value::Object(0), Value::Object(0)},
       host::kException},
      {part, dir / "Halter.dxf", {}, host::kException},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveFlat(f, c.document, c.file, c.orient).Returned(), c.error) << c.file;
  // That one raises E_INVALIDARG, the number for an argument the host cannot use.
  EXPECT_EQ(SaveFlat(f, sheet, dir / "Deckel.dxf", {Value::Object(sheet), Value::Object(0), Value::Object(0)}).error,
            static_cast<HResult>(0x80070057));
  // UseFlatPattern false: this host writes only flat patterns.
  const ObjectId models = f.GetObject(sheet, kBase + by_name::kModels);
  // Called directly because SaveFlat always passes true. The document and file name are ones that
  // would otherwise do, which leaves the flag as the reason for the refusal.
  EXPECT_EQ(f.Call(models, kBase + by_name::kSaveAsFlatDxf,
                   {Value::Text(dir / "Deckel.dxf"), Value::Missing(), Value::Missing(), Value::Missing(),
                    Value::Bool(false)})
                .Returned(),
            host::kException);
  // Comes after the last refused save, so it covers the table of cases and both single calls.
  EXPECT_TRUE(Listing(dir.path()).empty());
  // A part has no flattened models, a drawing no models at all.
  EXPECT_EQ(f.model().LookUp(part, "FlatPatternModels").error, host::kUnknownName);
  EXPECT_EQ(f.model().LookUp(part, "Models").error, host::kOk);
  EXPECT_EQ(f.model().LookUp(drawing, "Models").error, host::kUnknownName);
}

// The sample cover's blank, from its dimensions: sheet 2 thick, inner bend radius 2, K-factor
// 0.33, four 90 degree bends; lips 12, sides 35 - 2 (2 + 2) = 27, web 70 - 2 (2 + 2) = 62.
TEST(FlatPatternTest, TheSampleCoversBlankIsTheHandCalculations) {
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(LoadScenario(std::string(SAMPLES_DIR) + "/Abdeckung.json", scenario, error)) << error;
  ASSERT_TRUE(scenario.documents[0].flatPattern);
  // Refers into scenario, which is moved into the fixture further down. The checks after that move
  // use plain numbers and must not use blank.
  const FlatPattern& blank = *scenario.documents[0].flatPattern;
  const double allowance = 4.1783182; // pi / 2 * (2 + 0.33 * 2) = pi / 2 * 2.66
  const double width = 12 + 27 + 62 + 27 + 12 + 4 * allowance;  // 156.7133
  ASSERT_EQ(blank.outline.size(), 4u);
  // Point 2 is taken as the corner opposite the origin, so unlike the extents check above this
  // depends on the order of the outline's points.
  EXPECT_NEAR(blank.outline[2][0], 120, 1e-6);
  EXPECT_NEAR(blank.outline[2][1], width, 1e-5);
  ASSERT_EQ(blank.bends.size(), 4u);
  // Each bend line lies in the middle of its allowance, so half of it is added: about 14.089,
  // 45.267, 111.446 and 142.624. The first and last, like the middle two, add up to the width, as
  // the cover is symmetric.
  const double bends[] = {12 + allowance / 2, 12 + allowance + 27 + allowance / 2,
                          12 + 2 * allowance + 27 + 62 + allowance / 2, width - 12 - allowance / 2};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(blank.bends[i][0][1], bends[i], 1e-5) << i;
    EXPECT_NEAR(blank.bends[i][1][1], bends[i], 1e-5) << i;
    // The difference is signed: each bend line must run from low to high x over the full length of
    // 120.
    EXPECT_NEAR(blank.bends[i][1][0] - blank.bends[i][0][0], 120, 1e-6) << i;
  }
  // Four holes of radius 3 in the web, 10 from its edges (14 from the outside of the sides), and
  // three of 2.5 in the middle of each lip.
  ASSERT_EQ(blank.holes.size(), 10u);
  int web = 0, lips = 0;
  // Lip, bend, side, bend: 12 + 27 + 2 * 4.1783 = 47.357. The web's hole rows are then at 57.357
  // and, 10 before its far edge at 62, at 99.357.
  const double webStart = 12 + 2 * allowance + 27;
  for (const FlatPattern::Hole& h : blank.holes) {
    if (h.radius == 3) {
      ++web;
      EXPECT_TRUE(std::abs(h.center[1] - (webStart + 10)) < 1e-5 || std::abs(h.center[1] - (webStart + 52)) < 1e-5)
          << h.center[1];
    } else {
      ++lips;
      EXPECT_EQ(h.radius, 2.5);
      // 6 is half of the 12 wide lip, measured from either edge of the blank: 6 and about 150.713.
      EXPECT_TRUE(std::abs(h.center[1] - 6) < 1e-5 || std::abs(h.center[1] - (width - 6)) < 1e-5) << h.center[1];
    }
  }
  EXPECT_EQ(web, 4);
  EXPECT_EQ(lips, 6);

  // Written by the host and read by ezdxf: the outline's extents are the blank's.
  TempDir dir;
  ModelFixture f(std::move(scenario));
  const std::string file = dir / "Abdeckung.dxf";
  ASSERT_EQ(SaveFlat(f, f.ActiveDocument(), file).error, host::kOk) << f.Diagnostics();
  const json dxf = ReadDxf(file);
  ASSERT_TRUE(dxf.is_object());
  const json& outline = dxf["entities"][0];
  EXPECT_EQ(outline["type"], "LWPOLYLINE");
  EXPECT_NEAR(outline["points"][2][0].get<double>(), 120, 0.01);
  EXPECT_NEAR(outline["points"][2][1].get<double>(), 156.71, 0.01);
  EXPECT_EQ(dxf["entities"].size(), 1u + 10u + 4u);
}

}  // namespace
}  // namespace quendal::standin::testing
