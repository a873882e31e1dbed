// The base names of one document's files: each kind's name template filled with the document's
// file name, the date and time of the pass and the document's properties. One naming serves every
// name of a pass: the document's file name and type are read once, the property walk is shared,
// and a template already filled (the 3D copy's, which is the picture's unless the settings say
// otherwise) costs no host call again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "host/host_ref.h"
#include "messages/result.h"
#include "naming/property_placeholders.h"
#include "platform/platform.h"

namespace quendal {

class DocumentNaming {
 public:
  // document's property sets are propertySets; now is the pass's clock reading; propertiesByName
  // is the run's record of whether the sets are asked by name (see PropertyWalk).
  DocumentNaming(host::HostRef document, host::HostRef propertySets, const LocalTime& now,
                 bool& propertiesByName);

  // The base name, without extension, that nameTemplate gives: "%{Dateiname}" the file name with
  // its document type's extension mangled (Halter.par -> Halter_par), "%{Basisname}" the file
  // name without its last extension (a.b.c.par -> a.b.c), "%{Datum}" yyyymmdd, "%{Zeit}" HHMMss,
  // each matched exactly and filled first, then "%{name}" the document's properties. An empty
  // template gives the mangled file name. A file name the host cannot report leaves both file
  // name placeholders to the properties. Fails when a placeholder is left that no property fills.
  Result<std::string> BaseName(const std::string& nameTemplate);

  // The document's type, read with the first base name (or here); none when unreadable.
  std::optional<std::int32_t> Type();

  // The walk of the pass, for the folder template.
  PropertyWalk& walk() { return walk_; }
  const host::HostRef& document() const { return document_; }

 private:
  void ReadDocumentNames();

  host::HostRef document_;
  PropertyWalk walk_;
  LocalTime now_;
  bool namesRead_ = false;
  std::optional<std::int32_t> type_;
  std::optional<std::string> fileName_;  // as the host reports it
  std::optional<std::string> mangled_;   // its type's extension made "_..."
  std::map<std::string, std::string, std::less<>> names_;  // by template, those filled
};

// The file name without its last extension: "Halter.par" -> "Halter", "a.b.c.par" -> "a.b.c";
// a name without a dot after its first character stays whole.
std::string BaseFileName(const std::string& fileName);

}  // namespace quendal
