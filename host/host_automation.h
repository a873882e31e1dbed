// HostAutomation: the one gateway to the CAD application. Each operation is one named step of
// the automation interface; it returns its value or the host's error number and never throws.
// Member numbers, interface identifiers and argument types live only in host_automation.cpp.
// The exceptions to "returns its error number": once ProbeApplication has succeeded, an
// operation that finds the host gone (IsHostLost) shows ShowHostLost and ends the run there, and
// one whose call the host turned away until it was waited out (CallRetry::WaitedOut) shows
// ShowHostNotAnswering and ends the run there, both on the platform of the object's session.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "host/host_ref.h"
#include "host/host_result.h"
#include "host/host_session.h"

namespace quendal::host {

// The running application, as an object of session; a new attachment of session.
HostResult<HostRef> ConnectApplication(HostSession& session);
[[nodiscard]] HResult ProbeApplication(const HostRef& application);
[[nodiscard]] HResult SetApplicationFlag(const HostRef& application, bool value);
HostResult<HostRef> GetActiveDocument(const HostRef& application);
HostResult<HostRef> OpenDocument(const HostRef& application, const std::string& fullName);
// The same through the application's documents collection (GetDocumentsObject, or a
// HostCollection's object from GetDocuments), so that a run fetches the collection once.
HostResult<HostRef> GetDocumentsObject(const HostRef& application);
HostResult<HostRef> OpenDocumentIn(const HostRef& documents, const std::string& fullName);
[[nodiscard]] HResult RunHostCommand(const HostRef& application, std::int32_t command);
[[nodiscard]] HResult SetStatusText(const HostRef& application, const std::string& text);
// The status text as the run's last call: a host that turns it away until it is waited out
// costs only this text (the call fails), not the end of the run; nothing after it needs the host.
[[nodiscard]] HResult SetLastStatusText(const HostRef& application, const std::string& text);
// Whether error is a rejection by a host that session has waited out (see CallRetry::WaitedOut):
// before the attachment has succeeded the operations return it, and the host runs but does
// not answer.
bool IsNotAnswering(const HostSession& session, HResult error);

// The document's full name, folder and file name. A text holding a NUL fails with kBadPathName,
// and so does a file name holding a folder separator (\ or /).
HostResult<std::string> GetFullName(const HostRef& document);
HostResult<std::string> GetFolder(const HostRef& document);
HostResult<std::string> GetFileName(const HostRef& document);
HostResult<std::int32_t> GetDocumentType(const HostRef& document);
HostResult<HostRef> GetPropertySets(const HostRef& document);
HostResult<HostRef> GetFirstWindow(const HostRef& document);
[[nodiscard]] HResult HideCoordinateSystems(const HostRef& document);

// The numbers of members reached by name, kept for a run: objects of one kind share them, so
// each name is looked up once. Documents of different types are objects of different kinds.
struct LookedUpMembers {
  // By the document type of the object looked up on and the member's name: a host gives each
  // kind of object its own numbers, and the objects of documents of one type are of one kind.
  std::map<std::pair<std::int32_t, std::string>, std::int32_t> byType;
  std::optional<std::int32_t> occurrenceFileName;
};
// HideCoordinateSystems for a document of type (none: unknown, looked up on the document).
[[nodiscard]] HResult HideCoordinateSystems(const HostRef& document, std::optional<std::int32_t> type,
                                            LookedUpMembers& members);
// A refusal carries the host's text where it gave one.
[[nodiscard]] HostError SaveDocumentAs(const HostRef& document, const std::string& fileName);
[[nodiscard]] HResult CloseDocument(const HostRef& document);
[[nodiscard]] HostError SaveViewImage(const HostRef& window, const std::string& fileName, double width,
                                      double height, double resolution);

// The camera of a window's view: eye, target and up vector, the perspective flag and the scale
// or angle, as the view's "GetCamera" fills its eleven by-reference arguments and "SetCamera"
// takes them back.
struct ViewCamera {
  std::array<double, 9> frame{};
  bool perspective = false;
  double scaleOrAngle = 0;
  friend bool operator==(const ViewCamera&, const ViewCamera&) = default;
};
// The members reached by name are looked up once a run per document type (type: that of the
// window's or the object's document; none: unknown, looked up each time).
HostResult<ViewCamera> GetViewCamera(const HostRef& window);
HostResult<ViewCamera> GetViewCamera(const HostRef& window, std::optional<std::int32_t> type,
                                     LookedUpMembers& members);
[[nodiscard]] HResult SetViewCamera(const HostRef& window, const ViewCamera& camera);
[[nodiscard]] HResult SetViewCamera(const HostRef& window, const ViewCamera& camera,
                                    std::optional<std::int32_t> type, LookedUpMembers& members);
// Whether the document's coordinate systems are shown, and showing or hiding them.
HostResult<bool> GetCoordinateSystemsVisible(const HostRef& document);
[[nodiscard]] HResult SetCoordinateSystemsVisible(const HostRef& document, bool visible);
HostResult<bool> GetCoordinateSystemsVisible(const HostRef& document, std::optional<std::int32_t> type,
                                             LookedUpMembers& members);
[[nodiscard]] HResult SetCoordinateSystemsVisible(const HostRef& document, bool visible,
                                                  std::optional<std::int32_t> type, LookedUpMembers& members);

// A sheet-metal document's flattened models: how many (0 for a part never flattened; a document
// of another type fails with kUnknownName), and the flat pattern written as DXF to fileName (a
// refusal carries the host's text where it gave one).
HostResult<std::int32_t> GetFlatPatternCount(const HostRef& document);
HostResult<std::int32_t> GetFlatPatternCount(const HostRef& document, std::optional<std::int32_t> type,
                                             LookedUpMembers& members);
[[nodiscard]] HostError SaveFlatPatternDxf(const HostRef& document, const std::string& fileName);
[[nodiscard]] HostError SaveFlatPatternDxf(const HostRef& document, const std::string& fileName,
                                           std::optional<std::int32_t> type, LookedUpMembers& members);

// The open documents and an assembly's occurrences. These members have no numbers the program
// can rely on: each is looked up by name on the object it belongs to. Indices are from 1.
// A collection reached by name: the object, with the host's numbers of its "Count" and "Item",
// each looked up once for all its items.
struct HostCollection {
  HostRef object;
  std::int32_t count = 0;
  std::int32_t item = 0;
};
HostResult<HostCollection> GetDocuments(const HostRef& application);
HostResult<std::int32_t> GetDocumentCount(const HostCollection& documents);
HostResult<HostRef> GetDocumentItem(const HostCollection& documents, std::int32_t index);
// Fails with kUnknownName when the document places nothing (a part has no occurrences).
HostResult<HostCollection> GetOccurrences(const HostRef& document);
HostResult<std::int32_t> GetOccurrenceCount(const HostCollection& occurrences);
HostResult<HostRef> GetOccurrence(const HostCollection& occurrences, std::int32_t index);
// The full name of the file the occurrence places; one holding a NUL fails with kBadPathName.
HostResult<std::string> GetOccurrenceFileName(const HostRef& occurrence, LookedUpMembers& members);

// Property traversal. Counts and indices are 16-bit signed; a count beyond that range fails
// with kOverflow.
HostResult<std::int16_t> GetPropertySetCount(const HostRef& propertySets);
HostResult<HostRef> GetPropertySet(const HostRef& propertySets, std::int16_t index);
HostResult<std::int16_t> GetPropertyCount(const HostRef& propertySet);
HostResult<HostRef> GetProperty(const HostRef& propertySet, std::int16_t index);
// The set's property of that name, asked of the set itself (its Item takes a text as well as an
// index). Fails with kBadIndex when the set has no such property; a host whose collections take
// only numbers fails otherwise (kTypeMismatch, or whatever it answers). A host may match the name
// without regard to letter case: the caller reads the property's name to tell.
HostResult<HostRef> GetPropertyByName(const HostRef& propertySet, const std::string& name);
HostResult<std::string> GetPropertyName(const HostRef& property);
HostResult<std::string> GetPropertyValueText(const HostRef& property);

}  // namespace quendal::host
