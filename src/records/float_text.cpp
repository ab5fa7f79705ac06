/*
 * Builds decimal texts in two steps: ShortestDigits splits a number into sign, digits and point
 * position, then a formatter places the point and zeros. FormatShortest may switch to an exponent,
 * at limits set by FormatFloat32 and FormatFloat64, while FormatFoundFloat writes every finite
 * value out in full. Nothing here depends on the locale, because std::to_chars ignores it.
 */
#include "records/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace pinnacove::records {
namespace {

// value = 0.d1d2...dn x 10^pointPosition, with d1 != 0 unless the value is zero.
struct Digits {
    bool negative = false;
    std::string digits;
    // Where the point falls, counted from the left of the digits: 1234.5 has digits "12345" and
    // position 4, 0.05 has "5" and -1.
    int pointPosition = 0;
};

// T must stay the caller's type, as the shortest digits depend on it: 0.1f gives "1" as a float
// but a long tail if widened to double first.
template <class T>
Digits ShortestDigits(T value) {
    // The longest double in scientific form takes 24 characters, so the conversion fits and
    // result.ec is not consulted.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    Digits out;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        out.negative = true;
        ++i;
    }
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] != '.') out.digits.push_back(text[i]);
    }
    int exponent = 0;
    if (i < text.size()) {
        ++i;  // 'e'
        const bool negativeExponent = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        for (; i < text.size(); ++i) exponent = exponent * 10 + (text[i] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    // Scientific form has one digit before the point, hence the 1: "1.2345e+03" has exponent 3 and
    // position 4.
    out.pointPosition = exponent + 1;
    return out;
}

// The layout rules of the Ryu "pretty" printer, which is what the JSON writers of the
// page's and the providers' side use as well: plain decimals while the value has at most
// `maxIntegerDigits` integer digits, "0.000ddd" down to `minPoint`, else an exponent.
template <class T>
std::string FormatShortest(T value, int maxIntegerDigits, int minPoint) {
    Digits d = ShortestDigits(value);
    std::string out = d.negative ? "-" : "";
    // Negative zero also equals 0, and its sign is already in the text, so it becomes "-0.0".
    if (value == 0) return out + "0.0";
    const int length = static_cast<int>(d.digits.size());
    const int kk = d.pointPosition;
    // The number of zeros to append to reach the point; negative when some digits lie behind it.
    const int k = kk - length;
    if (k >= 0 && kk <= maxIntegerDigits) {
        out += d.digits;
        out.append(static_cast<std::size_t>(kk - length), '0');
        out += ".0";
    } else if (kk > 0 && kk <= maxIntegerDigits) {
        out.append(d.digits, 0, static_cast<std::size_t>(kk));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(kk));
    } else if (kk > minPoint && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += d.digits;
    } else {
        out += d.digits[0];
        if (length > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

}  // namespace

// 1e12 is still "1000000000000.0" and 1e13 becomes "1e13"; 0.000001 has position -5 and stays
// plain, while 1e-7 has -6 and gets an exponent.
std::string FormatFloat32(float value) {
    return FormatShortest(value, 13, -6);
}

// 1e15 stays plain and 1e16 gets an exponent; 0.00001 has position -4 and stays plain, 1e-6 has -5
// and does not.
std::string FormatFloat64(double value) {
    return FormatShortest(value, 16, -5);
}

std::string FormatFoundFloat(double value) {
    // NaN and infinity must leave before ShortestDigits, which would take the letters of their
    // texts for digits.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    Digits d = ShortestDigits(value);
    std::string out = d.negative ? "-" : "";
    if (value == 0) return out + "0.0";
    const int length = static_cast<int>(d.digits.size());
    const int point = d.pointPosition;
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += d.digits;
    } else if (point >= length) {
        out += d.digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else {
        out.append(d.digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(point));
    }
    return out;
}

}  // namespace pinnacove::records
