// The group follower: its goal and glide, the only-player choice across runs through the
// stored preference, and its two toggles.

#include "toolkit/camera/camera_follower_center.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/scene/content_fields.h"
#include "tests/support/temp_dir.h"
#include "tests/toolkit/camera/camera_fixture.h"

namespace Korvel::camera_test {
namespace {

using engine::Prefs;
// The rig reads and writes its choice under this key; tests that store a value before NewRun work
// only while both sides spell it alike.
constexpr std::string_view kKey = "cameraOnlyPlayer";

// The centre at (0, 0, 10) and the player at (10, 0, 0): midway is (5, 0, 5).
const engine::Vector3 kCenter{0, 0, 10};
const engine::Vector3 kPlayer{10, 0, 0};
const engine::Vector3 kMidway{5, 0, 5};

// Each NewRun builds the scene anew and points these members at the new objects, so a test must
// not go on using an object or component it took before the call.
class FollowerTest : public ::testing::Test {
  protected:
    void SetUp() override { NewRun(); }
    void TearDown() override {
        engine::ResetEngine();
        // Later tests must not write into this folder once it is gone.
        Prefs::UseFile(temp_ / "after.json");
    }

    // A new run: an empty scene, the preferences read back from their file, then the rig
    // wired to a camera, both toggles, the centre and the player; its first frame not run.
    void NewRun() {
        engine::ResetEngine();
        // Names the same file each time, so a choice stored in one run is what the next one reads.
        Prefs::UseFile(temp_ / "prefs.json");
        cam = &world.CreateObject("Virtual Camera").AddComponent<engine::VirtualCamera>();
        onlyToggle = &world.CreateObject("ToggleOnlyPlayer").AddComponent<engine::Toggle>();
        moveToggle = &world.CreateObject("ToggleMove").AddComponent<engine::Toggle>();
        rig = &world.CreateObject("CameraFollowerCenter").AddComponent<CameraFollowerCenter>();
        center = &Spot("Center", kCenter);
        player = &Spot("Player", kPlayer);
        // Wired before any frame runs, because the rig takes up its camera and toggles in its
        // first frame. Until then a test can still change or clear these fields.
        rig->myCamera = cam;
        rig->toggle = onlyToggle;
        rig->moveToggle = moveToggle;
        rig->center = center;
        rig->player = player;
    }

    engine::Transform& Spot(const char* name, const engine::Vector3& at) {
        engine::Transform& t = world.CreateObject(name).transform();
        t.position(at);
        return t;
    }

    // Sets fields as the scene file does, for those the editor alone may set.
    void Author(const nlohmann::json& fields) {
        // OnlyPlayer(bool) would also store the choice, so a scene's value goes in through Fields,
        // with the file and object path a scene load would give.
        const std::string file = "scenes/test", path = "CameraFollowerCenter";
        const engine::content::FieldSource source{file, path, nullptr};
        engine::content::JsonFieldReader reader(
            fields, engine::content::JsonFieldReader::Shape::Object, source, "");
        // Keys left out of the JSON must keep their values: NewRun has already wired the
        // references, and the tests still need them afterwards.
        rig->Fields(reader);
    }

    // With the default smooth, a frame closes 30 * 1/60 = 0.5 of the gap. Sixty such frames leave
    // 2^-60 of it, far below the 1e-4 that Near allows.
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) world.Frame(dt);
    }
    // Long enough for the default glide to close any gap of these scenes.
    void Settle() { Frames(60); }
    engine::Vector3 RigAt() const { return rig->transform().position(); }
    // An absent key gives nullopt, so a test can tell a choice never stored from a stored 0.
    std::optional<int> Stored() const {
        if (!Prefs::HasKey(kKey)) return std::nullopt;
        return Prefs::GetInt(kKey);
    }

    engine::World& world = engine::World::Get();
    engine::VirtualCamera* cam = nullptr;
    engine::Toggle* onlyToggle = nullptr;
    engine::Toggle* moveToggle = nullptr;
    CameraFollowerCenter* rig = nullptr;
    engine::Transform* center = nullptr;
    engine::Transform* player = nullptr;

  private:
    // Lasts for the whole test, so the preferences carry over from one NewRun to the next but not
    // into another test.
    engine::test::TempDir temp_;
};

using Follower = FollowerTest;

TEST_F(Follower, TheFirstFrameHandsTheRigToTheCameraAndShowsBothChoices) {
    moveToggle->isOn(false);  // the toggles' own state does not count, the rig's does
    Frames(1);
    EXPECT_EQ(cam->Follow(), &rig->transform());
    EXPECT_EQ(cam->LookAt(), &rig->transform());
    EXPECT_EQ(&CameraFollowerCenter::Instance(), rig);
    // Nothing is stored and the rig's fields have their defaults, so only-player shows off. The
    // move toggle, switched off above, is on again because the rig's start is true.
    EXPECT_FALSE(onlyToggle->isOn());
    EXPECT_TRUE(moveToggle->isOn());
    EXPECT_TRUE(rig->start);
    EXPECT_EQ(Stored(), std::nullopt) << "a start stores nothing";
}

// The order of precedence: a temporary target first, then the player alone if that is chosen, then
// the midpoint of centre and player. Without a player the centre is the goal, even with
// only-player on.
TEST_F(Follower, TheGoalIsMidwayThePlayerAloneOrTheCentreAndATemporaryTargetReplacesIt) {
    struct Case {
        const char* name;
        bool withPlayer;
        bool onlyPlayer;
        bool withTemporary;
        engine::Vector3 goal;
    };
    const engine::Vector3 temporaryAt{-4, 2, 0};
    const Case cases[] = {
        {"midway", true, false, false, kMidway},
        {"only the player", true, true, false, kPlayer},
        {"no player: the centre", false, false, false, kCenter},
        {"no player to be alone with: the centre", false, true, false, kCenter},
        {"temporary over midway", true, false, true, temporaryAt},
        {"temporary over the player", true, true, true, temporaryAt},
        {"temporary over the centre", false, false, true, temporaryAt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewRun();
        if (!c.withPlayer) rig->player = nullptr;
        if (c.withTemporary) rig->temporary = &Spot("Rival", temporaryAt);
        // Changes the choice without storing it. A stored one would reach the later cases, since
        // NewRun keeps the preference file.
        if (c.onlyPlayer) rig->CacheOnlyPlayer();
        Settle();
        EXPECT_TRUE(Near(RigAt(), c.goal));
    }
}

TEST_F(Follower, ClearingTheTemporaryTargetGlidesBackAndADestroyedOneCountsAsUnset) {
    engine::Transform& rival = Spot("Rival", {-4, 0, 0});
    rig->temporary = &rival;
    Settle();
    ASSERT_TRUE(Near(RigAt(), rival.position()));
    rig->temporary = nullptr;
    Settle();
    EXPECT_TRUE(Near(RigAt(), kMidway));

    rig->temporary = &rival;
    Settle();
    // The field is not cleared this time: the reference to the destroyed object must read as unset
    // by itself, which brings the goal back to midway.
    world.Destroy(rival.gameObject());
    Settle();
    EXPECT_TRUE(Near(RigAt(), kMidway));
}

// A centre is the condition for moving at all. Neither a temporary target nor the player alone can
// stand in for it.
TEST_F(Follower, WithoutACentreTheRigStaysWhateverElseIsSet) {
    rig->center = nullptr;
    rig->temporary = &Spot("Rival", {-4, 0, 0});
    rig->CacheOnlyPlayer();
    Settle();
    EXPECT_TRUE(Near(RigAt(), {0, 0, 0}));

    // A destroyed centre counts as none: the rig stops where it was.
    NewRun();
    // One frame closes half the gap and leaves the rig at (2.5, 0, 2.5), short of every goal, so
    // any further movement would be seen.
    Frames(1);
    const engine::Vector3 halfway = RigAt();
    // The centre must be gone before the next frame, as one more step towards midway would take
    // the rig off the recorded spot.
    world.DestroyImmediate(center->gameObject());
    Settle();
    EXPECT_TRUE(Near(RigAt(), halfway));
}

// The share of the gap closed in a frame is smooth * frame * time scale, held between 0 and 1.
TEST_F(Follower, GlidesBySmoothTimesTheFrameClampedToOne) {
    struct Case {
        float smooth;
        float frame;
        float timeScale;
        float share;  // of the gap closed in one frame
    };
    // 30 * 1/120 is 0.25. 30 * 0.2 = 6 and 10 * 0.25 = 2.5 are cut to 1, so a long frame lands on
    // the goal instead of beyond it. -30 * 1/60 = -0.5 is raised to 0, so the rig never backs
    // away.
    const Case cases[] = {
        {30, 1 / 60.f, 1, 0.5f}, {30, 1 / 120.f, 1, 0.25f}, {30, 1 / 30.f, 1, 1},
        {30, 0.2f, 1, 1},        {10, 0.25f, 1, 1},         {0, 1 / 60.f, 1, 0},
        {-30, 1 / 60.f, 1, 0},   {30, 1 / 60.f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "smooth " << c.smooth << ", frame " << c.frame
                                        << ", time scale " << c.timeScale);
        NewRun();
        rig->smooth = c.smooth;
        engine::Time::timeScale(c.timeScale);
        Frames(1, c.frame);
        // The rig starts at the origin, so a share of the gap is the same share of kMidway.
        EXPECT_TRUE(Near(RigAt(), kMidway * c.share));
        Frames(1, c.frame);
        // Every frame takes its share of what is left, not of the whole way: with 0.25, two frames
        // make 1 - 0.75 * 0.75 = 0.4375.
        EXPECT_TRUE(Near(RigAt(), kMidway * (1 - (1 - c.share) * (1 - c.share))));
    }
}

TEST_F(Follower, SwitchingTheMoveToggleOffFreezesTheRigAndOnResumesTheGlide) {
    Frames(1);
    ASSERT_TRUE(Near(RigAt(), kMidway * 0.5f));
    // This setter notifies the rig at once; start has changed before another frame runs.
    moveToggle->isOn(false);
    EXPECT_FALSE(rig->start);
    Frames(30);
    EXPECT_TRUE(Near(RigAt(), kMidway * 0.5f));
    moveToggle->isOn(true);
    EXPECT_TRUE(rig->start);
    Frames(1);
    // Half of the remaining half, 0.5 + 0.25. The 30 frozen frames must not be made up for.
    EXPECT_TRUE(Near(RigAt(), kMidway * 0.75f));
}

TEST_F(Follower, AStartFieldOfFalseHoldsTheRigFromTheFirstFrameAndShowsOnTheToggle) {
    // Set before the first frame, so the rig's value reaches the toggle and not the other way
    // round.
    rig->start = false;
    Settle();
    EXPECT_FALSE(moveToggle->isOn());
    EXPECT_TRUE(Near(RigAt(), {0, 0, 0}));
    moveToggle->isOn(true);
    Settle();
    EXPECT_TRUE(Near(RigAt(), kMidway));
}

// -------------------------------------------------------------------- the only-player choice

TEST_F(Follower, TheStoredChoiceAndTheSceneFieldDecideTheStart) {
    struct Case {
        const char* name;
        std::optional<int> stored;  // "cameraOnlyPlayer", absent when empty
        bool sceneField;            // onlyPlayer as the scene sets it
        bool onlyPlayer;
    };
    // Either source is enough: a stored value above 0 or a true in the scene. A false in the scene
    // therefore does not undo a stored 1, just as a stored 0 does not undo the scene's true.
    const Case cases[] = {
        {"nothing stored", {}, false, false},
        {"stored 0", 0, false, false},
        {"stored 1", 1, false, true},
        {"any value above 0 counts", 5, false, true},
        {"a negative value does not", -1, false, false},
        {"the scene's true wins over a stored 0", 0, true, true},
        {"the scene's true with nothing stored", {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            Prefs::SetInt(kKey, *c.stored);
        else
            Prefs::DeleteKey(kKey);
        // Comes after the preference is set, because it reads the file back: the stored value
        // takes the same way as between two real runs.
        NewRun();
        // Must come before the first frame, where the field and the stored value are combined.
        // With 1 stored, this false is still overruled there.
        Author({{"onlyPlayer", c.sceneField}});
        Settle();
        EXPECT_EQ(rig->OnlyPlayer(), c.onlyPlayer);
        EXPECT_EQ(onlyToggle->isOn(), c.onlyPlayer);
        EXPECT_TRUE(Near(RigAt(), c.onlyPlayer ? kPlayer : kMidway));
        EXPECT_EQ(Stored(), c.stored) << "a start stores nothing";
    }
}

TEST_F(Follower,
       TurningTheToggleOffStoresZeroAndTheNextStartAimsMidwayUnlessTheSceneSaysOtherwise) {
    Prefs::SetInt(kKey, 1);
    NewRun();
    Frames(1);
    ASSERT_TRUE(onlyToggle->isOn());

    // The rig has listened since its first frame, so this one call changes both its choice and the
    // stored value.
    onlyToggle->isOn(false);
    EXPECT_FALSE(rig->OnlyPlayer());
    EXPECT_EQ(Stored(), 0);
    Settle();
    EXPECT_TRUE(Near(RigAt(), kMidway));

    NewRun();
    Settle();
    EXPECT_FALSE(rig->OnlyPlayer());
    EXPECT_FALSE(onlyToggle->isOn());
    EXPECT_TRUE(Near(RigAt(), kMidway));

    // The stored value is still 0 here; the scene's true wins over it.
    NewRun();
    Author({{"onlyPlayer", true}});
    Settle();
    EXPECT_TRUE(rig->OnlyPlayer());
    EXPECT_TRUE(Near(RigAt(), kPlayer));

    // From then on a change through the toggle is stored again.
    onlyToggle->isOn(false);
    // The toggle already showed the scene's true, so it goes off and on again: the 1 has to be
    // stored by a change the rig hears.
    onlyToggle->isOn(true);
    EXPECT_EQ(Stored(), 1);
    NewRun();
    Frames(1);
    EXPECT_TRUE(rig->OnlyPlayer());
}

TEST_F(Follower, OnlyPlayerStoresTheChoiceAndShowsItOnTheToggleWhichTellsItsListenersOnce) {
    struct Case {
        const char* name;
        bool firstFrameFirst;  // the rig listens to the toggle by then
        bool value;
    };
    const Case cases[] = {
        {"on, after the first frame", true, true},
        {"off, after the first frame", true, false},
        {"on, before the first frame", false, true},
        {"off, before the first frame", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs::DeleteKey(kKey);
        NewRun();
        if (c.firstFrameFirst) Frames(1);
        // Starts the toggle at the opposite value, so the call under test brings a real change;
        // doing it without notice keeps the rig's own handler from storing anything during the
        // set-up.
        onlyToggle->SetIsOnWithoutNotify(!c.value);
        std::vector<bool> heard;
        // Added after the set-up, so heard holds only what OnlyPlayer causes. It is captured by
        // reference, so this toggle must not change once the iteration is over.
        onlyToggle->onValueChanged().AddListener([&](bool on) { heard.push_back(on); });

        rig->OnlyPlayer(c.value);
        EXPECT_EQ(rig->OnlyPlayer(), c.value);
        EXPECT_EQ(Stored(), c.value ? 1 : 0);
        EXPECT_EQ(onlyToggle->isOn(), c.value);
        // One notice, whether or not the rig is listening as well. A second entry would mean that
        // the rig's handler had set the toggle off again.
        EXPECT_EQ(heard, std::vector<bool>{c.value});
    }
}

TEST_F(Follower, CacheOnlyPlayerSwitchesForThisRunAloneAndLeavesTheStoredChoiceAndTheToggle) {
    // Both start with the choice off, but they are kept apart because the stored state must come
    // back unchanged: an absent key must not turn into a 0.
    for (const std::optional<int> stored : {std::optional<int>{}, std::optional<int>{0}}) {
        SCOPED_TRACE(stored ? "stored 0" : "nothing stored");
        if (stored)
            Prefs::SetInt(kKey, *stored);
        else
            Prefs::DeleteKey(kKey);
        NewRun();
        Frames(1);
        rig->CacheOnlyPlayer();
        EXPECT_TRUE(rig->OnlyPlayer());
        // The toggle still shows off while the rig follows the player alone: the call goes past
        // the toggle, and so past the storing that a change there brings.
        EXPECT_FALSE(onlyToggle->isOn());
        EXPECT_EQ(Stored(), stored);
        Settle();
        EXPECT_TRUE(Near(RigAt(), kPlayer));

        NewRun();
        Settle();
        EXPECT_FALSE(rig->OnlyPlayer());
        EXPECT_TRUE(Near(RigAt(), kMidway));
    }
}

TEST_F(Follower, CacheOnlyPlayerBeforeTheFirstFrameHoldsThroughItAndShowsOnTheToggle) {
    // Made this early, the choice does reach the toggle, since the first frame sets it from the
    // rig. That update must not be stored like a change made through the toggle.
    rig->CacheOnlyPlayer();
    Frames(1);
    EXPECT_TRUE(rig->OnlyPlayer());
    EXPECT_TRUE(onlyToggle->isOn());
    EXPECT_EQ(Stored(), std::nullopt);
}

TEST_F(Follower, ARigThatIsGoneNoLongerHearsItsToggles) {
    // Lets the rig attach to its toggles first; without this frame there would be no listener to
    // outlive it.
    Frames(1);
    world.DestroyImmediate(rig->gameObject());
    onlyToggle->isOn(true);
    moveToggle->isOn(false);
    // A handler still attached would have stored 1 when the toggle went on.
    EXPECT_EQ(Stored(), std::nullopt);
}

TEST_F(Follower, AMissingToggleOrCameraIsReportedAndTheRestStillWorks) {
    struct Case {
        const char* missing;
        void (*clear)(CameraFollowerCenter&);
    };
    const Case cases[] = {
        {"toggle", [](CameraFollowerCenter& r) { r.toggle = nullptr; }},
        {"moveToggle", [](CameraFollowerCenter& r) { r.moveToggle = nullptr; }},
        {"myCamera", [](CameraFollowerCenter& r) { r.myCamera = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // Makes the player the goal, so that the checks below also show that the stored choice is
        // read despite the missing reference.
        Prefs::SetInt(kKey, 1);
        NewRun();
        c.clear(*rig);
        // Opened before the first frame, so that what the rig reports while starting is captured.
        engine::LogCapture log;
        Settle();
        const bool reported =
            std::any_of(log.entries().begin(), log.entries().end(), [&](const engine::LogEntry& e) {
                // Both the rig's name in quotes and the field must be in the same error. The space
                // before the field's name makes it match only at the start of a word.
                return e.level == engine::LogLevel::Error &&
                       e.text.find("\"CameraFollowerCenter\"") != std::string::npos &&
                       e.text.find(std::string(" ") + c.missing) != std::string::npos;
            });
        EXPECT_TRUE(reported);
        EXPECT_TRUE(rig->OnlyPlayer());
        EXPECT_TRUE(Near(RigAt(), kPlayer));
        // Each case has cleared one of the three references, so every check is made only where its
        // reference is still set.
        if (rig->toggle) {
            EXPECT_TRUE(onlyToggle->isOn());
        }
        if (rig->myCamera) {
            EXPECT_EQ(cam->Follow(), &rig->transform());
        }
        if (rig->moveToggle) {
            moveToggle->isOn(false);
            EXPECT_FALSE(rig->start);
        }
    }
}

}  // namespace
}  // namespace Korvel::camera_test
