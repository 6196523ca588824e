#pragma once
// A local date and time that can be kept as text in a content file. The text is ISO 8601
// without a zone, "2025-03-01T09:30:00": the same on every machine, whatever its locale,
// where a locale's own date format would read back differently (or not at all) elsewhere.
// Reading is lenient about the form, not about the values:
//   "2025-03-01", "2025-03-01 09:30", "2025-03-01T09:30:00.250", surrounding blanks
// all read; a text that is no such date ("soon", "2025-02-30", "01/03/2025") reads as the
// earliest date, MinValue (0001-01-01T00:00:00). Seconds are the finest unit kept.

#include <chrono>
#include <string>
#include <string_view>

namespace Korvel {

class UDateTime {
  public:
    using DateTime = std::chrono::local_seconds;

    static const DateTime MinValue;

    DateTime dateTime;      ///< the moment
    std::string _dateTime;  ///< its stored text

    // The current local time, with its text written.
    UDateTime();
    UDateTime(DateTime value);  // NOLINT: converts implicitly, as the plain date does
    operator DateTime() const { return dateTime; }

    static DateTime Now();
    static std::string Write(DateTime value);
    // MinValue for a text that is no date.
    static DateTime Parse(std::string_view text);
    // Whether Parse reads the text as a date (and not as MinValue for want of one).
    static bool Readable(std::string_view text);

    // Before the text is stored: `_dateTime` from `dateTime`.
    void OnBeforeSerialize();
    // After it is read: `dateTime` from `_dateTime`.
    void OnAfterDeserialize();
};

}  // namespace Korvel
