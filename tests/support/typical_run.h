// The typical run as the host sees it, the same on Linux and under Wine: settings with the folder
// "%{Dateipfad}\Bilder" and the name "%{Dateiname}_%{Projekt}", one saved document whose property
// set holds Projekt. Both platforms' end-to-end tests compare their trace with this one list.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quendal::testing {

// A numbered call of the trace in short form: "object member kind(type,type)", a by-reference
// argument marked with "&"; with flags, its dispatch flags follow the kind: "kind[call,get](...)".
inline std::string CallSignature(const nlohmann::json& call, bool withFlags = false) {
  std::string s = call.value("object", "?");
  s += ' ';
  s += call["member"].is_string() ? call["member"].get<std::string>() : call["member"].dump();
  s += ' ';
  s += call.value("kind", "?");
  auto list = [&](const char* key, char open, char close, auto item) {
    s += open;
    bool first = true;
    for (const auto& e : call.value(key, nlohmann::json::array())) {
      if (!first) s += ",";
      first = false;
      s += item(e);
    }
    s += close;
  };
  if (withFlags) list("flags", '[', ']', [](const nlohmann::json& f) { return f.get<std::string>(); });
  list("args", '(', ')', [](const nlohmann::json& a) {
    std::string t = a.value("type", "?");
    if (a.value("byref", false)) t += "&";
    return t;
  });
  return s;
}

inline std::string CallWithFlags(const nlohmann::json& call) { return CallSignature(call, true); }

// The numbered calls of the typical run; itemKind as the scenario gives it ("method" or
// "property"). Puts go out as put alone; reads and method calls as method|get, and each is served
// as the kind its member is declared with.
inline std::vector<std::string> TypicalRunCalls(const std::string& itemKind) {
  const std::string kind = itemKind == "property" ? "get" : "call";
  const std::string item = kind + "[call,get](i2)";
  const std::string itemByName = kind + "[call,get](bstr)";
  return {
      "application 63 get[call,get]()",      // probe
      "application 59 put[put](bool)",       // flag
      "application 2 get[call,get]()",       // active document
      "document 52 get[call,get]()",         // its property sets
      "document 9 get[call,get]()",          // its full name
      "application 21 get[call,get]()",      // documents
      "documents 6 call[call,get](bstr&)",   // open
      "document 52 get[call,get]()",         // the processed document's property sets
      "document 23 get[call,get]()",         // folder
      "document 70 get[call,get]()",         // type, for the extension
      "document 18 get[call,get]()",         // file name
      "propertySets 1 get[call,get]()",      // %{Projekt}: the first property read
      "propertySets 0 " + item,
      "propertySet 1 get[call,get]()",
      "propertySet 0 " + itemByName,  // Projekt asked for by its name
      "property 1 get[call,get]()",   // its name, compared
      "property 2 get[call,get]()",   // its value
      "document 70 get[call,get]()",  // type, for the view preparation
      "application 79 call[call,get](i4)",
      "application 79 call[call,get](i4)",
      "document CoordinateSystems get[call,get]()",
      "coordinateSystems 7 put[put](bool)",
      "document 48 get[call,get]()",
      "windows 0 " + item,
      "window 4 get[call,get]()",
      "view 37 call[call,get](bstr,r8,r8,missing,r8)",  // the picture request
      "document 35 call[call,get](bstr)",               // the STEP request
      "application 46 put[put](bstr)",                  // the status text
      "document 9 get[call,get]()",  // processed and active full names: the same, no close
      "document 9 get[call,get]()",
  };
}

// The number (1-based, as the trace counts) of the first call of the typical run that starts
// with prefix, e.g. "view 37".
inline int TypicalRunCallNumber(const std::string& prefix) {
  const std::vector<std::string> calls = TypicalRunCalls("method");
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind(prefix + " ", 0) == 0) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace quendal::testing
