/*
 * Parses a publication date strictly from left to right with one cursor and prints a parsed date
 * back as text. Parsing settles the shape first: date and time ranges are checked only once the
 * whole text is consumed, so stray text is reported before an impossible month. Nothing is
 * converted to UTC; the fields stay local to the stored offset.
 */
#include "updater/service/update_date.h"

#include <cstdio>

namespace pinnacove::updater {
namespace {

// A read that fails leaves the position where it was, so the parser can try one alternative after
// another at the same spot, as it does for Z and then a signed offset. The text is only viewed and
// must outlive the cursor.
class Cursor {
public:
    explicit Cursor(std::string_view text) : m_text(text) {}
    bool Digits(std::size_t count, int& out) {
        if (m_at + count > m_text.size()) return false;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = m_text[m_at + i];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        m_at += count;
        out = value;
        return true;
    }
    bool Take(char c) {
        if (m_at >= m_text.size() || m_text[m_at] != c) return false;
        ++m_at;
        return true;
    }
    bool TakeAny(std::string_view choices, char& out) {
        if (m_at >= m_text.size() || choices.find(m_text[m_at]) == std::string_view::npos) return false;
        out = m_text[m_at++];
        return true;
    }
    bool AtDigit() const { return m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9'; }
    bool AtEnd() const { return m_at == m_text.size(); }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

// `month` must be 1 to 12 because it indexes the table; the parser checks the month before it
// calls this. 2000 is a leap year (divisible by 400), 1900 is not.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

Result<UpdateDate> ParseRfc3339(std::string_view text) {
    const auto invalid = [&](const char* why) {
        return Err("invalid publication date `" + std::string(text) + "`: " + why);
    };
    Cursor at(text);
    UpdateDate date;
    char separator = 0;
    if (!at.Digits(4, date.year) || !at.Take('-') || !at.Digits(2, date.month) || !at.Take('-') ||
        !at.Digits(2, date.day))
        return invalid("expected YYYY-MM-DD");
    if (!at.TakeAny("Tt ", separator)) return invalid("expected a time after the date");
    if (!at.Digits(2, date.hour) || !at.Take(':') || !at.Digits(2, date.minute) || !at.Take(':') ||
        !at.Digits(2, date.second))
        return invalid("expected HH:MM:SS");
    if (at.Take('.')) {
        if (!at.AtDigit()) return invalid("expected digits after the decimal point");
        // The first fraction digit is worth 100,000,000 ns, and each later one a tenth of that:
        // ".05" adds 0 and then 5 * 10,000,000. After nine digits the scale is 0, so a longer
        // fraction cannot overflow the sum.
        std::uint32_t scale = 100000000;
        while (at.AtDigit()) {
            int digit = 0;
            (void)at.Digits(1, digit);
            date.nanosecond += static_cast<std::uint32_t>(digit) * scale;  // digits past nanoseconds drop out
            scale /= 10;
        }
    }
    char sign = 0;
    if (at.TakeAny("Zz", sign)) {
        date.offsetSeconds = 0;
    } else if (at.TakeAny("+-", sign)) {
        int hours = 0, minutes = 0;
        if (!at.Digits(2, hours) || !at.Take(':') || !at.Digits(2, minutes))
            return invalid("expected an offset ±HH:MM");
        if (hours > 23 || minutes > 59) return invalid("offset out of range");
        // "-05:30" becomes -(18000 + 1800) = -19800.
        date.offsetSeconds = (hours * 3600 + minutes * 60) * (sign == '-' ? -1 : 1);
    } else {
        return invalid("expected Z or an offset");
    }
    if (!at.AtEnd()) return invalid("unexpected text after the offset");
    if (date.month < 1 || date.month > 12) return invalid("month out of range");
    if (date.day < 1 || date.day > DaysInMonth(date.year, date.month)) return invalid("day out of range");
    // Second 60 passes because RFC 3339 allows leap seconds.
    if (date.hour > 23 || date.minute > 59 || date.second > 60) return invalid("time out of range");
    return date;
}

std::string FormatUpdateDate(const UpdateDate& date) {
    char fraction[16];
    // Padding to nine digits keeps leading zeros significant: 50,000,000 prints as "050000000" and
    // is trimmed to "05", while 0 is trimmed to "0".
    std::snprintf(fraction, sizeof fraction, "%09u", static_cast<unsigned>(date.nanosecond));
    std::string digits(fraction);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // The sign is printed separately, so the divisions work on the magnitude: -19800 gives
    // "-05:30:00".
    const int offset = date.offsetSeconds < 0 ? -date.offsetSeconds : date.offsetSeconds;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %d:%02d:%02d.%s %c%02d:%02d:%02d", date.year, date.month, date.day,
                  date.hour, date.minute, date.second, digits.c_str(), date.offsetSeconds < 0 ? '-' : '+',
                  offset / 3600, offset / 60 % 60, offset % 60);
    return text;
}

}  // namespace pinnacove::updater
