// The stand-in's side of the automation contract: the kinds of object it serves, their interface
// ids, the member numbers and the kind each member is declared with (as a type library declares
// it). Written here from the contract, apart from the program's own numbers in host/ on purpose:
// a test double that shared the program's numbers would let a wrong number pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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
};
inline constexpr std::size_t kObjectKinds = 10;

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
// The number the look-up of "CoordinateSystems" on a document yields.
inline constexpr DispId kCoordinateSystems = 1001;
inline constexpr char kCoordinateSystemsName[] = "CoordinateSystems";
// collections: property sets, property set, windows
inline constexpr DispId kItem = 0;
inline constexpr DispId kCount = 1;
// property
inline constexpr DispId kName = 1;
inline constexpr DispId kValue = 2;
// window
inline constexpr DispId kView = 4;
// view
inline constexpr DispId kSaveImage = 37;
// coordinate systems
inline constexpr DispId kVisible = 7;
}  // namespace member

// The kind a member is declared with; nothing for a member the kind of object does not have.
// itemKind is how the collections' item (member 0) is declared, as the scenario says.
inline std::optional<MemberKind> DeclaredKind(ObjectKind object, DispId id, MemberKind itemKind) {
  using K = MemberKind;
  using O = ObjectKind;
  namespace m = member;
  struct Declared {
    O object;
    DispId id;
    K kind;
  };
  static constexpr Declared kMembers[] = {
      {O::kApplication, m::kProbe, K::kGet},         {O::kApplication, m::kFlag, K::kPut},
      {O::kApplication, m::kActiveDocument, K::kGet}, {O::kApplication, m::kDocuments, K::kGet},
      {O::kApplication, m::kCommand, K::kCall},      {O::kApplication, m::kStatusText, K::kPut},
      {O::kDocuments, m::kOpen, K::kCall},           {O::kDocument, m::kFullName, K::kGet},
      {O::kDocument, m::kFolder, K::kGet},           {O::kDocument, m::kFileName, K::kGet},
      {O::kDocument, m::kType, K::kGet},             {O::kDocument, m::kPropertySets, K::kGet},
      {O::kDocument, m::kWindows, K::kGet},          {O::kDocument, m::kSaveAs, K::kCall},
      {O::kDocument, m::kClose, K::kCall},           {O::kDocument, m::kCoordinateSystems, K::kGet},
      {O::kPropertySets, m::kCount, K::kGet},        {O::kPropertySet, m::kCount, K::kGet},
      {O::kProperty, m::kName, K::kGet},             {O::kProperty, m::kValue, K::kGet},
      {O::kWindow, m::kView, K::kGet},               {O::kView, m::kSaveImage, K::kCall},
      {O::kCoordinateSystems, m::kVisible, K::kPut},
  };
  if (id == m::kItem && (object == O::kPropertySets || object == O::kPropertySet || object == O::kWindows)) {
    return itemKind;
  }
  for (const Declared& d : kMembers) {
    if (d.object == object && d.id == id) return d.kind;
  }
  return std::nullopt;
}

}  // namespace contract
}  // namespace quendal::standin
