// The stand-in's side of the automation contract: the kinds of object it serves, their interface
// ids, the member numbers and the kind each member is declared with (as a type library declares
// it). Written here from the contract, apart from the program's own numbers in host/ on purpose:
// a test double that shared the program's numbers would let a wrong number pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/value.h"

namespace quendal::standin {

using host::DispId;

enum class ObjectKind : std::uint8_t {
  kApplication,
  kDocuments,
  kDocument,
  kPropertySets,
  kPropertySet,
  kProperty,
  kWindows,
  kWindow,
  kView,
  kCoordinateSystems,
  kOccurrences,
  kOccurrence,
  kModels,
  kFlatPatternModels,
};
inline constexpr std::size_t kObjectKinds = 14;

// How a member is declared: a property read, a property write or a method.
enum class MemberKind : std::uint8_t { kGet, kPut, kCall };

namespace contract {

// Each kind's own interface, indexed by ObjectKind.
inline constexpr const char* kInterfaces[kObjectKinds] = {
    "{DED89DB0-45B6-11CE-B307-0800363A1E02}",  // application
    "{290D47B0-F718-11CD-8B57-080036181E02}",  // documents
    "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}",  // document
    "{AED8FE5F-3129-11D1-BC83-0800360E1E02}",  // property sets
    "{AED8FE61-3129-11D1-BC83-0800360E1E02}",  // property set
    "{AED8FE63-3129-11D1-BC83-0800360E1E02}",  // property
    "{76118C70-FC09-11CD-8B57-080036181E02}",  // windows
    "{E68F7241-C6A7-11CE-A434-0800367E0502}",  // window
    "{45BAE7F1-B014-11D0-98E4-08003616CE02}",  // view
    "{A71C54F3-F998-11D2-BEE5-080036B4D502}",  // coordinate systems
    // The program never queries for these two; the ids are the stand-in's own.
    "{A561654B-C827-49EA-BBB0-42A2EF908335}",  // occurrences
    "{D97B1903-3326-4654-8B52-9ED6FE0CA911}",  // occurrence
    "{6C1F3A52-8E0B-4D57-9A41-3B2E7C90D415}",  // models
    "{B3E84D19-2F6A-4C08-8D73-51A9E6F2C027}",  // flat pattern models
};
inline const char* InterfaceOf(ObjectKind kind) { return kInterfaces[static_cast<std::size_t>(kind)]; }

inline constexpr char kIDispatch[] = "{00020400-0000-0000-C000-000000000046}";
inline constexpr char kIUnknown[] = "{00000000-0000-0000-C000-000000000046}";

namespace member {
// application
inline constexpr DispId kProbe = 63;
inline constexpr DispId kFlag = 59;
inline constexpr DispId kActiveDocument = 2;
inline constexpr DispId kDocuments = 21;
inline constexpr DispId kCommand = 79;
inline constexpr DispId kStatusText = 46;
// documents
inline constexpr DispId kOpen = 6;
// document
inline constexpr DispId kFullName = 9;
inline constexpr DispId kFolder = 23;
inline constexpr DispId kFileName = 18;
inline constexpr DispId kType = 70;
inline constexpr DispId kPropertySets = 52;
inline constexpr DispId kWindows = 48;
inline constexpr DispId kSaveAs = 35;
inline constexpr DispId kClose = 6;
// collections: documents, property sets, property set, windows, occurrences
inline constexpr DispId kItem = 0;
inline constexpr DispId kCount = 1;
// every collection: an enumerator of its items (DISPID_NEWENUM), for a script's For Each
inline constexpr DispId kNewEnum = -4;
// property
inline constexpr DispId kName = 1;
inline constexpr DispId kValue = 2;
// window
inline constexpr DispId kView = 4;
// view
inline constexpr DispId kSaveImage = 37;
// coordinate systems
inline constexpr DispId kVisible = 7;

// Members the program reaches only by name. Each face numbers them from a base of its own (see
// kPosixByNameBase), so that a client that wrote a number into its code fails on one of them;
// these are the offsets from that base, unlike any number of the contract.
namespace by_name {
inline constexpr DispId kCoordinateSystems = 1;
inline constexpr DispId kOccurrences = 2;
inline constexpr DispId kDocumentsCount = 3;
inline constexpr DispId kWindowsCount = 4;
inline constexpr DispId kOccurrencesCount = 5;
inline constexpr DispId kPropertySetName = 6;
inline constexpr DispId kOccurrenceName = 7;
inline constexpr DispId kOccurrenceFileName = 8;
inline constexpr DispId kFlatPatternModels = 9;
inline constexpr DispId kModels = 10;
inline constexpr DispId kFlatPatternModelsCount = 11;
inline constexpr DispId kSaveAsFlatDxf = 12;
inline constexpr DispId kGetCamera = 13;
inline constexpr DispId kSetCamera = 14;
}  // namespace by_name
inline constexpr char kCoordinateSystemsName[] = "CoordinateSystems";
inline constexpr char kOccurrencesName[] = "Occurrences";
}  // namespace member

// The bases the two faces number the members by name from.
inline constexpr DispId kPosixByNameBase = 1000;
inline constexpr DispId kComByNameBase = 3000;

// The number the look-up of "CoordinateSystems" on a document yields on the POSIX face.
inline constexpr DispId kPosixCoordinateSystems = kPosixByNameBase + member::by_name::kCoordinateSystems;

// A parameter's declared type, as a type library declares it; arguments are converted to it.
// kR8Ref and kBoolRef are out-parameters: the caller passes its variable by reference and finds
// the host's value in it after the call.
enum class ParamType : std::uint8_t { kBool, kI4, kR8, kBstr, kVariant, kR8Ref, kBoolRef };

struct Parameter {
  const char* name;
  ParamType type;
  bool optional = false;
};

// One member of one kind of object.
struct Member {
  ObjectKind object;
  const char* name;
  // The contract's number, or for a member by name its offset from the face's base.
  DispId number;
  bool byName;
  // How it is declared; a collection's Item is declared as the scenario's itemKind says.
  MemberKind kind;
  bool item;
  // In natural order. A put takes the one value it is given (nameless).
  std::span<const Parameter> parameters;
};

namespace parameters {
using P = ParamType;
inline constexpr Parameter kBoolValue[] = {{"", P::kBool}};
inline constexpr Parameter kTextValue[] = {{"", P::kBstr}};
inline constexpr Parameter kCommand[] = {{"CommandID", P::kI4}};
inline constexpr Parameter kIndex[] = {{"Index", P::kVariant}};
inline constexpr Parameter kOpen[] = {{"Filename", P::kBstr}};
inline constexpr Parameter kSaveAs[] = {{"NewName", P::kBstr}};
inline constexpr Parameter kClose[] = {{"SaveChanges", P::kBool, true}};
// All but the file name are optional; the style is accepted and has no effect here.
inline constexpr Parameter kSaveImage[] = {{"FileName", P::kBstr},
                                           {"Width", P::kR8, true},
                                           {"Height", P::kR8, true},
                                           {"Style", P::kVariant, true},
                                           {"Resolution", P::kR8, true}};
// The three objects to orient the blank by are null objects (Nothing) or left out.
inline constexpr Parameter kSaveAsFlatDxf[] = {{"FileName", P::kBstr},
                                               {"FaceToOrient", P::kVariant, true},
                                               {"EdgeToOrient", P::kVariant, true},
                                               {"VertexToOrient", P::kVariant, true},
                                               {"UseFlatPattern", P::kBool}};
// Eye, target and up vector, the perspective flag and the scale or angle.
inline constexpr Parameter kGetCamera[] = {
    {"EyeX", P::kR8Ref},    {"EyeY", P::kR8Ref},    {"EyeZ", P::kR8Ref},       {"TargetX", P::kR8Ref},
    {"TargetY", P::kR8Ref}, {"TargetZ", P::kR8Ref}, {"UpX", P::kR8Ref},        {"UpY", P::kR8Ref},
    {"UpZ", P::kR8Ref},     {"Perspective", P::kBoolRef}, {"ScaleOrAngle", P::kR8Ref}};
inline constexpr Parameter kSetCamera[] = {
    {"EyeX", P::kR8},    {"EyeY", P::kR8},    {"EyeZ", P::kR8},          {"TargetX", P::kR8},
    {"TargetY", P::kR8}, {"TargetZ", P::kR8}, {"UpX", P::kR8},           {"UpY", P::kR8},
    {"UpZ", P::kR8},     {"Perspective", P::kBool}, {"ScaleOrAngle", P::kR8}};
}  // namespace parameters

// Every member of every kind, with its name as a type library names it.
inline constexpr Member kMembers[] = {
    {ObjectKind::kApplication, "Name", member::kProbe, false, MemberKind::kGet, false, {}},
    {ObjectKind::kApplication, "Visible", member::kFlag, false, MemberKind::kPut, false,
     parameters::kBoolValue},
    {ObjectKind::kApplication, "Visible", member::kFlag, false, MemberKind::kGet, false, {}},
    {ObjectKind::kApplication, "ActiveDocument", member::kActiveDocument, false, MemberKind::kGet, false, {}},
    {ObjectKind::kApplication, "Documents", member::kDocuments, false, MemberKind::kGet, false, {}},
    // Read and written: a get and a put of one number, as a type library declares such a property.
    {ObjectKind::kApplication, "StatusBar", member::kStatusText, false, MemberKind::kPut, false,
     parameters::kTextValue},
    {ObjectKind::kApplication, "StatusBar", member::kStatusText, false, MemberKind::kGet, false, {}},
    {ObjectKind::kApplication, "StartCommand", member::kCommand, false, MemberKind::kCall, false,
     parameters::kCommand},

    {ObjectKind::kDocuments, "Item", member::kItem, false, MemberKind::kCall, true, parameters::kIndex},
    {ObjectKind::kDocuments, "Count", member::by_name::kDocumentsCount, true, MemberKind::kGet, false, {}},
    {ObjectKind::kDocuments, "Open", member::kOpen, false, MemberKind::kCall, false, parameters::kOpen},

    {ObjectKind::kDocument, "FullName", member::kFullName, false, MemberKind::kGet, false, {}},
    {ObjectKind::kDocument, "Path", member::kFolder, false, MemberKind::kGet, false, {}},
    {ObjectKind::kDocument, "Name", member::kFileName, false, MemberKind::kGet, false, {}},
    {ObjectKind::kDocument, "Type", member::kType, false, MemberKind::kGet, false, {}},
    {ObjectKind::kDocument, "Properties", member::kPropertySets, false, MemberKind::kGet, false, {}},
    {ObjectKind::kDocument, "Windows", member::kWindows, false, MemberKind::kGet, false, {}},
    {ObjectKind::kDocument, "SaveAs", member::kSaveAs, false, MemberKind::kCall, false, parameters::kSaveAs},
    {ObjectKind::kDocument, "Close", member::kClose, false, MemberKind::kCall, false, parameters::kClose},
    {ObjectKind::kDocument,
     member::kCoordinateSystemsName,
     member::by_name::kCoordinateSystems,
     true,
     MemberKind::kGet,
     false,
     {}},
    // Only a document that places others (an assembly) has it.
    {ObjectKind::kDocument,
     member::kOccurrencesName,
     member::by_name::kOccurrences,
     true,
     MemberKind::kGet,
     false,
     {}},

    {ObjectKind::kPropertySets, "Item", member::kItem, false, MemberKind::kCall, true, parameters::kIndex},
    {ObjectKind::kPropertySets, "Count", member::kCount, false, MemberKind::kGet, false, {}},
    {ObjectKind::kPropertySet, "Item", member::kItem, false, MemberKind::kCall, true, parameters::kIndex},
    {ObjectKind::kPropertySet, "Count", member::kCount, false, MemberKind::kGet, false, {}},
    {ObjectKind::kPropertySet, "Name", member::by_name::kPropertySetName, true, MemberKind::kGet, false, {}},
    {ObjectKind::kProperty, "Name", member::kName, false, MemberKind::kGet, false, {}},
    {ObjectKind::kProperty, "Value", member::kValue, false, MemberKind::kGet, false, {}},

    {ObjectKind::kWindows, "Item", member::kItem, false, MemberKind::kCall, true, parameters::kIndex},
    {ObjectKind::kWindows, "Count", member::by_name::kWindowsCount, true, MemberKind::kGet, false, {}},
    {ObjectKind::kWindow, "View", member::kView, false, MemberKind::kGet, false, {}},
    {ObjectKind::kView, "SaveAsImage", member::kSaveImage, false, MemberKind::kCall, false,
     parameters::kSaveImage},
    {ObjectKind::kCoordinateSystems, "Visible", member::kVisible, false, MemberKind::kPut, false,
     parameters::kBoolValue},

    {ObjectKind::kOccurrences, "Item", member::kItem, false, MemberKind::kCall, true, parameters::kIndex},
    {ObjectKind::kOccurrences,
     "Count",
     member::by_name::kOccurrencesCount,
     true,
     MemberKind::kGet,
     false,
     {}},
    {ObjectKind::kOccurrence, "Name", member::by_name::kOccurrenceName, true, MemberKind::kGet, false, {}},
    {ObjectKind::kOccurrence,
     "OccurrenceFileName",
     member::by_name::kOccurrenceFileName,
     true,
     MemberKind::kGet,
     false,
     {}},

    // Sheet metal: the flattened models and the models that write the blank. A document of
    // another type has no "FlatPatternModels"; a drawing has no "Models".
    {ObjectKind::kDocument, "FlatPatternModels", member::by_name::kFlatPatternModels, true, MemberKind::kGet,
     false, {}},
    {ObjectKind::kDocument, "Models", member::by_name::kModels, true, MemberKind::kGet, false, {}},
    {ObjectKind::kFlatPatternModels, "Count", member::by_name::kFlatPatternModelsCount, true, MemberKind::kGet,
     false, {}},
    {ObjectKind::kModels, "SaveAsFlatDXFEx", member::by_name::kSaveAsFlatDxf, true, MemberKind::kCall, false,
     parameters::kSaveAsFlatDxf},
    // The view's camera, and whether the coordinate systems show.
    {ObjectKind::kView, "GetCamera", member::by_name::kGetCamera, true, MemberKind::kCall, false,
     parameters::kGetCamera},
    {ObjectKind::kView, "SetCamera", member::by_name::kSetCamera, true, MemberKind::kCall, false,
     parameters::kSetCamera},
    {ObjectKind::kCoordinateSystems, "Visible", member::kVisible, false, MemberKind::kGet, false, {}},

    // Last of each kind's interface, so that the members before keep their places in it.
    {ObjectKind::kDocuments, "_NewEnum", member::kNewEnum, false, MemberKind::kGet, false, {}},
    {ObjectKind::kPropertySets, "_NewEnum", member::kNewEnum, false, MemberKind::kGet, false, {}},
    {ObjectKind::kPropertySet, "_NewEnum", member::kNewEnum, false, MemberKind::kGet, false, {}},
    {ObjectKind::kWindows, "_NewEnum", member::kNewEnum, false, MemberKind::kGet, false, {}},
    {ObjectKind::kOccurrences, "_NewEnum", member::kNewEnum, false, MemberKind::kGet, false, {}},
};

// Names compare without regard to ASCII letter case, as the standard dispatch matches them.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The member's number on the face that numbers the members by name from byNameBase.
inline DispId NumberOf(const Member& m, DispId byNameBase) {
  return m.byName ? byNameBase + m.number : m.number;
}

inline MemberKind DeclaredKindOf(const Member& m, MemberKind itemKind) { return m.item ? itemKind : m.kind; }

inline const Member* MemberByNumber(ObjectKind object, DispId id, DispId byNameBase) {
  for (const Member& m : kMembers) {
    if (m.object == object && NumberOf(m, byNameBase) == id) return &m;
  }
  return nullptr;
}

inline const Member* MemberByName(ObjectKind object, std::string_view name) {
  for (const Member& m : kMembers) {
    if (m.object == object && SameIgnoringCase(m.name, name)) return &m;
  }
  return nullptr;
}

}  // namespace contract
}  // namespace quendal::standin
