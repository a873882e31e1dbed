#include "naming/document_naming.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/error_mode.h"
#include "host/host_automation.h"
#include "naming/document_extension_table.h"
#include "naming/template_text.h"
#include "naming/text.h"

namespace quendal {
namespace {

std::string TwoDigits(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

}  // namespace

std::string BaseFileName(const std::string& fileName) {
  const std::string::size_type dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return fileName;
  return fileName.substr(0, dot);
}

DocumentNaming::DocumentNaming(host::HostRef document, host::HostRef propertySets, const LocalTime& now,
                               bool& propertiesByName)
    : document_(std::move(document)), walk_(std::move(propertySets), propertiesByName), now_(now) {}

void DocumentNaming::ReadDocumentNames() {
  if (namesRead_) return;
  namesRead_ = true;
  ErrorMode mode;
  std::string extension;
  type_ = mode.Take(host::GetDocumentType(document_));
  if (type_) extension = DocumentExtension(*type_);
  // No document file has an empty name: such a name counts as unreadable, like one the host
  // could not report, so that no base name is ever empty.
  fileName_ = mode.Take(host::GetFileName(document_));
  if (fileName_ && fileName_->empty()) fileName_.reset();
  mangled_ = fileName_;
  if (mangled_ && !extension.empty()) {
    std::string underscored = extension;
    std::replace(underscored.begin(), underscored.end(), '.', '_');
    ReplaceAll(*mangled_, extension, underscored);
  }
}

std::optional<std::int32_t> DocumentNaming::Type() {
  ReadDocumentNames();
  return type_;
}

Result<std::string> DocumentNaming::BaseName(const std::string& nameTemplate) {
  ReadDocumentNames();
  if (const auto known = names_.find(nameTemplate); known != names_.end()) return known->second;
  if (nameTemplate.empty()) {
    if (!mangled_) return Failure::PropertyMissing("Dateiname");
    return *mangled_;
  }
  TemplateText pieces = MakeTemplateText(nameTemplate);
  if (mangled_) FillLiteral(pieces, "%{Dateiname}", *mangled_);
  if (fileName_) FillLiteral(pieces, "%{Basisname}", BaseFileName(*fileName_));
  // One clock reading for both, so a name made at midnight cannot mix two days.
  if (TemplateContains(pieces, "%{Datum}")) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", now_.year, now_.month, now_.day);
    FillLiteral(pieces, "%{Datum}", date);
  }
  FillLiteral(pieces, "%{Zeit}", TwoDigits(now_.hour) + TwoDigits(now_.minute) + TwoDigits(now_.second));
  if (Status filled = ExpandPropertyPlaceholders(pieces, walk_); !filled) return filled.failure();
  std::string name = JoinedText(pieces);
  names_.emplace(nameTemplate, name);
  return name;
}

}  // namespace quendal
