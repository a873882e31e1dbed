// The scenario file: the documents the stand-in host has, which one is active, and the faults it
// is told to produce. See standin/README.md for the format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/value.h"
#include "host/wire.h"
#include "standin/contract.h"

namespace quendal::standin {

using host::DispId;
using host::HResult;

// The scenario's name of a kind ("application", "propertySets", ...).
const char* KindName(ObjectKind kind);
// "get", "put", "call".
const char* MemberKindName(MemberKind kind);
std::optional<ObjectKind> KindFromName(std::string_view name);

class ModelShape;

struct PropertySpec {
  std::string name;
  host::wire::Value value;
};

struct PropertySetSpec {
  std::string name;
  std::vector<PropertySpec> properties;
  std::optional<std::int32_t> count;  // reported instead of the list length
};

// A sheet-metal part's flat blank, in millimetres, as the host's flattened model gives it.
struct FlatPattern {
  using Point = std::array<double, 2>;
  struct Hole {
    Point center;
    double radius = 0;
  };
  std::vector<Point> outline;  // a closed outline: the last point joins the first
  std::vector<Hole> holes;
  std::vector<std::array<Point, 2>> bends;
};

// The camera of a document's view: eye, target and up vector, the perspective flag and the scale
// or angle. By default a front view.
struct Camera {
  std::array<double, 9> frame{0, 0, 1, 0, 0, 0, 0, 1, 0};
  bool perspective = false;
  double scaleOrAngle = 1;
  friend bool operator==(const Camera&, const Camera&) = default;
};

struct DocumentSpec {
  std::string fullName;
  // Other names the document can be opened by (as a Windows host finds one file under names
  // differing in letter case); it still reports fullName.
  std::vector<std::string> aliases;
  std::int32_t type = 1;
  bool saved = true;
  bool open = true;
  std::vector<PropertySetSpec> propertySets;
  std::optional<std::int32_t> count;  // reported instead of the number of property sets
  // The full names of the documents it places (an assembly), in order; none for a document that
  // places nothing, which then has no occurrences at all.
  std::optional<std::vector<std::string>> occurrences;
  // The "geometry" file as written, and the shape LoadScenario read from it (null when none is
  // named, or when only the text was parsed): the shape the host draws and exports.
  std::string geometry;
  std::shared_ptr<const ModelShape> shape;
  // A sheet-metal part's blank; none for a part never flattened (and for other types).
  std::optional<FlatPattern> flatPattern;
  Camera camera;
  bool coordinateSystemsVisible = true;
};

// The sheet-metal document types, whose files end in .psm.
inline bool IsSheetMetalType(std::int32_t type) { return type == 4 || type == 9; }

// The document type of a drawing, whose picture is a sheet with three views.
inline constexpr std::int32_t kDrawingDocumentType = 2;

struct Fault {
  enum class Type { kMember, kQuery, kCall, kExitAtCall, kBusy };
  Type type = Type::kMember;
  ObjectKind object = ObjectKind::kApplication;  // kMember, kQuery
  std::optional<DispId> memberNumber;            // kMember: by number ...
  std::string memberName;                        // ... or by the name it is looked up with
  std::optional<std::string> document;           // kMember, kQuery: only objects of this document
  std::optional<MemberKind> kind;                // kMember: only calls served (or refused) as this kind
  HResult error = host::kException;              // kMember, kQuery (E_NOINTERFACE), kCall
  std::int64_t call = 0;                         // kCall, kExitAtCall, kBusy (from): the 1-based call number
  std::int64_t rejections = 0;                   // kBusy: how many calls are rejected; 0: every one
  // kMember, kCall: the failed reply carries a new reference to the called object as well, as a
  // careless server hands back a result together with its error.
  bool withObject = false;
};

struct Scenario {
  std::vector<DocumentSpec> documents;
  std::optional<std::size_t> active;
  std::vector<Fault> faults;
  // The integer type (kI2 or kI4) of the counts and of the document type.
  host::ValueType integerType = host::ValueType::kI4;
  // How the collections' item (member 0) is declared: a method (the default) or a property.
  MemberKind itemKind = MemberKind::kCall;
  // How a collection's Item takes a text: compared exactly, or without regard to letter case
  // (the first match); or not at all (a type mismatch), as a host whose items take only numbers.
  bool itemNamesAnyCase = false;
  bool itemByName = true;
};

// Parses scenario text. On failure error says where and what, e.g.
// "documents[0]: \"fullName\" is missing".
bool ParseScenario(std::string_view json, Scenario& scenario, std::string& error);
// Reads and parses a scenario file and the documents' geometry files, named relative to its folder;
// error starts with the scenario file's name ("s.json: documents[0].geometry: /abs/Teil.brep: is
// not a readable BREP file").
bool LoadScenario(const std::string& path, Scenario& scenario, std::string& error);

// The document type a file's extension names (.par 1, .dft 2, .asm 3, .psm 4, in any letter
// case); none for another extension.
std::optional<std::int32_t> DocumentTypeOfFile(const std::string& fileName);
// A document file no scenario names, opened from disk: saved and open, of the type its extension
// names, with the document keys the file holds when it is a JSON object (propertySets, geometry,
// occurrences, flatPattern, camera, coordinateSystemsVisible; geometry relative to the file's
// folder), and none otherwise. Fails for a file that cannot be read, an extension that names no
// type, and keys that are not as a scenario would have them (error says which).
bool LoadDocumentFile(const std::string& fullName, DocumentSpec& document, std::string& error);

}  // namespace quendal::standin
