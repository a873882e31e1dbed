// HostAutomation: the one gateway to the CAD application. Each operation is one named step of
// the automation interface; it returns its value or the host's error number and never throws.
// Member numbers, interface identifiers and argument types live only in host_automation.cpp.
// The exceptions to "returns its error number": once ProbeApplication has succeeded, an
// operation that finds the host gone (IsHostLost) shows ShowHostLost and ends the run there, and
// one whose call the host turned away until it was waited out (RejectedCallsWaitedOut) shows
// ShowHostNotAnswering and ends the run there.
#pragma once

#include <cstdint>
#include <string>

#include "host/host_ref.h"
#include "host/transport.h"

namespace quendal::host {

template <class T>
struct HostResult {
  HResult error = kOk;
  T value{};
  bool ok() const { return error == kOk; }
};

HostResult<HostRef> ConnectApplication();
HResult ProbeApplication(const HostRef& application);
HResult SetApplicationFlag(const HostRef& application, bool value);
HostResult<HostRef> GetActiveDocument(const HostRef& application);
HostResult<HostRef> OpenDocument(const HostRef& application, const std::string& fullName);
HResult RunHostCommand(const HostRef& application, std::int32_t command);
HResult SetStatusText(const HostRef& application, const std::string& text);

// The document's full name, folder and file name. A text holding a NUL fails with kBadPathName,
// and so does a file name holding a folder separator (\ or /).
HostResult<std::string> GetFullName(const HostRef& document);
HostResult<std::string> GetFolder(const HostRef& document);
HostResult<std::string> GetFileName(const HostRef& document);
HostResult<std::int32_t> GetDocumentType(const HostRef& document);
HostResult<HostRef> GetPropertySets(const HostRef& document);
HostResult<HostRef> GetFirstWindow(const HostRef& document);
HResult HideCoordinateSystems(const HostRef& document);
HResult SaveDocumentAs(const HostRef& document, const std::string& fileName);
HResult CloseDocument(const HostRef& document);
HResult SaveViewImage(const HostRef& window, const std::string& fileName, double width, double height,
                      double resolution);

// Property traversal. Counts and indices are 16-bit signed; a count beyond that range fails
// with kOverflow.
HostResult<std::int16_t> GetPropertySetCount(const HostRef& propertySets);
HostResult<HostRef> GetPropertySet(const HostRef& propertySets, std::int16_t index);
HostResult<std::int16_t> GetPropertyCount(const HostRef& propertySet);
HostResult<HostRef> GetProperty(const HostRef& propertySet, std::int16_t index);
HostResult<std::string> GetPropertyName(const HostRef& property);
HostResult<std::string> GetPropertyValueText(const HostRef& property);

}  // namespace quendal::host
