// Broken content files: each is refused with a message naming the file, the object path,
// the field and what was expected, and leaves nothing behind that could run.

#include <gtest/gtest.h>

#include <utility>

#include "content_fixture.h"

namespace engine::content_test {
namespace {

// A template file of one object "Guy" with `components`, and a child with `child` (the
// keys of a node, without braces) when given.
std::string Guy(const std::string& components, const std::string& child = "") {
    // An empty `child` leaves out the "children" key altogether instead of writing an empty list.
    // With "\"layer\": 1" the result is `, "children": [ {"layer": 1} ]`, the comma included.
    std::string children = child.empty() ? "" : ", \"children\": [ {" + child + "} ]";
    // The pieces are pasted in as they are, without escaping or checking, which is what lets a
    // case write a key twice or leave out a name. Guy("") gives a valid object with an empty
    // component list, used where a case needs a file that has nothing wrong with it.
    return R"({ "template": { "name": "Guy", "components": [ )" + components + " ]" + children +
           " } }";
}

// Errors name a file from the "assets" folder on, although the root lies inside a temporary
// folder, so this can be a constant. It has to stay above kBroken: globals of one file are
// initialised in order of appearance, and the table copies this string while it is being built.
const std::string kScene = "assets/scenes/s.json";
const std::string kSetting = "assets/settings/s.json";

// clang-format off
const BrokenFile kBroken[] = {
    // whole files
    {"MissingFile", {}, "templates/none", "assets/templates/none.json", "", "", "a file at "},
    InT("NotJson", "{ \"template\": {\n  \"name\": \"Guy\",\n} }", "", "", "valid JSON (parse error at line 3, column 1"),
    InT("KeyGivenTwice", Guy(R"({"type": "Mover"}, {"type": "Mover", "speed": 1, "speed": 2})"), "", "template.components[1].speed", "each key once"),
    // values
    InT("NumberGivenAsText", Guy(R"({"type": "Mover", "speed": "fast"})"), "Guy", "Mover.speed", "a number, not \"fast\""),
    InT("FractionForAnInteger", Guy(R"({"type": "Probe", "count": 1.5})"), "Guy", "Probe.count", "an integer"),
    InT("TextForAFlag", Guy(R"({"type": "Probe", "flag": "yes"})"), "Guy", "Probe.flag", "true or false"),
    InT("ShortVector", Guy(R"({"type": "Mover", "offset": [1, 2]})"), "Guy", "Mover.offset", "an array of 3 numbers"),
    InT("BadColour", Guy(R"({"type": "Probe", "tint": "#12345"})"), "Guy", "Probe.tint", "\"#RRGGBB\""),
    InT("UnknownEnumValue", Guy(R"({"type": "Probe", "gait": "Fly"})"), "Guy", "Probe.gait", "one of: Walk, Run, Crawl"),
    InT("WrongListElement", Guy(R"({"type": "Probe", "items": [{"count": 1}, {"count": "x"}]})"), "Guy", "Probe.items[1].count", "an integer"),
    // components and their fields
    InT("UnknownComponentType", Guy(R"({"type": "Mover"}, {"type": "Mvoer"})"), "Guy", "components[1].type", "a registered component type, not \"Mvoer\""),
    InT("ComponentWithoutType", Guy(R"({"speed": 3})"), "Guy", "components[0].type", "the name of a component type"),
    InT("UnknownField", Guy(R"({"type": "Mover", "sped": 3})"), "Guy", "Mover.sped", "a field of Mover (speed, offset)"),
    InT("FieldsThatAreNoObject", Guy(R"({"type": "Mover", "fields": [3]})"), "Guy", "components[0].fields", "an object of fields"),
    InT("FieldBesideFields", Guy(R"({"type": "Mover", "fields": {"speed": 3}, "offset": [0, 0, 0]})"), "Guy", "components[0].offset", "nothing beside \"fields\""),
    InT("UnknownFieldInsideFields", Guy(R"({"type": "Mover", "fields": {"type": 3}})"), "Guy", "Mover.type", "a field of Mover (speed, offset)"),
    InT("UnknownRecordField", Guy(R"({"type": "Probe", "item": {"cont": 1}})"), "Guy", "Probe.item.cont", "a field of Probe.item (count, label)"),
    // references
    InT("ReferenceToNothing", Guy("", R"("name": "Puppet", "components": [{"type": "Probe", "target": "Hips"}])"), "Guy/Puppet", "Probe.target", "nothing is at \"Hips\""),
    InT("ReferenceWithoutTheComponent", Guy(R"({"type": "Probe", "mover": ""})"), "Guy", "Probe.mover", "an object with a Mover, but the template root has none"),
    InT("BadReferenceInAList", Guy(R"({"type": "Probe", "group": ["", "Puppet", "Pupet"]})", R"("name": "Puppet")"), "Guy", "Probe.group[2]", "nothing is at \"Pupet\""),
    InT("ReferenceThatIsNotAPath", Guy(R"({"type": "Probe", "target": 3})"), "Guy", "Probe.target", "an object path (a string) or null"),
    InT("AssetReferenceToNoFile", Guy(R"({"type": "Probe", "setting": "settings/none"})"), "Guy", "Probe.setting", "a file at "),
    {"AssetReferenceOfTheWrongType", {{"templates/other", Guy("")}, {kT, Guy(R"({"type": "Probe", "setting": "templates/other"})")}},
     kT, kFile, "Guy", "Probe.setting", "a Setting asset, not the Template at \"templates/other\""},
    // object nodes
    InT("LayerOutOfRange", Guy("", R"("name": "Puppet", "layer": 32)"), "Guy/Puppet", "layer", "an integer from 0 to 31"),
    InT("UnknownObjectKey", Guy("", R"("name": "Puppet", "postion": [0, 0, 0])"), "Guy/Puppet", "postion", "one of the object keys"),
    InT("ObjectWithoutName", Guy("", R"("layer": 1)"), "Guy/children[0]", "name", "a name"),
    InT("NameWithASlash", Guy("", R"("name": "A/B")"), "Guy/children[0]", "name", "without '/'"),
    InT("BadScale", Guy("", R"("name": "Puppet", "scale": "big")"), "Guy/Puppet", "scale", "an array of 3 numbers"),
    // templates inside templates
    {"TemplateIncludingItself",
     {{"templates/a", R"({"template": {"name": "A", "children": [{"template": "templates/b"}]}})"},
      {"templates/b", R"({"template": {"name": "B", "children": [{"template": "templates/a"}]}})"}},
     "templates/a", "assets/templates/b.json", "B/children[0]", "template", "(cycle: templates/a -> templates/b -> templates/a)"},
    {"TemplateWithComponentsToo", {{"templates/other", Guy("")}, {kT, Guy("", R"("template": "templates/other", "components": [])")}},
     kT, kFile, "Guy/children[0]", "components", "nothing beside \"template\""},
    InT("TemplateOfAMissingFile", Guy("", R"("template": "templates/gone")"), "Guy/children[0]", "template", "a file at "),
    // asset files
    {"AssetOfAnUnknownType", {{"settings/s", R"({"type": "Settin", "power": 1})"}}, "settings/s", kSetting, "", "type", "a registered asset type, not \"Settin\""},
    {"AssetFieldOfTheWrongType", {{"settings/s", R"({"type": "Setting", "power": [1]})"}}, "settings/s", kSetting, "", "power", "a number"},
    {"AssetUnknownField", {{"settings/s", R"({"type": "Setting", "powr": 1})"}}, "settings/s", kSetting, "", "powr", "a declared field (power, gait)"},
    // scene files
    {"SceneKeyWithoutReader", {{"scenes/s", R"({"scene": "S", "objects": [], "weather": 1})"}}, "scene:scenes/s", kScene, "", "weather", "a scene key with a reader"},
    {"SceneReferenceToNothing",
     {{"scenes/s", R"({"scene": "S", "objects": [
        {"name": "Player", "components": [{"type": "Probe", "target": "UI/Timer"}]},
        {"name": "UI", "children": [{"name": "Clock"}]}]})"}},
     "scene:scenes/s", kScene, "Player", "Probe.target", "starting with a top-level object's name, but nothing is at \"UI/Timer\""},
    {"SceneObjectThatIsNotAnObject", {{"scenes/s", R"({"scene": "S", "objects": [{"name": "A"}, 3]})"}}, "scene:scenes/s", kScene, "", "objects[1]", "an object node"},
};
// clang-format on

class BrokenFiles : public ContentTest, public ::testing::WithParamInterface<BrokenFile> {};

// Runs once for each entry of kBroken, with the fixture's new engine, cleared assets and empty
// hook log each time. The files are written, the load is tried, and then both the error and the
// state of the world are checked.
TEST_P(BrokenFiles, AreRefusedNamingWhereAndWhatAndLeaveNothingBehind) {
    const BrokenFile& c = GetParam();
    // May write nothing, as for MissingFile, or several files where the fault only shows when one
    // refers to another.
    for (const auto& [path, text] : c.files) Write(path, text);
    // One object that was there before the load. With it, the count below tells a load that added
    // nothing from one that also cleared the world.
    World::Get().CreateObject("Bystander");

    // Only a ContentError is turned into a value here. An exception of another type passes through
    // and fails the test, so a broken file must be refused with the right type as well.
    const std::optional<ContentError> refused = Refusal(c);
    // Has to be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(refused) << "loaded without an error";
    const ContentError& e = *refused;
    // File, object path and field must match in full, and an empty string in the table demands
    // that the error leaves that part empty.
    EXPECT_EQ(e.file(), c.file);
    EXPECT_EQ(e.objectPath(), c.object);
    EXPECT_EQ(e.field(), c.field);
    // Only a part is compared, so a case can give the telling words and leave out the rest, as "a
    // file at " does with the path that follows.
    EXPECT_NE(e.expected().find(c.expected), std::string::npos) << e.expected();
    const std::string what = e.what();
    // The message has to carry the same parts as the accessors. An empty part is found in any
    // string, so cases without an object or field pass that step.
    for (const std::string& part : {c.file, c.object, c.field, c.expected})
        EXPECT_NE(what.find(part), std::string::npos) << what << "\nlacks: " << part;
    // Mover and Probe log their hooks, so an empty log shows that none of them woke, not even on
    // an object that was destroyed again before the error came out.
    EXPECT_TRUE(hooks.empty());
    // The one object is the bystander, which was given no components, hence the zero on the next
    // line.
    EXPECT_EQ(World::Get().objectCount(), 1u);
    EXPECT_EQ(World::Get().componentCount(), 0u);
}

// The entry's name becomes the end of the test's name in place of an index. GoogleTest needs these
// to be unique and made of letters, digits and underscores, so a new entry in kBroken must keep to
// that.
INSTANTIATE_TEST_SUITE_P(Content, BrokenFiles, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentTest, AMessageReadsAsFileObjectFieldAndExpectation) {
    // Built by hand from file, object path, field and expectation, so the wording is tested
    // without a load.
    const ContentError e("assets/templates/rival.json", "Guy/Puppet/Hips", "Probe.target",
                         "an object with a Mover");
    // Compares the whole text. The table of broken files only looks for parts of it, so order,
    // quotes and punctuation are held here.
    EXPECT_STREQ(e.what(),
                 "assets/templates/rival.json, object \"Guy/Puppet/Hips\", field \"Probe.target\": "
                 "expected an object with a Mover");
}

// A Ref names an object by its path, and an asset file has no object tree to look in. The load
// must say so instead of leaving the reference empty.
TEST_F(ContentTest, AnAssetFileCannotReferToObjects) {
    struct Pointer : Asset {
        Ref<Transform> where;
        void Fields(FieldVisitor& v) override { v("where", where); }
    };
    // The name has to equal the "type" in the file below, or the load would be refused for an
    // unknown type before it came to the field.
    TypeRegistry::RegisterAsset<Pointer>("Pointer");
    Write("settings/p", R"({"type": "Pointer", "where": "Puppet"})");
    try {
        Assets::Load("settings/p");
        // Reached only when the load went through.
        FAIL();
    } catch (const ContentError& e) {
        // The bare field name, without a type in front: a component's field reads "Probe.target",
        // an asset's just "where".
        EXPECT_EQ(e.field(), "where");
        EXPECT_NE(e.expected().find("no objects"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace engine::content_test
