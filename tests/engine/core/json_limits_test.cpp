// Outside JSON read within limits: nesting refused before it is built, however deep the
// text goes; numbers beyond a double refused with their place; previews cut while written.

#include "engine/core/json_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

using nlohmann::json;

std::string Repeat(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

std::string Arrays(int depth) {
    return Repeat("[", depth) + "1" + Repeat("]", depth);
}

struct Refused {
    const char* name;
    std::string text;
    JsonLimits limits;
    std::string reason;  // a part of it
    std::string path;
    size_t line, column;
};

const Refused kRefused[] = {
    {"OneArrayTooMany",
     Arrays(129),
     {},
     "nesting at most 128 deep",
     "[0][0][0][0] ... [0][0][0]",
     1,
     129},
    {"AHundredThousandArrays",
     Arrays(100000),
     {},
     "nesting at most 128 deep",
     "[0][0][0][0] ... [0][0][0]",
     1,
     129},
    {"AHundredThousandObjects",
     Repeat(R"({"k":)", 100000) + "1" + Repeat("}", 100000),
     {},
     "nesting at most 128 deep",
     "k.k.k.k ... k.k.k",
     1,
     641},
    {"ALimitOfItsOwn",
     R"({"a": [{"b": [1]}]})",
     {.maxDepth = 3},
     "nesting at most 3 deep",
     "a[0].b",
     1,
     14},
    {"ANumberBeyondADouble",
     "{\"a\": [1,\n 2e400]}",
     {},
     "a number a double can hold, not '2e400'",
     "a[1]",
     2,
     2},
    {"ANegativeNumberBeyondADouble", "[-1e999]", {}, "not '-1e999'", "[0]", 1, 2},
    {"AKeyGivenTwice",
     "{\"a\": 1,\n \"a\": 2}",
     {.refuseDuplicateKeys = true},
     "\"a\" is given twice",
     "a",
     2,
     4},
    {"BrokenText", "{\"a\": }", {}, "valid JSON (parse error at line 1, column 7", "", 1, 7},
    {"AComment", "// no\n{}", {}, "valid JSON", "", 1, 1},
    {"NoText", "", {}, "valid JSON", "", 1, 1},
};

class RefusedJson : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedJson, SaysWhatAndWhere) {
    const Refused& c = GetParam();
    try {
        ParseJsonWithLimits(c.text, c.limits);
        FAIL() << "parsed";
    } catch (const JsonLimitError& e) {
        EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
        EXPECT_EQ(e.path(), c.path);
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_EQ(e.column(), c.column) << e.what();
        EXPECT_LT(std::string(e.what()).size(), 300u);
    }
}

INSTANTIATE_TEST_SUITE_P(Json, RefusedJson, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonLimits, ReadsWhatFitsAsNlohmannWould) {
    const std::string text =
        R"({"a": [1, -2, 3.5, "x", true, null, {"b": {}}], "c": 18446744073709551615})";
    EXPECT_EQ(ParseJsonWithLimits(text), json::parse(text));
    EXPECT_EQ(ParseJsonWithLimits(Arrays(128)), json::parse(Arrays(128)));
    EXPECT_EQ(ParseJsonWithLimits("// a note\n{\"a\": 1 /* more */}", {.ignoreComments = true}),
              json({{"a", 1}}));
    // Without the refusal, the last of a key given twice wins, as JSON readers have it.
    EXPECT_EQ(ParseJsonWithLimits(R"({"a": 1, "a": 2})"), json({{"a", 2}}));
}

TEST(JsonLimits, ADocumentDeeperThanAnyStackIsMeasuredPreviewedAndFreedWithoutRecursion) {
    // Built by the iterative parser under a limit of its own; every step below would
    // overflow the stack if it recursed once per level.
    const json deep = ParseJsonWithLimits(Arrays(100000), {.maxDepth = 100000});
    EXPECT_FALSE(JsonDepthWithin(deep, 128));
    EXPECT_TRUE(JsonDepthWithin(deep, 100000));
    EXPECT_EQ(JsonPreview(deep, 10), "[[[[[[[[[[...");
}

TEST(JsonLimits, DepthCountsContainersInsideEachOther) {
    EXPECT_TRUE(JsonDepthWithin(json(1), 0));
    EXPECT_FALSE(JsonDepthWithin(json::array(), 0));
    EXPECT_TRUE(JsonDepthWithin(json::parse("[[1], {\"a\": [2]}]"), 3));
    EXPECT_FALSE(JsonDepthWithin(json::parse("[[1], {\"a\": [2]}]"), 2));
}

TEST(JsonLimits, APreviewShowsTheBeginningOfTheDump) {
    EXPECT_EQ(JsonPreview(json::parse(R"([1, "two", {"k": null}])")), R"([1,"two",{"k":null}])");
    EXPECT_EQ(JsonPreview(json(std::string(100, 'x')), 5), "\"xxxx...");
    EXPECT_EQ(JsonPreview(json::parse("[1,2,3]"), 7), "[1,2,3]");
    EXPECT_EQ(JsonPreview(json::parse("[1,2,3]"), 6), "[1,2,3...");
    // A cut inside a character's bytes does not leave half of it.
    EXPECT_EQ(JsonPreview(json("\xc3\xa9\xc3\xa9"), 4), "\"\xc3\xa9...");
}

}  // namespace
}  // namespace engine
