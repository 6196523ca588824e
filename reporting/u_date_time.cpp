/*
 * Converts between a local date and time and its ISO text. TryParse does the reading for both
 * Parse and Readable, moving one position through the text and giving up at the first part that
 * does not fit. A UDateTime holds the date and the text side by side, and the two agree only after
 * construction or after the matching serialize hook has run.
 */
#include "reporting/u_date_time.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <ctime>
#include <optional>

namespace Korvel {

namespace {

using namespace std::chrono;

// Reads exactly `digits` digits at `at`, moving past them.
std::optional<int> Digits(std::string_view text, size_t& at, size_t digits) {
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    const char* begin = text.data() + at;
    // Checked before from_chars, which would take a minus sign and stop quietly at a letter,
    // reading "1a" as 1.
    for (size_t i = 0; i < digits; ++i)
        if (!std::isdigit(static_cast<unsigned char>(begin[i]))) return std::nullopt;
    std::from_chars(begin, begin + digits, value);
    at += digits;
    return value;
}

// The position moves only on a match, so a caller can try an optional separator and go on from the
// same place.
bool Expect(std::string_view text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

std::optional<UDateTime::DateTime> TryParse(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    size_t at = 0;
    const auto y = Digits(text, at, 4);
    if (!y || !Expect(text, at, '-')) return std::nullopt;
    const auto mo = Digits(text, at, 2);
    if (!mo || !Expect(text, at, '-')) return std::nullopt;
    const auto d = Digits(text, at, 2);
    if (!d) return std::nullopt;
    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                              day{static_cast<unsigned>(*d)}};
    // ok() refuses 2025-02-30 or month 13 but accepts year 0, which therefore needs its own test;
    // it would lie before MinValue.
    if (*y < 1 || !date.ok()) return std::nullopt;
    int h = 0, mi = 0, s = 0;
    if (at < text.size()) {
        if (text[at] != 'T' && text[at] != ' ') return std::nullopt;
        ++at;
        const auto hh = Digits(text, at, 2);
        if (!hh || !Expect(text, at, ':')) return std::nullopt;
        const auto mm = Digits(text, at, 2);
        if (!mm) return std::nullopt;
        h = *hh;
        mi = *mm;
        // Seconds are optional: "09:30" stops here with s still 0.
        if (Expect(text, at, ':')) {
            const auto ss = Digits(text, at, 2);
            if (!ss) return std::nullopt;
            s = *ss;
            // A fraction is read past and dropped: seconds are the finest unit kept.
            if (Expect(text, at, '.')) {
                const size_t first = at;
                while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
                if (at == first) return std::nullopt;
            }
        }
        // Text left over, such as a "Z" or "+01:00" after the time, makes the whole date
        // unreadable, so a zone is not silently ignored.
        if (at != text.size() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    }
    return local_days{date} + hours{h} + minutes{mi} + seconds{s};
}

}  // namespace

const UDateTime::DateTime UDateTime::MinValue = local_days{year{1} / January / 1};

UDateTime::UDateTime() : UDateTime(Now()) {}

// Both members come from one value. Assigning dateTime or _dateTime directly leaves the other
// stale until OnBeforeSerialize or OnAfterDeserialize is called.
UDateTime::UDateTime(DateTime value) : dateTime(value), _dateTime(Write(value)) {}

UDateTime::DateTime UDateTime::Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0: 1 March 2025 arrives as 125, 2, 1.
    const year_month_day date{year{local.tm_year + 1900},
                              month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    // A leap second (tm_sec 60) lands on the next second, as a clock without them shows it.
    return local_days{date} + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

std::string UDateTime::Write(DateTime value) {
    // floor and not a plain cast, which rounds toward zero: an hour before 1970 is -3600 seconds,
    // floor gives the day before and leaves 82800, hence 23:00:00.
    const local_days day = floor<days>(value);
    const year_month_day date{day};
    const hh_mm_ss clock{value - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

UDateTime::DateTime UDateTime::Parse(std::string_view text) {
    return TryParse(text).value_or(MinValue);
}

bool UDateTime::Readable(std::string_view text) {
    return TryParse(text).has_value();
}

void UDateTime::OnBeforeSerialize() {
    _dateTime = Write(dateTime);
}

void UDateTime::OnAfterDeserialize() {
    dateTime = Parse(_dateTime);
}

}  // namespace Korvel
