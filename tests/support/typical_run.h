// The typical run as the host sees it, the same on Linux and under Wine: settings with the folder
// "%{Dateipfad}\Bilder" and the name "%{Dateiname}_%{Projekt}", one saved document whose property
// set holds Projekt. Both platforms' end-to-end tests compare their trace with this one list.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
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
      "document 70 get[call,get]()",         // type, for the extension and the view preparation
      "document 18 get[call,get]()",         // file name
      "propertySets 1 get[call,get]()",      // %{Projekt}: the first property read
      "propertySets 0 " + item,
      "propertySet 1 get[call,get]()",
      "propertySet 0 " + itemByName,  // Projekt asked for by its name
      "property 1 get[call,get]()",   // its name, compared
      "property 2 get[call,get]()",   // its value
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

namespace quendal::testing {

// A batch as the host sees it, the same on Linux and under Wine: "Umfang=Baugruppe" over the
// assembly Rahmen.asm (active and open) placing the part Halter.par and the sub-assembly
// Lager.asm, which places Halter.par again; neither of those is open before the run. fullName
// gives each document's full name on the platform.
template <class FullName>
nlohmann::json BatchScenario(FullName fullName) {
  const nlohmann::json sets = {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}}};
  return {{"documents",
           {{{"fullName", fullName("Rahmen.asm")},
             {"type", 3},
             {"propertySets", sets},
             {"occurrences", {fullName("Halter.par"), fullName("Lager.asm")}}},
            {{"fullName", fullName("Halter.par")}, {"type", 1}, {"open", false}, {"propertySets", sets}},
            {{"fullName", fullName("Lager.asm")},
             {"type", 3},
             {"open", false},
             {"propertySets", sets},
             {"occurrences", {fullName("Halter.par")}}}}},
          {"active", 0},
          {"faults", nlohmann::json::array()}};
}

inline constexpr char kBatchSettings[] =
    "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\nUmfang=Baugruppe\r\n"
    "[JPG]\r\nName=%{Dateiname}_%{Projekt}\r\nEndung=.jpg\r\nBreite=1\r\nH\xC3\xB6he=1\r\nDPI=32\r\n";

// A numbered call with its flags and, for a document's objects, the document's file name.
inline std::string BatchCall(const nlohmann::json& call) {
  std::string s = CallWithFlags(call);
  if (call.contains("document")) {
    const std::string full = call["document"];
    s += " @" + full.substr(full.find_last_of("\\/") + 1);
  }
  return s;
}

// The numbered calls of that batch, each as BatchCall gives it.
inline std::vector<std::string> BatchRunCalls() {
  auto at = [](const std::string& call, const std::string& document) { return call + " @" + document; };
  std::vector<std::string> calls = {
      "application 63 get[call,get]()", "application 59 put[put](bool)", "application 2 get[call,get]()",
      at("document 9 get[call,get]()", "Rahmen.asm"),  // the active document's name
      // The documents open before the run.
      "application 21 get[call,get]()", "documents Count get[call,get]()", "documents 0 call[call,get](i4)",
      at("document 9 get[call,get]()", "Rahmen.asm"),
      // What the active assembly places: the part and the sub-assembly.
      at("document Occurrences get[call,get]()", "Rahmen.asm"),
      at("occurrences Count get[call,get]()", "Rahmen.asm"),
      at("occurrences 0 call[call,get](i4)", "Rahmen.asm"),
      at("occurrence OccurrenceFileName get[call,get]()", "Rahmen.asm"),
      at("occurrences 0 call[call,get](i4)", "Rahmen.asm"),
      at("occurrence OccurrenceFileName get[call,get]()", "Rahmen.asm"),
  };
  // Each document's pass after its progress text, its opening through the collection read at the
  // start; the sub-assembly's placed documents are read through its pass's opening. It closes
  // what the run opened.
  for (const auto& [document, closed] : {std::pair{"Rahmen.asm", false}, std::pair{"Halter.par", true},
                                         std::pair{"Lager.asm", true}}) {
    calls.push_back("application 46 put[put](bstr)");
    calls.push_back("documents 6 call[call,get](bstr&)");
    if (std::string(document) == "Lager.asm") {
      for (const char* call : {"document Occurrences get[call,get]()", "occurrences Count get[call,get]()",
                               "occurrences 0 call[call,get](i4)", "occurrence OccurrenceFileName get[call,get]()"}) {
        calls.push_back(at(call, document));
      }
    }
    for (const char* call :
         {"document 52 get[call,get]()", "document 23 get[call,get]()", "document 70 get[call,get]()",
          "document 18 get[call,get]()", "propertySets 1 get[call,get]()", "propertySets 0 call[call,get](i2)",
          "propertySet 1 get[call,get]()", "propertySet 0 call[call,get](bstr)", "property 1 get[call,get]()",
          "property 2 get[call,get]()"}) {
      calls.push_back(at(call, document));
    }
    calls.push_back("application 79 call[call,get](i4)");
    calls.push_back("application 79 call[call,get](i4)");
    for (const char* call : {"document CoordinateSystems get[call,get]()", "coordinateSystems 7 put[put](bool)",
                             "document 48 get[call,get]()", "windows 0 call[call,get](i2)",
                             "window 4 get[call,get]()", "view 37 call[call,get](bstr,r8,r8,missing,r8)",
                             "document 35 call[call,get](bstr)", "document 9 get[call,get]()"}) {
      calls.push_back(at(call, document));
    }
    if (closed) calls.push_back(at("document 6 call[call,get](bool)", document));
  }
  calls.push_back("application 46 put[put](bstr)");  // the batch's last status text
  return calls;
}

// The numbered calls of a trace, in order, without its other events.
inline std::vector<nlohmann::json> NumberedCalls(const std::vector<nlohmann::json>& trace) {
  std::vector<nlohmann::json> calls;
  for (const nlohmann::json& e : trace) {
    if (e.contains("n")) calls.push_back(e);
  }
  return calls;
}

// The texts posted in the status bar, in order.
inline std::vector<std::string> StatusTextsOf(const std::vector<nlohmann::json>& calls) {
  std::vector<std::string> texts;
  for (const nlohmann::json& c : calls) {
    if (c["object"] == "application" && c["member"] == 46) texts.push_back(c["args"][0]["value"]);
  }
  return texts;
}

// A document of a scenario whose Custom property set holds Projekt.
inline nlohmann::json ProjectDocument(const std::string& fullName, int type, bool open, bool saved,
                                      const std::string& projekt) {
  return {{"fullName", fullName},
          {"type", type},
          {"open", open},
          {"saved", saved},
          {"propertySets", {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", projekt}}}}}}}};
}

// The calls a preview must never make, each as "object member": it changes nothing in the CAD
// application (no view command, no coordinate systems, no status text, no file written).
inline std::vector<std::string> PreviewViolations(const std::vector<nlohmann::json>& calls) {
  std::vector<std::string> v;
  for (const nlohmann::json& c : calls) {
    const nlohmann::json& object = c["object"];
    const nlohmann::json& member = c["member"];
    if ((object == "application" && (member == 79 || member == 46)) || object == "coordinateSystems" ||
        object == "view" || (object == "document" && member == 35))
      v.push_back(object.get<std::string>() + " " + member.dump());
  }
  return v;
}

}  // namespace quendal::testing
