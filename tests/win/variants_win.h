// VARIANT arguments as a client builds them for a call, for the Windows tests. Texts and the
// by-reference cells live as long as the test program: each test makes a handful.
#pragma once

#include <oleauto.h>
#include <windows.h>

#include <string>

#include "platform/wide_text_win.h"

namespace quendal::testing {

// An empty VARIANT marked as of that type, its value for the caller to set.
inline VARIANT OfType(VARTYPE type) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = type;
  return v;
}
inline VARIANT I2(short n) {
  VARIANT v = OfType(VT_I2);
  V_I2(&v) = n;
  return v;
}
inline VARIANT I4(LONG n) {
  VARIANT v = OfType(VT_I4);
  V_I4(&v) = n;
  return v;
}
inline VARIANT R8(double d) {
  VARIANT v = OfType(VT_R8);
  V_R8(&v) = d;
  return v;
}
// A number of a type the stand-in's model has no place for, as a client may send it.
inline VARIANT Of(VARTYPE type, double n) {
  VARIANT v = R8(n);
  VariantChangeType(&v, &v, 0, type);
  return v;
}
inline VARIANT Text(const std::string& s) {
  VARIANT v = OfType(VT_BSTR);
  V_BSTR(&v) = SysAllocString(Widen(s).c_str());
  return v;
}
inline VARIANT Empty() { return OfType(VT_EMPTY); }
inline VARIANT Null() { return OfType(VT_NULL); }
// An optional argument left out, as a client passes it in its place.
inline VARIANT Missing() {
  VARIANT v = OfType(VT_ERROR);
  V_ERROR(&v) = DISP_E_PARAMNOTFOUND;
  return v;
}
// A reference to a cell of that type, as a client passes a variable by reference.
inline VARIANT RefTo(VARTYPE type, void* cell) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = static_cast<VARTYPE>(type | VT_BYREF);
  V_BYREF(&v) = cell;
  return v;
}
// A VARIANT by reference, as a script passes its variables.
inline VARIANT ByRef(VARIANT value) { return RefTo(VT_VARIANT, new VARIANT(value)); }
inline VARIANT TextByRef(const std::string& s) {
  return RefTo(VT_BSTR, new BSTR(SysAllocString(Widen(s).c_str())));
}
inline VARIANT I4ByRef(LONG n) { return RefTo(VT_I4, new LONG(n)); }

}  // namespace quendal::testing
