// What makes cad-standin reachable as "SolidEdge.Application" in this Windows (Wine prefix):
// the ProgID mapped to our own class id, and a type library that gives the host's interfaces
// the standard dispatch marshaling, as an installed CAD application would have it.
#pragma once

#include <guiddef.h>

#include <string>

namespace quendal::standin {

// Our own class id, nobody else's: {848F77F3-5EC4-426E-835D-552477BA5CAB}.
inline constexpr GUID kStandinClsid = {
    0x848F77F3, 0x5EC4, 0x426E, {0x83, 0x5D, 0x55, 0x24, 0x77, 0xBA, 0x5C, 0xAB}};
inline constexpr wchar_t kProgId[] = L"SolidEdge.Application";

// Writes HKCU\Software\Classes\<ProgID>\CLSID, makes the type library at tlbPath and registers
// it. On failure error says which step failed and its HRESULT.
bool RegisterStandin(const std::wstring& tlbPath, std::string& error);

}  // namespace quendal::standin
