// The level settings file: read with its defaults, and refused when its match could not
// be played.

#include <memory>
#include <string>

#include "engine/scene/registry.h"
#include "game/match/match_types.h"
#include "match_fixture.h"

namespace match_test {
namespace {

// Writes small LevelSetting files under a temporary asset root and loads them through the asset
// system. Good files are checked for their default length and resolved templates, bad ones for the
// ContentError that names the offending field. SetUp must register the types and add both
// templates before a file refers to them.
class LevelSettingFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterMatchTypes();
        // The asset root is shared by the whole process, so TearDown has to put this one back.
        savedRoot_ = engine::Assets::Root();
        engine::Assets::SetRoot(temp_ / "assets");
        std::filesystem::create_directories(temp_ / "assets" / "settings");
        // Paths of their own, for every run: the asset cache lives as long as the process.
        static int run = 0;
        // The first run uses match_setting_1, the next match_setting_2, so a cached asset from an
        // earlier test is never returned for the same path.
        prefix_ = "match_setting_" + std::to_string(++run);
        engine::Assets::Add(prefix_ + "/player", StandInGuyTemplate("Player"));
        engine::Assets::Add(prefix_ + "/rival", StandInGuyTemplate("Rival"));
    }
    void TearDown() override { engine::Assets::SetRoot(savedRoot_); }

    // Writes settings/<name>.json with the given fields and loads it.
    LevelSetting& Load(const std::string& name, const std::string& fields) {
        const std::string path = "settings/" + prefix_ + name;
        // The fields are pasted right after the type, so a non-empty argument must begin with a
        // comma, as the result of Guys() does.
        engine::test::WriteFile(temp_ / "assets" / (path + ".json"),
                                R"({"type": "LevelSetting")" + fields + "}");
        return engine::Assets::Load<LevelSetting>(path);
    }
    std::string Guys() const {
        return R"(, "Player": ")" + prefix_ + R"(/player", "NPC": ")" + prefix_ + R"(/rival")";
    }

    std::string prefix_;

  private:
    engine::test::TempDir temp_;
    std::filesystem::path savedRoot_;
};

TEST_F(LevelSettingFileTest, AFileWithoutALengthPlaysThreeMinutesWithItsTwoGuys) {
    const LevelSetting& setting = Load("default", Guys());
    EXPECT_EQ(setting.levelTime, 3);
    ASSERT_NE(setting.Player, nullptr);
    ASSERT_NE(setting.NPC, nullptr);
    EXPECT_EQ(setting.Player->name(), "Player");
    EXPECT_EQ(setting.NPC->name(), "Rival");
}

TEST_F(LevelSettingFileTest, AMatchOfZeroOrFewerMinutesIsRefusedNamingTheFileAndTheField) {
    for (int minutes : {0, -2}) {
        SCOPED_TRACE(minutes);
        // Gives length0 and length2, a separate file for each value.
        const std::string name = "length" + std::to_string(-minutes);
        try {
            Load(name, R"(, "levelTime": )" + std::to_string(minutes) + Guys());
            // Reached only when Load returns without throwing.
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            EXPECT_NE(e.file().find("settings/" + prefix_ + name + ".json"), std::string::npos)
                << e.file();
            EXPECT_EQ(e.field(), "levelTime");
            EXPECT_EQ(e.expected(),
                      "a match length of at least 1 minute, not " + std::to_string(minutes));
        }
    }
}

TEST_F(LevelSettingFileTest, AFileWithoutTheRivalTemplateIsRefused) {
    try {
        // Only the player's template is given, so the missing field is NPC.
        Load("lonely", R"(, "Player": ")" + prefix_ + R"(/player")");
        ADD_FAILURE() << "loaded";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.field(), "NPC");
    }
}

}  // namespace
}  // namespace match_test
