// The stored date: one text on every machine, read back leniently, the earliest date for
// a text that is none.

#include "reporting/u_date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <locale>
#include <string>

namespace Korvel {
namespace {

using namespace std::chrono;

// Pins the text UDateTime writes, the texts it accepts, and how its date and its stored text
// follow each other. Write and Parse convert between the two; OnBeforeSerialize and
// OnAfterDeserialize apply them to the object's own fields around saving and loading. A text that
// is no date never throws here but gives MinValue, and Readable tells the two outcomes apart. At
// builds the expected moments as local time in whole seconds.
UDateTime::DateTime At(year_month_day date, int h = 0, int m = 0, int s = 0) {
    return local_days{date} + hours{h} + minutes{m} + seconds{s};
}

TEST(UDateTimeTest, WritesIso8601WithoutAZone) {
    // Every part is padded with zeros, the year to four digits, so 9:05:07 becomes 09:05:07 and
    // year 1 becomes 0001.
    EXPECT_EQ(UDateTime::Write(At(2025y / March / 1, 9, 5, 7)), "2025-03-01T09:05:07");
    EXPECT_EQ(UDateTime::Write(UDateTime::MinValue), "0001-01-01T00:00:00");
}

struct Readable {
    const char* text;
    UDateTime::DateTime expected;
    friend void PrintTo(const Readable& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.text);
    }
};

class UDateTimeReadTest : public ::testing::TestWithParam<Readable> {};

TEST_P(UDateTimeReadTest, ReadsTheFormsOfOneDate) {
    // Parse alone cannot report failure: "0001-01-01T00:00:00" is a proper date and yields
    // MinValue, the same result as an unreadable text.
    EXPECT_TRUE(UDateTime::Readable(GetParam().text));
    EXPECT_EQ(UDateTime::Parse(GetParam().text), GetParam().expected);
}

// A blank may stand for the T, blanks around the text are ignored, and missing seconds or a
// missing time count as zero. A fraction is accepted but not kept: 07.250 reads as 7 seconds. 2024
// is a leap year, so its 29 February exists.
INSTANTIATE_TEST_SUITE_P(
    Texts, UDateTimeReadTest,
    ::testing::Values(Readable{"2025-03-01T09:05:07", At(2025y / March / 1, 9, 5, 7)},
                      Readable{"2025-03-01 09:05:07", At(2025y / March / 1, 9, 5, 7)},
                      Readable{"2025-03-01T09:05", At(2025y / March / 1, 9, 5)},
                      Readable{"2025-03-01", At(2025y / March / 1)},
                      Readable{"  2025-03-01T09:05:07.250 ", At(2025y / March / 1, 9, 5, 7)},
                      Readable{"2024-02-29T23:59:59", At(2024y / February / 29, 23, 59, 59)},
                      Readable{"0001-01-01T00:00:00", UDateTime::MinValue}));

class UDateTimeUnreadableTest : public ::testing::TestWithParam<const char*> {};

TEST_P(UDateTimeUnreadableTest, ReadsAsTheEarliestDate) {
    EXPECT_FALSE(UDateTime::Readable(GetParam()));
    EXPECT_EQ(UDateTime::Parse(GetParam()), UDateTime::MinValue);
}

// The right shape is not enough: 30 February, 29 February 2023, month 13, hour 24 and minute 60
// are refused as well. So are zones, both Z and +02:00, a T or a point with nothing after it, the
// year 0, and months or days of a single digit.
INSTANTIATE_TEST_SUITE_P(Texts, UDateTimeUnreadableTest,
                         ::testing::Values("", "soon", "01/03/2025 09:05:07", "1.3.2025",
                                           "2025-02-30", "2023-02-29", "2025-13-01",
                                           "2025-03-01T24:00:00", "2025-03-01T09:60",
                                           "2025-03-01T09:05:07Z", "2025-03-01T09:05:07+02:00",
                                           "2025-03-01T", "2025-03-01T09:05:07.", "0000-01-01",
                                           "2025-3-1"));

TEST(UDateTimeTest, RoundTripsThroughItsText) {
    UDateTime stored(At(2031y / December / 31, 23, 0, 1));
    stored.OnBeforeSerialize();
    UDateTime loaded;
    // Only the text is carried over, as a file would do. The new object starts out holding the
    // present moment, so equal dates show that OnAfterDeserialize rebuilt the date from the text.
    loaded._dateTime = stored._dateTime;
    loaded.OnAfterDeserialize();
    EXPECT_EQ(loaded.dateTime, stored.dateTime);
}

TEST(UDateTimeTest, ATextThatIsNoDateLoadsAsTheEarliestDate) {
    UDateTime loaded;
    loaded._dateTime = "next Tuesday";
    loaded.OnAfterDeserialize();
    EXPECT_EQ(loaded.dateTime, UDateTime::MinValue);
}

TEST(UDateTimeTest, AFreshOneHoldsNowAndItsText) {
    const UDateTime::DateTime before = UDateTime::Now();
    const UDateTime fresh;
    // The object is made between two readings of the clock, so its date must lie within them, ends
    // included.
    const UDateTime::DateTime after = UDateTime::Now();
    EXPECT_GE(fresh.dateTime, before);
    EXPECT_LE(fresh.dateTime, after);
    EXPECT_EQ(fresh._dateTime, UDateTime::Write(fresh.dateTime));
}

TEST(UDateTimeTest, ConvertsToAndFromAPlainDate) {
    const UDateTime::DateTime plain = At(2025y / March / 1, 12);
    // Initializing with = compiles only while the conversion is implicit; the line below asks the
    // same of the way back. The wrapping also fills in the text.
    const UDateTime wrapped = plain;
    const UDateTime::DateTime back = wrapped;
    EXPECT_EQ(back, plain);
    EXPECT_EQ(wrapped._dateTime, "2025-03-01T12:00:00");
}

// A locale that writes numbers its own way (a comma for the decimal point, dots between
// thousands) changes neither the text nor how it reads.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character's value is the group size, three digits, so a stream using this locale writes
    // 2025 as 2.025.
    std::string do_grouping() const override { return "\3"; }
};

TEST(UDateTimeTest, TheTextIsTheSameWhateverTheLocale) {
    // The new locale owns the facet and deletes it, so it needs no delete here. Setting it as
    // global affects the whole process, which is why the previous one is kept.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    const std::string written = UDateTime::Write(At(2025y / March / 1, 9, 5, 7));
    // The fraction is here on purpose, since the decimal point is one of the things this locale
    // changes.
    const UDateTime::DateTime read = UDateTime::Parse("2025-03-01T09:05:07.250");
    // Restored before the checks, so that neither their messages nor later tests run under the
    // altered locale.
    std::locale::global(previous);
    EXPECT_EQ(written, "2025-03-01T09:05:07");
    EXPECT_EQ(read, At(2025y / March / 1, 9, 5, 7));
}

}  // namespace
}  // namespace Korvel
