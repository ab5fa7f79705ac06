#pragma once
// Decimal texts of floating-point numbers that look the same on every platform: the
// digits come from std::to_chars (shortest round trip), the layout is our own, so the
// mingw build and the native build never differ by a printf flavour.
#include <string>

namespace pinnacove::records {

// The JSON form of a 32-bit float: shortest digits, "1.0" rather than "1", plain decimals
// for moderate magnitudes and "1e-7" / "1.5e20" beyond them. Finite values only.
std::string FormatFloat32(float value);

// The same layout for a 64-bit float, with the wider plain-decimal range a double has.
std::string FormatFloat64(double value);

// A float as reading errors quote it: shortest digits written out in full, never with an
// exponent, and with ".0" when the value is integral ("5.0", "0.0000001", "-0.0").
std::string FormatFoundFloat(double value);

}  // namespace pinnacove::records
