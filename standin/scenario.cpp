/*
 * Turns JSON text into the Scenario and DocumentSpec structures, either for a whole scenario or
 * for one document's own file. A Parser walks the parsed tree from the root down: a reader gets a
 * node, that node's path for messages and a place for the result, and returns false once Fail has
 * stored the message, so a failure passes straight up through the early returns. ParseScenario
 * works on text alone; LoadScenario wraps it with file access and then loads the shape files the
 * documents name. LoadDocumentFile uses the same key reader, so a document's keys have one format
 * in both places. Keys the code does not look up are passed over without an error.
 */
#include "standin/scenario.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "standin/paths.h"
#include "standin/shape.h"

namespace quendal::standin {
namespace {

using nlohmann::json;

// The position of a name is the numeric value of its ObjectKind: KindName indexes by it and
// KindFromName casts the position back. The order must therefore follow the enumeration.
constexpr const char* kKindNames[] = {"application", "documents",         "document",    "propertySets",
                                      "propertySet", "property",          "windows",     "window",
                                      "view",        "coordinateSystems", "occurrences", "occurrence",
                                      "models",      "flatPatternModels"};
// Catches a kind added without a name, which would make KindName read past the end. It compares
// the sizes only, so a wrong order still compiles.
static_assert(std::size(kKindNames) == kObjectKinds);

// Reads one scenario; the first problem found ends it with a message naming its place.
class Parser {
 public:
  // Fills a local Scenario and moves it to out at the very end, so out keeps its old content when
  // anything fails. The keys are looked up in a fixed order, whatever their order in the text,
  // because later checks need earlier results.
  bool Run(const json& root, Scenario& out) {
    if (!root.is_object()) return Fail("", "the scenario must be a JSON object");
    Scenario s;
    // Must be settled before the documents are read, since each of them is checked against the
    // 16-bit range as it arrives.
    if (const json* t = Member(root, "integerType")) {
      std::string name;
      if (!Text(*t, "integerType", name)) return false;
      if (name == "i2") {
        s.integerType = host::ValueType::kI2;
      } else if (name != "i4") {
        return Fail("integerType", "must be \"i2\" or \"i4\"");
      }
    }
    if (const json* docs = Member(root, "documents")) {
      if (!docs->is_array()) return Fail("documents", "must be an array");
      for (std::size_t i = 0; i < docs->size(); ++i) {
        DocumentSpec d;
        const std::string where = "documents[" + std::to_string(i) + "]";
        if (!ReadDocument((*docs)[i], where, d)) return false;
        if (s.integerType == host::ValueType::kI2 && !Fits16Bits(d, where)) return false;
        s.documents.push_back(std::move(d));
      }
    }
    // An explicit null means the same as a missing key: no document is active.
    if (const json* active = Member(root, "active"); active && !active->is_null()) {
      std::int64_t index;
      if (!Integer(*active, "active", index)) return false;
      // The sign is tested first, because a negative index cast to unsigned would become a huge
      // number. With two documents 0 and 1 pass and 2 fails; with none every index fails.
      if (index < 0 || static_cast<std::uint64_t>(index) >= s.documents.size()) {
        return Fail("active", "index " + std::to_string(index) + " is out of range (" +
                                  std::to_string(s.documents.size()) + " documents)");
      }
      // Can be checked here because the documents are already complete, including the default of
      // open when the key is missing.
      if (!s.documents[index].open) return Fail("active", "the active document must be open");
      s.active = static_cast<std::size_t>(index);
    }
    if (const json* item = Member(root, "itemKind")) {
      std::string name;
      if (!Text(*item, "itemKind", name)) return false;
      if (name == "method") {
        s.itemKind = MemberKind::kCall;
      } else if (name == "property") {
        s.itemKind = MemberKind::kGet;
      } else {
        return Fail("itemKind", "must be \"method\" or \"property\"");
      }
    }
    // "exact" is accepted but changes nothing, as it is already the default of the structure.
    if (const json* names = Member(root, "itemNames")) {
      std::string name;
      if (!Text(*names, "itemNames", name)) return false;
      if (name == "anyCase") {
        s.itemNamesAnyCase = true;
      } else if (name != "exact") {
        return Fail("itemNames", "must be \"exact\" or \"anyCase\"");
      }
    }
    if (const json* byName = Member(root, "itemByName")) {
      if (!Bool(*byName, "itemByName", s.itemByName)) return false;
    }
    if (const json* faults = Member(root, "faults")) {
      if (!faults->is_array()) return Fail("faults", "must be an array");
      for (std::size_t i = 0; i < faults->size(); ++i) {
        Fault f;
        if (!ReadFault((*faults)[i], "faults[" + std::to_string(i) + "]", f)) return false;
        s.faults.push_back(std::move(f));
      }
    }
    out = std::move(s);
    return true;
  }

  const std::string& error() const { return error_; }

  // A document's own file: only the keys that describe its content.
  bool RunDocumentFile(const json& root, DocumentSpec& d) { return ReadDocumentKeys(root, "", d); }

 private:
  // Adds the one key a scenario must give for a document. A document's own file skips this step,
  // since its name is the path it was opened by.
  bool ReadDocument(const json& j, const std::string& where, DocumentSpec& d) {
    if (!j.is_object()) return Fail(where, "must be an object");
    const json* name = Member(j, "fullName");
    if (!name) return Fail(where, "\"fullName\" is missing");
    if (!Text(*name, where + ".fullName", d.fullName)) return false;
    if (d.fullName.empty()) return Fail(where + ".fullName", "must not be empty");
    return ReadDocumentKeys(j, where, d);
  }

  // The keys a document's own file may hold as well as the scenario.
  bool ReadDocumentKeys(const json& j, const std::string& where, DocumentSpec& d) {
    // Every key below is optional: a missing one leaves the default of the DocumentSpec, or what
    // the caller put there beforehand. On a failure d may be half filled, and the callers discard
    // it.
    if (const json* aliases = Member(j, "aliases")) {
      if (!aliases->is_array()) return Fail(where + ".aliases", "must be an array");
      for (std::size_t i = 0; i < aliases->size(); ++i) {
        const std::string at = where + ".aliases[" + std::to_string(i) + "]";
        std::string alias;
        if (!Text((*aliases)[i], at, alias)) return false;
        if (alias.empty()) return Fail(at, "must not be empty");
        d.aliases.push_back(std::move(alias));
      }
    }
    if (const json* t = Member(j, "type")) {
      if (!Int32(*t, where + ".type", d.type)) return false;
    }
    if (const json* b = Member(j, "saved")) {
      if (!Bool(*b, where + ".saved", d.saved)) return false;
    }
    if (const json* b = Member(j, "open")) {
      if (!Bool(*b, where + ".open", d.open)) return false;
    }
    // Read into a plain integer first because the target is an optional, which stays empty when
    // the key is missing. It need not agree with the length of propertySets.
    if (const json* c = Member(j, "count")) {
      std::int32_t n;
      if (!Int32(*c, where + ".count", n)) return false;
      d.count = n;
    }
    if (const json* g = Member(j, "geometry")) {
      if (!Text(*g, where + ".geometry", d.geometry)) return false;
      // An empty name has to be refused here, because LoadShape takes an empty geometry to mean
      // that none was named.
      if (d.geometry.empty()) return Fail(where + ".geometry", "must not be empty");
    }
    if (const json* placed = Member(j, "occurrences")) {
      if (!placed->is_array()) return Fail(where + ".occurrences", "must be an array");
      // Engages the optional before the loop, so that an empty array gives a document with an
      // empty list of occurrences, which differs from one without the key.
      d.occurrences.emplace();
      for (std::size_t i = 0; i < placed->size(); ++i) {
        const std::string at = where + ".occurrences[" + std::to_string(i) + "]";
        std::string name;
        if (!Text((*placed)[i], at, name)) return false;
        if (name.empty()) return Fail(at, "must not be empty");
        d.occurrences->push_back(std::move(name));
      }
    }
    if (const json* sets = Member(j, "propertySets")) {
      if (!sets->is_array()) return Fail(where + ".propertySets", "must be an array");
      for (std::size_t i = 0; i < sets->size(); ++i) {
        PropertySetSpec ps;
        if (!ReadPropertySet((*sets)[i], where + ".propertySets[" + std::to_string(i) + "]", ps))
          return false;
        d.propertySets.push_back(std::move(ps));
      }
    }
    // false counts as absent. true and null go on to ReadFlatPattern, which refuses them with a
    // message that names the accepted forms.
    if (const json* flat = Member(j, "flatPattern"); flat && !(flat->is_boolean() && !flat->get<bool>())) {
      d.flatPattern.emplace();
      if (!ReadFlatPattern(*flat, where + ".flatPattern", *d.flatPattern)) return false;
    }
    if (const json* camera = Member(j, "camera")) {
      if (!ReadCamera(*camera, where + ".camera", d.camera)) return false;
    }
    if (const json* shown = Member(j, "coordinateSystemsVisible")) {
      if (!Bool(*shown, where + ".coordinateSystemsVisible", d.coordinateSystemsVisible)) return false;
    }
    return true;
  }

  // Takes whole numbers as well as fractions, so a coordinate may be written 5 or 5.0.
  bool Number(const json& j, const std::string& where, double& out) {
    if (!j.is_number()) return Fail(where, "must be a number");
    out = j.get<double>();
    if (!std::isfinite(out)) return Fail(where, "must be finite");
    return true;
  }

  bool ReadPoint(const json& j, const std::string& where, FlatPattern::Point& p) {
    if (!j.is_array() || j.size() != 2) return Fail(where, "must be a point [x, y]");
    return Number(j[0], where + "[0]", p[0]) && Number(j[1], where + "[1]", p[1]);
  }

  // Only the outline is required; holes and bends stay empty when their keys are missing. Whether
  // the outline crosses itself or a hole lies inside it is not checked.
  bool ReadFlatPattern(const json& j, const std::string& where, FlatPattern& f) {
    if (!j.is_object()) return Fail(where, "must be an object or false");
    const json* outline = Member(j, "outline");
    // The order of the tests matters: the pointer must be known to be set before its type is asked
    // for, and the type before the size means a number of points.
    if (!outline || !outline->is_array() || outline->size() < 3) {
      return Fail(where + ".outline", "must be an array of at least three points");
    }
    for (std::size_t i = 0; i < outline->size(); ++i) {
      FlatPattern::Point p;
      if (!ReadPoint((*outline)[i], where + ".outline[" + std::to_string(i) + "]", p)) return false;
      f.outline.push_back(p);
    }
    if (const json* holes = Member(j, "holes")) {
      if (!holes->is_array()) return Fail(where + ".holes", "must be an array");
      for (std::size_t i = 0; i < holes->size(); ++i) {
        const std::string at = where + ".holes[" + std::to_string(i) + "]";
        const json& h = (*holes)[i];
        FlatPattern::Hole hole;
        // Establishes that both keys exist, which the unchecked dereferences of Member below rely
        // on.
        if (!h.is_object() || !Member(h, "center") || !Member(h, "radius")) {
          return Fail(at, "must be {\"center\": [x, y], \"radius\": r}");
        }
        if (!ReadPoint(*Member(h, "center"), at + ".center", hole.center)) return false;
        if (!Number(*Member(h, "radius"), at + ".radius", hole.radius)) return false;
        if (hole.radius <= 0) return Fail(at + ".radius", "must be greater than 0");
        f.holes.push_back(hole);
      }
    }
    if (const json* bends = Member(j, "bends")) {
      if (!bends->is_array()) return Fail(where + ".bends", "must be an array");
      for (std::size_t i = 0; i < bends->size(); ++i) {
        const std::string at = where + ".bends[" + std::to_string(i) + "]";
        const json& b = (*bends)[i];
        if (!b.is_array() || b.size() != 2) return Fail(at, "must be a line [[x, y], [x, y]]");
        std::array<FlatPattern::Point, 2> line;
        if (!ReadPoint(b[0], at + "[0]", line[0]) || !ReadPoint(b[1], at + "[1]", line[1])) return false;
        f.bends.push_back(line);
      }
    }
    return true;
  }

  // Eleven values: nine numbers, the perspective flag (true/false, or a number: not 0 is true),
  // and the scale or angle.
  bool ReadCamera(const json& j, const std::string& where, Camera& c) {
    // The length is fixed here, so the indexing up to j[10] below stays inside the array.
    if (!j.is_array() || j.size() != 11) return Fail(where, "must be an array of eleven values");
    for (std::size_t i = 0; i < 9; ++i) {
      if (!Number(j[i], where + "[" + std::to_string(i) + "]", c.frame[i])) return false;
    }
    if (j[9].is_boolean()) {
      c.perspective = j[9].get<bool>();
    } else {
      double flag = 0;
      if (!Number(j[9], where + "[9]", flag)) return false;
      // A numeric flag of -1 or 1 both give true, and 0 gives false.
      c.perspective = flag != 0;
    }
    return Number(j[10], where + "[10]", c.scaleOrAngle);
  }

  // Under "integerType": "i2" every number the host answers with that type must fit in it.
  bool Fits16Bits(const DocumentSpec& d, const std::string& where) {
    // The accepted range is -32768 to 32767, both ends included.
    auto fits = [](std::int64_t n) {
      return n >= std::numeric_limits<std::int16_t>::min() && n <= std::numeric_limits<std::int16_t>::max();
    };
    const char* problem = "does not fit the 16-bit integer type (integerType i2)";
    if (!fits(d.type)) return Fail(where + ".type", problem);
    // What is tested is the number that is reported, so an explicit count takes the place of the
    // list length: a count of 40000 fails even with no sets at all, while a count of 5 passes for
    // a list of any length.
    if (!fits(d.count.value_or(static_cast<std::int64_t>(d.propertySets.size())))) {
      return Fail(where + ".count", problem);
    }
    for (std::size_t i = 0; i < d.propertySets.size(); ++i) {
      const PropertySetSpec& ps = d.propertySets[i];
      if (!fits(ps.count.value_or(static_cast<std::int64_t>(ps.properties.size())))) {
        return Fail(where + ".propertySets[" + std::to_string(i) + "].count", problem);
      }
    }
    // Occurrences have no count key to override them, so the length of the list itself is tested.
    if (d.occurrences && !fits(static_cast<std::int64_t>(d.occurrences->size()))) {
      return Fail(where + ".occurrences", problem);
    }
    return true;
  }

  // No key is required here, unlike in ReadProperty: a set without a name keeps an empty one, and
  // a set without properties an empty list.
  bool ReadPropertySet(const json& j, const std::string& where, PropertySetSpec& ps) {
    if (!j.is_object()) return Fail(where, "must be an object");
    if (const json* n = Member(j, "name")) {
      if (!Text(*n, where + ".name", ps.name)) return false;
    }
    if (const json* c = Member(j, "count")) {
      std::int32_t n;
      if (!Int32(*c, where + ".count", n)) return false;
      ps.count = n;
    }
    if (const json* props = Member(j, "properties")) {
      if (!props->is_array()) return Fail(where + ".properties", "must be an array");
      for (std::size_t i = 0; i < props->size(); ++i) {
        PropertySpec p;
        if (!ReadProperty((*props)[i], where + ".properties[" + std::to_string(i) + "]", p)) return false;
        ps.properties.push_back(std::move(p));
      }
    }
    return true;
  }

  bool ReadProperty(const json& j, const std::string& where, PropertySpec& p) {
    if (!j.is_object()) return Fail(where, "must be an object");
    const json* name = Member(j, "name");
    if (!name) return Fail(where, "\"name\" is missing");
    if (!Text(*name, where + ".name", p.name)) return false;
    const json* v = Member(j, "value");
    // A missing value and a null value are kept apart: the first becomes Empty here, the second
    // becomes Null in ReadValue.
    if (!v) {
      p.value = host::wire::Value::Empty();
      return true;
    }
    return ReadValue(*v, where + ".value", p.value);
  }

  // The JSON type decides the type of the value, so the way a number is written matters: 3 becomes
  // an I4 and 3.0 an R8. A whole number beyond 32 bits is an error and does not turn into an R8.
  bool ReadValue(const json& v, const std::string& where, host::wire::Value& out) {
    using host::wire::Value;
    switch (v.type()) {
      case json::value_t::string:
        out = Value::Text(v.get<std::string>());
        return true;
      case json::value_t::boolean:
        out = Value::Bool(v.get<bool>());
        return true;
      case json::value_t::null:
        out = Value::Null();
        return true;
      case json::value_t::number_float:
        out = Value::R8(v.get<double>());
        return true;
      case json::value_t::number_integer:
      case json::value_t::number_unsigned: {
        std::int32_t n;
        if (!Int32(v, where, n)) return false;
        out = Value::I4(n);
        return true;
      }
      case json::value_t::object: {
        // Gives a text byte by byte, for content a JSON string cannot hold because it is not valid
        // UTF-8. For example {"bytes": "41e4"} makes a text of the two bytes 0x41 and 0xE4.
        const json* hex = Member(v, "bytes");
        if (!hex || v.size() != 1) {
          return Fail(where, "an object value must be {\"bytes\": \"<hex>\"}");
        }
        std::string text;
        if (!Text(*hex, where + ".bytes", text)) return false;
        std::string bytes;
        if (!HexBytes(text, bytes)) return Fail(where + ".bytes", "must be an even number of hex digits");
        out = Value::Text(std::move(bytes));
        return true;
      }
      // Arrays end up here, as no value type is built from them.
      default:
        return Fail(where, "must be a string, number, boolean, null or {\"bytes\": \"<hex>\"}");
    }
  }

  // The kind of fault follows from which key is present, tried in the order exitAtCall, busy,
  // call, object. The first one found wins and the keys of the others are ignored, so an entry
  // with both "call" and "object" is a call fault.
  bool ReadFault(const json& j, const std::string& where, Fault& f) {
    if (!j.is_object()) return Fail(where, "must be an object");
    if (const json* n = Member(j, "exitAtCall")) {
      f.type = Fault::Type::kExitAtCall;
      return CallNumber(*n, where + ".exitAtCall", f.call);
    }
    if (const json* busy = Member(j, "busy")) {
      f.type = Fault::Type::kBusy;
      if (!busy->is_object()) return Fail(where + ".busy", "must be an object");
      const json* from = Member(*busy, "fromCall");
      if (!from) return Fail(where + ".busy", "\"fromCall\" is missing");
      if (!CallNumber(*from, where + ".busy.fromCall", f.call)) return false;
      // Without this key rejections stays 0, which stands for every call from fromCall on being
      // rejected.
      if (const json* k = Member(*busy, "rejections")) {
        if (!Integer(*k, where + ".busy.rejections", f.rejections)) return false;
        if (f.rejections < 0) return Fail(where + ".busy.rejections", "must be 0 or more");
      }
      return true;
    }
    // The chain stops at the first part that fails, so the message stored is that of the first
    // problem.
    if (const json* n = Member(j, "call")) {
      f.type = Fault::Type::kCall;
      return CallNumber(*n, where + ".call", f.call) && ErrorNumber(j, where, f.error) &&
             WithObject(j, where, f.withObject);
    }
    const json* object = Member(j, "object");
    if (!object) {
      return Fail(where, "unknown fault kind: expected \"object\", \"call\", \"exitAtCall\" or \"busy\"");
    }
    std::string kindName;
    if (!Text(*object, where + ".object", kindName)) return false;
    std::optional<ObjectKind> kind = KindFromName(kindName);
    if (!kind) return Fail(where + ".object", "unknown object kind \"" + kindName + "\"");
    f.object = *kind;
    // The name is not compared with the documents of the scenario, so a misspelled one is accepted
    // without a message.
    if (const json* doc = Member(j, "document")) {
      std::string name;
      if (!Text(*doc, where + ".document", name)) return false;
      f.document = std::move(name);
    }
    if (const json* qi = Member(j, "qi")) {
      bool on;
      if (!Bool(*qi, where + ".qi", on)) return false;
      // false is refused rather than read as "no query fault", since the entry would then have no
      // clear kind.
      if (!on) return Fail(where + ".qi", "must be true");
      f.type = Fault::Type::kQuery;
      // Replaces the general default error before ErrorNumber runs, so that an "error" key can
      // still override it and a missing one leaves the no-interface code.
      f.error = host::kNoInterface;
      return ErrorNumber(j, where, f.error);
    }
    const json* member = Member(j, "member");
    if (!member) return Fail(where, "unknown fault kind: an \"object\" fault needs \"member\" or \"qi\"");
    f.type = Fault::Type::kMember;
    // The JSON type chooses how the member is matched: a string fills memberName and leaves
    // memberNumber empty, an integer does the reverse. An empty string is refused because an empty
    // memberName could not be told from one not given.
    if (member->is_string()) {
      f.memberName = member->get<std::string>();
      if (f.memberName.empty()) return Fail(where + ".member", "must not be empty");
    } else {
      std::int32_t n;
      if (!Int32(*member, where + ".member", n)) return false;
      f.memberNumber = n;
    }
    // Without this key f.kind stays empty, and the fault is not limited to one kind of call.
    if (const json* k = Member(j, "kind")) {
      std::string name;
      if (!Text(*k, where + ".kind", name)) return false;
      if (name == "get") {
        f.kind = MemberKind::kGet;
      } else if (name == "put") {
        f.kind = MemberKind::kPut;
      } else if (name == "call") {
        f.kind = MemberKind::kCall;
      } else {
        return Fail(where + ".kind", "must be \"get\", \"put\" or \"call\"");
      }
    }
    return ErrorNumber(j, where, f.error) && WithObject(j, where, f.withObject);
  }

  // A missing key is a success that leaves withObject as it was; the && chains of ReadFault depend
  // on that.
  bool WithObject(const json& j, const std::string& where, bool& withObject) {
    const json* w = Member(j, "withObject");
    return !w || Bool(*w, where + ".withObject", withObject);
  }

  // "error" is optional; it may be written signed (-2147352567) or as the unsigned HRESULT
  // (2147614729).
  bool ErrorNumber(const json& j, const std::string& where, HResult& error) {
    const json* e = Member(j, "error");
    if (!e) return true;
    std::int64_t n;
    if (!Integer(*e, where + ".error", n)) return false;
    // The range is that of the signed and the unsigned 32-bit integers together, -2147483648 to
    // 4294967295, as either notation is allowed.
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::uint32_t>::max()) {
      return Fail(where + ".error", "is not a 32-bit error number");
    }
    if (n == 0) return Fail(where + ".error", "must not be 0 (0 is success)");
    // The cast to unsigned works modulo 2^32, so both notations meet in one bit pattern:
    // -2147352567 + 4294967296 = 2147614729, which is 0x80020009.
    error = static_cast<HResult>(static_cast<std::uint32_t>(n));
    return true;
  }

  bool CallNumber(const json& j, const std::string& where, std::int64_t& n) {
    if (!Integer(j, where, n)) return false;
    if (n < 1) return Fail(where, "must be 1 or more (calls are counted from 1)");
    return true;
  }

  // Returns a pointer into the tree, valid as long as the root lives unchanged, or null for a
  // missing key. A key whose value is null is found, so callers that give null a meaning must test
  // for it themselves.
  static const json* Member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  bool Text(const json& j, const std::string& where, std::string& out) {
    if (!j.is_string()) return Fail(where, "must be a string");
    out = j.get<std::string>();
    return true;
  }

  // 0 and 1 are not taken for false and true.
  bool Bool(const json& j, const std::string& where, bool& out) {
    if (!j.is_boolean()) return Fail(where, "must be true or false");
    out = j.get<bool>();
    return true;
  }

  // The unsigned case has to come first: the library stores non-negative integers as unsigned, and
  // is_number_integer is true for those too. Without it 9223372036854775808 would come out
  // negative instead of being refused. A number written 3.0 is a float to the library and fails as
  // no integer.
  bool Integer(const json& j, const std::string& where, std::int64_t& out) {
    if (j.is_number_unsigned()) {
      const std::uint64_t u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return Fail(where, "is out of range");
      }
      out = static_cast<std::int64_t>(u);
      return true;
    }
    if (j.is_number_integer()) {
      out = j.get<std::int64_t>();
      return true;
    }
    return Fail(where, "must be an integer");
  }

  // Reads 64 bits first and narrows after the check, so 2147483648 is reported as out of range
  // instead of wrapping to a negative number.
  bool Int32(const json& j, const std::string& where, std::int32_t& out) {
    std::int64_t n = 0;
    if (!Integer(j, where, n)) return false;
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
      return Fail(where, "is out of the 32-bit integer range");
    }
    out = static_cast<std::int32_t>(n);
    return true;
  }

  // Two digits make one byte, the high half first: "e4" gives 14 * 16 + 4 = 228. An empty text
  // gives no bytes and succeeds. It stores no message, so the caller has to call Fail, and after a
  // failure out may hold the bytes before the bad digit.
  static bool HexBytes(const std::string& hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
  }

  // Returns false every time, so that a reader can store the message and leave in one statement.
  // An empty where stands for the root, and the message then has no place in front.
  bool Fail(const std::string& where, const std::string& what) {
    error_ = where.empty() ? what : where + ": " + what;
    return false;
  }

  std::string error_;
};

}  // namespace

// Does no range check: kind must be one of the enumerators.
const char* KindName(ObjectKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

// The switch has no default, so a compiler can warn when an enumerator is added without a name.
// The return after it serves values outside the enumeration.
const char* MemberKindName(MemberKind kind) {
  switch (kind) {
    case MemberKind::kGet:
      return "get";
    case MemberKind::kPut:
      return "put";
    case MemberKind::kCall:
      return "call";
  }
  return "unknown";
}

// The inverse of KindName. Letter case counts, so "Document" is not found.
std::optional<ObjectKind> KindFromName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kKindNames); ++i) {
    if (name == kKindNames[i]) return static_cast<ObjectKind>(i);
  }
  return std::nullopt;
}

// Two sources of errors meet here: the library throws for text that is not JSON, and the Parser
// returns false for JSON that is not a scenario. Both become a message, and scenario is left
// untouched in either case.
bool ParseScenario(std::string_view text, Scenario& scenario, std::string& error) {
  json root;
  try {
    root = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    // Drop nlohmann's "[json.exception.parse_error.101] " prefix; the rest names line and column.
    std::string what = e.what();
    // The start of the text is tested as well, so that a "] " occurring within some other message
    // does not cut it.
    if (const auto pos = what.find("] "); what.rfind("[json.exception", 0) == 0 && pos != std::string::npos) {
      what.erase(0, pos + 2);
    }
    error = "invalid JSON: " + what;
    return false;
  }
  Parser parser;
  if (!parser.Run(root, scenario)) {
    error = parser.error();
    return false;
  }
  return true;
}

namespace {

// Reads the shape of a document whose "geometry" names a file relative to folder.
bool LoadShape(const std::filesystem::path& folder, DocumentSpec& d, std::string& error) {
  // Naming no geometry is a success, and shape stays null.
  if (d.geometry.empty()) return true;
  // Joining keeps an absolute geometry path as it is and puts folder before a relative one. The
  // normalising works on the text alone: "/a/b" with "../c.brep" gives "/a/c.brep" without looking
  // at the disk.
  const std::u8string resolved = (folder / PathFromUtf8(d.geometry)).lexically_normal().u8string();
  // Copied character by character because u8string yields char8_t, which does not convert to a
  // std::string by itself.
  const std::string file(resolved.begin(), resolved.end());
  std::string problem;
  d.shape = ReadShapeFile(file, problem);
  if (!d.shape) {
    error = file + ": " + problem;
    return false;
  }
  return true;
}

}  // namespace

// No extension gives type 9, which IsSheetMetalType also accepts; a "type" key can.
std::optional<std::int32_t> DocumentTypeOfFile(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext == ".par") return 1;
  if (ext == ".dft") return 2;
  if (ext == ".asm") return 3;
  if (ext == ".psm") return 4;
  return std::nullopt;
}

// Checks the extension before it touches the disk, so an unsuitable name is reported as such even
// when the file does not exist. The result is built in a local and moved out at the end, so
// document is unchanged after a failure.
bool LoadDocumentFile(const std::string& fullName, DocumentSpec& document, std::string& error) {
  const std::optional<std::int32_t> type = DocumentTypeOfFile(fullName);
  if (!type) {
    error = "no document type for the extension of \"" + fullName + "\"";
    return false;
  }
  std::string text;
  if (!ReadWholeFile(fullName, text)) {
    error = "\"" + fullName + "\" cannot be read";
    return false;
  }
  DocumentSpec d;
  d.fullName = fullName;
  // Set before the keys are read, so a "type" key in the file takes precedence over the extension.
  d.type = *type;
  // A file that is no JSON object is a document without properties or shape of its own.
  json root = json::parse(text, nullptr, false);
  // The parse above was told not to throw and marks bad text as discarded instead. Such a file, or
  // one holding a JSON array, skips the block and still succeeds.
  if (!root.is_discarded() && root.is_object()) {
    Parser parser;
    if (!parser.RunDocumentFile(root, d)) {
      error = "\"" + fullName + "\": " + parser.error();
      return false;
    }
    if (!LoadShape(PathFromUtf8(fullName).parent_path(), d, error)) {
      error = "\"" + fullName + "\": geometry: " + error;
      return false;
    }
  }
  // Set after the keys, so "saved" and "open" in the file have no effect: a document just opened
  // from disk is both.
  d.saved = true;
  d.open = true;
  document = std::move(d);
  return true;
}

// Parsing fills scenario before the shapes are loaded. When a geometry file fails, scenario
// therefore already holds the new documents, some without their shape, and must not be used after
// a false.
bool LoadScenario(const std::string& path, Scenario& scenario, std::string& error) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    error = path + ": cannot be read";
    return false;
  }
  if (!ParseScenario(text, scenario, error)) {
    error = path + ": " + error;
    return false;
  }
  // For a path without a directory, such as "s.json", the folder is empty and the geometry names
  // are taken relative to the working directory.
  const std::filesystem::path folder = PathFromUtf8(path).parent_path();
  for (std::size_t i = 0; i < scenario.documents.size(); ++i) {
    std::string problem;
    if (!LoadShape(folder, scenario.documents[i], problem)) {
      error = path + ": documents[" + std::to_string(i) + "].geometry: " + problem;
      return false;
    }
  }
  return true;
}

}  // namespace quendal::standin
