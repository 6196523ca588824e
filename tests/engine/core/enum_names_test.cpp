/*
 * Checks the mapping between enum values and their names, partly at compile time through
 * static_assert. An EnumNames specialisation supplies the name array, and EnumCount, EnumName and
 * EnumFromName work from it.
 */
#include "engine/core/enum_names.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace engine::test {
enum class Stance { Standing, Knocked, Carried };
enum class Lane : uint8_t { Left, Right };
enum class Unnamed { A };
}  // namespace engine::test

// A name's position is its enumerator's value, so the order must follow the declaration: Carried
// has value 2 and takes the third name.
template <>
struct engine::EnumNames<engine::test::Stance> {
    static constexpr std::array<std::string_view, 3> names{"Standing", "Knocked", "Carried"};
};
template <>
struct engine::EnumNames<engine::test::Lane> {
    static constexpr std::array<std::string_view, 2> names{"Left", "Right"};
};

namespace engine {
namespace {

using test::Lane;
using test::Stance;

static_assert(EnumCount<Stance>() == 3);
static_assert(EnumName(Stance::Carried) == "Carried");
static_assert(NamedEnum<Stance> && !NamedEnum<test::Unnamed> && !NamedEnum<int>);

TEST(EnumNames, NamesRoundTripInValueOrder) {
    for (size_t i = 0; i < EnumCount<Stance>(); ++i) {
        const auto v = static_cast<Stance>(i);
        EXPECT_EQ(EnumFromName<Stance>(EnumName(v)), v);
    }
    EXPECT_EQ(EnumName(Lane::Right), "Right");
    EXPECT_EQ(EnumFromName<Lane>("Left"), Lane::Left);
}

TEST(EnumNames, OutOfRangeValuesAndUnknownNamesGiveNothing) {
    EXPECT_EQ(EnumName(static_cast<Stance>(3)), "");
    // A negative value must be refused as well as one past the end; Stance has int beneath it, so
    // -1 is representable.
    EXPECT_EQ(EnumName(static_cast<Stance>(-1)), "");
    EXPECT_EQ(EnumName(static_cast<Lane>(200)), "");
    for (const char* name : {"", "knocked", "Knocked ", "Flying"}) {
        EXPECT_EQ(EnumFromName<Stance>(name), std::nullopt) << name;
    }
}

}  // namespace
}  // namespace engine
