// Content files that would take the loader past what it can hold: nesting as deep as a
// file can be written, numbers beyond a double, chains of files referring to files, and
// values outside a field's declared range. Each is refused naming the file, where in it,
// and what was expected; nothing is left behind, and nothing crashes on the way.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "content_fixture.h"
#include "engine/core/json_limits.h"

namespace engine::content_test {
namespace {

// A component with a limit on each kind of number field.
struct Limited : Component {
    // The defaults of all four fields lie inside the ranges given in Fields, so a case only has to
    // write the one field it wants refused.
    float time = 1;
    int32_t lanes = 2;
    Vector3 size{1, 1, 1};
    float speed = 3;
    void Fields(FieldVisitor& v) override {
        // Above leaves out its bound, so 0 itself is refused, while Between on the next line lets
        // both 1 and 4 through.
        v("time", time, Range::Above(0));
        v("lanes", lanes, Range::Between(1, 4));
        // The range holds for each of the three numbers by itself: [1, 0, 1] is refused for its
        // middle one.
        v("size", size, Range::Above(0));
        v("speed", speed, Range::AtLeast(0).AtMost(100));
    }
};

using Case = BrokenFile;

// `n` must not be negative, since it is multiplied into an unsigned size for the reserve. Zero
// gives an empty string.
std::string Repeat(std::string_view piece, int n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// `depth` arrays inside each other around a 1.
std::string Nested(int depth) {
    // Nested(2) is [[1]], and Nested(0) would be a plain 1.
    return Repeat("[", depth) + "1" + Repeat("]", depth);
}

// `fields` follows a comma, so it needs at least one "key": value pair and no braces around it.
// The file object, the template, the component list and the component are four levels of nesting
// around whatever value a field is given.
std::string WithLimited(const std::string& fields) {
    return R"({"template": {"name": "Guy", "components": [{"type": "Limited", )" + fields + "}]}}";
}

// An object node whose only child holds the next, `depth` deep.
std::string ChildChain(int depth) {
    // ChildChain(1) is {"template": {"name": "N", "children": [{"name": "Leaf"}]}}. Each step of
    // `depth` costs two levels of nesting, the node and its list of children, so the limit is met
    // at about half the number that Nested needs.
    return R"({"template": )" + Repeat(R"({"name": "N", "children": [)", depth) +
           R"({"name": "Leaf"})" + Repeat("]}", depth) + "}";
}

// templates/chain0 -> templates/chain1 -> ... -> templates/chain<n-1>, each a file of its own.
std::vector<std::pair<std::string, std::string>> TemplateChain(int n) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < n; ++i) {
        // The last file gets no children, so the chain ends without a missing file.
        // TemplateChain(2) writes chain0, which includes chain1, and chain1, which includes
        // nothing.
        const std::string child = i + 1 < n ? R"(, "children": [{"template": "templates/chain)" +
                                                  std::to_string(i + 1) + R"("}])"
                                            : "";
        // The object is called C and the file's number, which lets an expected path such as
        // "C32/children[0]" tell which file it lies in.
        files.emplace_back("templates/chain" + std::to_string(i),
                           R"({"template": {"name": "C)" + std::to_string(i) + "\"" + child + "}}");
    }
    return files;
}

// settings/s0 -> settings/s1 -> ...: each a setting whose template's component names the next.
std::vector<std::pair<std::string, std::string>> AssetChain(int n) {
    // The files are templates/link0, templates/link1 and so on. Each names the next in the "spawn"
    // field of a Probe, an asset reference and not an included child, so these chains meet the
    // limit on files referring to files and not the one on nested templates.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < n; ++i) {
        // The quotes belong to the value, so that the last file can hold a bare null, which refers
        // to nothing.
        const std::string next =
            i + 1 < n ? R"("templates/link)" + std::to_string(i + 1) + "\"" : "null";
        files.emplace_back(
            "templates/link" + std::to_string(i),
            R"({"template": {"name": "L", "components": [{"type": "Probe", "spawn": )" + next +
                "}]}}");
    }
    return files;
}

// The expected places follow from counting. Nested(125) inside a field's four levels makes 129,
// one over the limit, while Nested(120) makes 124, passes, and is refused by its type instead. A
// template chain begun at chain0 is cut off in chain32 and one begun at chain5 in chain37, so the
// depth counts from the file that was loaded and not from the first of the chain.
std::vector<Case> Cases() {
    std::vector<Case> cases = {
        // nesting
        // 4 levels to the field, then one array too many
        InT("NestedOneTooDeep", WithLimited(R"("time": )" + Nested(125)), "",
            "template.components[0].time ... [0][0][0]", "nesting at most 128 deep"),
        InT("NestedAHundredThousandDeep", WithLimited(R"("time": )" + Nested(100000)), "",
            "template.components[0].time ... [0][0][0]", "nesting at most 128 deep"),
        InT("ObjectsAHundredThousandDeep",
            R"({"template": {"name": "Guy", "x": )" + Repeat(R"({"a": )", 100000) + "1" +
                Repeat("}", 100000) + "}}",
            "", "template.x.a.a ... a.a.a", "nesting at most 128 deep"),
        InT("ChildrenAHundredThousandDeep", ChildChain(100000), "",
            "template.children[0].children ... children[0].children", "nesting at most 128 deep"),
        {"SceneNestedTooDeep",
         {{"scenes/s", R"({"scene": "S", "objects": )" + Nested(200) + "}"}},
         "scene:scenes/s",
         "assets/scenes/s.json",
         "",
         "objects[0][0][0] ... [0][0][0]",
         "nesting at most 128 deep"},
        {"BuildListNestedTooDeep",
         {{"build", R"({"scenes": )" + Nested(200) + "}"}},
         "build:build",
         "assets/build.json",
         "",
         "scenes[0][0][0] ... [0][0][0]",
         "nesting at most 128 deep"},
        // a refused value is described by its beginning, however much follows
        InT("DeepValueRefusedByItsType", WithLimited(R"("time": )" + Nested(120)), "Guy",
            "Limited.time", "a number, not " + std::string(40, '[') + "..."),
        InT("LongValueRefusedByItsType",
            WithLimited(R"("time": [)" + Repeat("12345,", 100000) + "1]"), "Guy", "Limited.time",
            "a number, not " + ("[" + Repeat("12345,", 7)).substr(0, 40) + "..."),
        // numbers a double cannot hold
        InT("NumberBeyondADouble",
            "{\"template\": {\"name\": \"Guy\",\n  \"position\": [1e400, 0, 0]}}", "",
            "template.position[0]", "a number a double can hold, not '1e400' (line 2, column"),
        InT("NegativeNumberBeyondADouble", WithLimited(R"("size": [-1e999, 1, 1])"), "",
            "template.components[0].size[0]", "not '-1e999'"),
        InT("ScaleBeyondAFloat", R"({"template": {"name": "Guy", "scale": 1e300}})", "Guy", "scale",
            "a number or an array of 3 numbers"),
        {"NumberBeyondADoubleInAReferredFile",
         {{"settings/huge", R"({"type": "Setting", "power": 1e400})"},
          {kT,
           R"({"template": {"name": "Guy", "components": [{"type": "Probe", "setting": "settings/huge"}]}})"}},
         kT,
         "assets/settings/huge.json",
         "",
         "power",
         "a number a double can hold"},
        // chains of files
        {"TemplateChainOfDistinctFiles", TemplateChain(40), "templates/chain0",
         "assets/templates/chain0.json", "C0/children[0]", "template",
         "templates nested at most 32 deep, but the chain from here (\"templates/chain1\") goes on "
         "in assets/templates/chain32.json, object \"C32/children[0]\" (\"templates/chain33\")"},
        {"TemplateChainStartedFurtherIn", TemplateChain(40), "templates/chain5",
         "assets/templates/chain5.json", "C5/children[0]", "template",
         "goes on in assets/templates/chain37.json"},
        {"FilesReferringToFilesTooDeep", AssetChain(100), "templates/link0",
         "assets/templates/link0.json", "", "",
         "files that refer to other files at most 64 deep, but the chain from here goes on past "
         "assets/templates/link63.json to assets/templates/link64.json"},
        // ranges
        InT("TimeOfZero", WithLimited(R"("time": 0)"), "Guy", "Limited.time",
            "a number > 0, not 0"),
        InT("NegativeTime", WithLimited(R"("time": -0.5)"), "Guy", "Limited.time",
            "a number > 0, not -0.5"),
        InT("IntegerOutsideItsRange", WithLimited(R"("lanes": 5)"), "Guy", "Limited.lanes",
            "a number from 1 to 4, not 5"),
        InT("NegativeSize", WithLimited(R"("size": [-1e30, -1, -1])"), "Guy", "Limited.size",
            "numbers each > 0, not [-1e+30,-1,-1]"),
        InT("ZeroSize", WithLimited(R"("size": [1, 0, 1])"), "Guy", "Limited.size",
            "numbers each > 0, not [1,0,1]"),
        InT("AbsurdSpeed", WithLimited(R"("speed": 1e30)"), "Guy", "Limited.speed",
            "a number from 0 to 100, not 1e+30"),
    };
    return cases;
}

// Gives each case the fixture's temporary asset root and reset engine, so the long chains of one
// case are not there for the next.
class Limits : public ContentTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Limits, AreRefusedNamingWhereAndWhatAndLeaveNothingBehind) {
    // The fixture does not register this type. Without it, the cases built by WithLimited would be
    // refused for an unknown component and never get to their ranges.
    TypeRegistry::RegisterComponent<Limited>("Limited");
    const Case& c = GetParam();
    for (const auto& [path, text] : c.files) Write(path, text);
    World::Get().CreateObject("Bystander");
    // A case is loaded as a scene, a build list or an asset according to the prefix of its `load`,
    // so all three ways in are held to the same limits.
    const std::optional<ContentError> refused = Refusal(c);
    ASSERT_TRUE(refused) << "loaded without an error";
    const ContentError& e = *refused;
    EXPECT_EQ(e.file(), c.file) << e.what();
    EXPECT_EQ(e.objectPath(), c.object) << e.what();
    EXPECT_EQ(e.field(), c.field) << e.what();
    EXPECT_NE(e.expected().find(c.expected), std::string::npos) << e.expected();
    // However big the file, the message stays one that a person reads.
    EXPECT_LT(std::string(e.what()).size(), 400u) << e.what();
    // Limited writes no hooks to the log, unlike Probe, so for its cases the two counts below are
    // what shows that nothing was left.
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(World::Get().objectCount(), 1u);
    EXPECT_EQ(World::Get().componentCount(), 0u);
}

// Cases() builds the list when the tests are registered, the texts with a hundred thousand
// brackets included. Its names end up in the test names and must stay unique.
INSTANTIATE_TEST_SUITE_P(Content, Limits, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The other side of the refusals above: what lies just within the limits has to load, or a limit
// set too tight would pass unnoticed.
TEST_F(ContentTest, ValuesInsideTheirRangesAndTheDeepestAllowedNestingLoad) {
    TypeRegistry::RegisterComponent<Limited>("Limited");
    // 2 (the file and its template) + 61 object and array pairs + the leaf's object: 125.
    Write("templates/deep", ChildChain(61));
    // Lanes of 4 and a speed of 100 sit exactly on bounds that are allowed, while 0.01 and 0.1 lie
    // a little above the 0 that is not.
    Write(kT, WithLimited(R"("time": 0.01, "lanes": 4, "size": [0.1, 2, 3], "speed": 100)"));
    // Writes chain0 to chain31. The refused cases use 40 files, enough to go on past the limit.
    for (const auto& [path, text] : TemplateChain(32)) Write(path, text);
    EXPECT_NO_THROW(Instantiate(Assets::Load<Template>("templates/deep")));
    GameObject& o = Instantiate(Assets::Load<Template>(kT));
    const Limited& limited = *o.GetComponent<Limited>();
    // The file's 0.01 ends up in a float, so the comparison allows for rounding.
    EXPECT_FLOAT_EQ(limited.time, 0.01f);
    EXPECT_EQ(limited.lanes, 4);
    EXPECT_FLOAT_EQ(limited.speed, 100);
    // Loading is enough here, since included templates are followed during the load, which is also
    // where the longer chain is refused.
    EXPECT_NO_THROW(Assets::Load("templates/chain0"));
}

TEST_F(ContentTest, ATemplateBuiltInCodeIsHeldToTheNestingOfAFile) {
    // The parser is given a limit of 1000 so that it lets the text through. The hundred pairs of
    // node and list alone make 200 levels, over the 128 of a file, so the refusal has to come from
    // FromJson.
    const nlohmann::json deep = ParseJsonWithLimits(ChildChain(100), {.maxDepth = 1000});
    try {
        Template::FromJson(deep, "<test>");
        FAIL();
    } catch (const ContentError& e) {
        // JSON built in code has no file, so the error carries the source name that was passed in.
        EXPECT_EQ(e.file(), "<test>");
        EXPECT_NE(e.expected().find("nesting at most 128 deep"), std::string::npos) << e.what();
    }
}

// These texts end up in the refusals, as in "a number > 0, not 0", so a change of wording here
// also breaks the range cases above.
TEST(RangeText, ReadsAsTheLimitNotesDo) {
    EXPECT_EQ(Range::Above(0).Text(), "> 0");
    EXPECT_EQ(Range::AtLeast(0).Text(), ">= 0");
    EXPECT_EQ(Range::Between(0, 1).Text(), "from 0 to 1");
    // One bound is left out and the other allowed, so each is written with its own sign. The "from
    // 0 to 1" form above is for two bounds that both belong to the range.
    EXPECT_EQ(Range::Above(0).AtMost(100).Text(), "> 0 and <= 100");
    // A Range made without arguments has no bounds, so only the one added here is printed.
    EXPECT_EQ(Range().Below(0).Text(), "< 0");
    EXPECT_EQ(Range::AtLeast(0).Below(90).Text(), ">= 0 and < 90");
    EXPECT_TRUE(Range::Above(0).Contains(1e-9));
    // Above and Below leave out the bound itself: 0 fails here though 1e-9 passes, and 90 fails on
    // the next line.
    EXPECT_FALSE(Range::Above(0).Contains(0));
    EXPECT_FALSE(Range::AtLeast(0).Below(90).Contains(90));
}

}  // namespace
}  // namespace engine::content_test
