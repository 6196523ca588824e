// Particle systems: emission over time and at once, life with size and colour over it,
// motion, stopping, the object's switch, the space they live in, the renderer's switch,
// their own random streams, the allocation-free step, and their content fields.

#include "engine/render/particle_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/render_types.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand with C linkage, so that it links to the sanitizer runtime's own function. It
// returns 0 when the hooks were not taken, and the allocation test then skips.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace engine::testing {
namespace {

// Frames of 1/64 s: sums of them are exact in binary, so one second is exactly 64 frames
// and counts and ages have no rounding to allow for.
constexpr float kFrame = 1.0f / 64;

// Particles that stand still and outlive every test, emitted only when a test asks.
ParticleSettings Still() {
    // Fields not set here keep their defaults. The long lifetime keeps counts free of deaths, and
    // zero speed and radius put each particle exactly at the emitter.
    ParticleSettings s;
    s.emissionRate = 0;
    s.lifetime = {100, 100};
    s.startSpeed = {0, 0};
    s.shape.radius = 0;
    return s;
}

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_LE(glm::length(actual - expected), tolerance)
        << "at (" << actual.x << ", " << actual.y << ", " << actual.z << "), expected ("
        << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The spans are views into a system's storage, which the next frame may change. A copy can be kept
// across frames, and vectors compare with == where spans do not.
std::vector<Vector3> Copy(std::span<const Vector3> s) {
    return {s.begin(), s.end()};
}

// The cases of the tables below print as their names when one fails.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
// GoogleTest finds this by argument-dependent lookup, as the case structs share its namespace. The
// constraint keeps it away from types without a name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Particles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes first because it leaves the simulation switch off; thrown the other way
        // round, no particle would ever step.
        ResetEngine();
        ParticleSystem::SetSimulating(true);
    }
    void TearDown() override { ResetEngine(); }

    // Bound once, when the fixture is built, and used after later resets too, so it relies on
    // ResetEngine keeping the same World object.
    World& world = World::Get();

    // A system whose object is switched on once it is set up, as the game's effect objects
    // are: it plays then if `s` says playOnEnable.
    ParticleSystem& Make(const ParticleSettings& s, const Vector3& at = {0, 0, 0},
                         Transform* parent = nullptr) {
        GameObject& o = world.CreateObject("ps", parent);
        o.transform().position(at);
        // Off before the component is added: otherwise it would be enabled with default settings
        // and could start playing before `s` is in place.
        o.SetActive(false);
        ParticleSystem& ps = o.AddComponent<ParticleSystem>();
        // A copy, so a test may go on changing its `s` for the next system without touching this
        // one.
        ps.settings = s;
        o.SetActive(true);
        return ps;
    }

    void Frames(int n, float frame = kFrame) {
        for (int i = 0; i < n; ++i) world.Frame(frame);
    }
};

// ---------------------------------------------------------------- emission

struct RateCase {
    // Also becomes the test's name in the suite, so it has to be unique and made of letters and
    // digits.
    const char* name;
    float rate;   // particles per second
    float frame;  // seconds
    float seconds;
    int expected;
    // How far the count may be off, in particles. Zero for frames of 1/64 s, whose sums are exact.
    int slack;  // frames of 1/60 s do not add up to exactly one second
};

const RateCase kRates[] = {
    {"TwentyForOneSecond", 20, kFrame, 1, 20, 0},
    {"TwentyAtSixtyFramesASecond", 20, 1.0f / 60, 1, 20, 1},
    {"FractionalRate", 7.5f, kFrame, 2, 15, 0},
    {"HundredAtThirtyFramesASecond", 100, 1.0f / 30, 0.5f, 50, 1},
    {"SlowerThanOneAFrame", 0.5f, kFrame, 3, 1, 0},
};

class EmissionRate : public Particles, public ::testing::WithParamInterface<RateCase> {};

TEST_P(EmissionRate, EmitsTheRateTimesTheTime) {
    const RateCase& c = GetParam();
    ParticleSettings s = Still();
    s.emissionRate = c.rate;
    ParticleSystem& ps = Make(s);
    // Adding a half rounds to the nearest frame: a quotient of 59.99 must give 60 frames, where
    // plain truncation would give 59.
    Frames(static_cast<int>(c.seconds / c.frame + 0.5f), c.frame);
    // At 7.5 a second, a frame of 1/64 s is worth about 0.12 of a particle, so the fraction has to
    // carry over from frame to frame: after 128 frames it makes 15. At 0.5 a second, 3 s are worth
    // 1.5 and only the whole one is out.
    EXPECT_NEAR(ps.particleCount(), c.expected, c.slack);
}

INSTANTIATE_TEST_SUITE_P(Particles, EmissionRate, ::testing::ValuesIn(kRates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Particles, PlayEmitsTheBurstAtTheNextStepAndPlayingAgainRestarts) {
    ParticleSettings s = Still();
    s.burst = 12;
    s.playOnEnable = false;
    ParticleSystem& ps = Make(s);
    // With playOnEnable off, switching the object on starts nothing, however many frames pass.
    Frames(4);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0);

    ps.Play();
    EXPECT_TRUE(ps.isPlaying());
    // Play only readies the burst; the particles appear in the next step.
    EXPECT_EQ(ps.particleCount(), 0);
    Frames(1);
    EXPECT_EQ(ps.particleCount(), 12);
    Frames(10);
    EXPECT_EQ(ps.particleCount(), 12);

    // Playing while already playing starts over and earns a new burst, but keeps the living: 12 +
    // 12 = 24.
    ps.Play();
    Frames(1);
    EXPECT_EQ(ps.particleCount(), 24);
    // Emit adds its particles at once, without waiting for a frame.
    ps.Emit(5);
    EXPECT_EQ(ps.particleCount(), 29);
}

struct CapCase {
    const char* name;
    int burst;
    float rate;
    int frames;
};

TEST_F(Particles, MaxParticlesCapsEveryWayOfEmitting) {
    // Each case would pass the cap of 15 if left alone: a burst of 40, 100 a second for one
    // second, and 10 plus half a second at 50, which is 35.
    const CapCase cases[] = {
        {"Burst", 40, 0, 1}, {"Rate", 0, 100, 64}, {"BurstAndRate", 10, 50, 32}};
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSettings s = Still();
        s.maxParticles = 15;
        s.burst = c.burst;
        s.emissionRate = c.rate;
        ParticleSystem& ps = Make(s);
        Frames(c.frames);
        EXPECT_EQ(ps.particleCount(), 15);
        // At the cap the whole request is dropped, and no older particle makes room for a new one
        // in the count.
        ps.Emit(50);
        EXPECT_EQ(ps.particleCount(), 15);
    }
}

TEST_F(Particles, MaxParticlesMayChangeBetweenEmissions) {
    ParticleSettings s = Still();
    s.maxParticles = 15;
    s.playOnEnable = false;
    ParticleSystem& ps = Make(s);
    // Emit works on a system that is not playing.
    ps.Emit(50);
    EXPECT_EQ(ps.particleCount(), 15);
    // The cap is read again at each emission. Raised to 30 it leaves room for 15 of the next 50;
    // lowered to 10 it cuts the 30 living ones down, even though only one more is asked for.
    ps.settings.maxParticles = 30;
    ps.Emit(50);
    EXPECT_EQ(ps.particleCount(), 30);
    EXPECT_EQ(ps.positions().size(), 30u);
    ps.settings.maxParticles = 10;
    ps.Emit(1);
    EXPECT_EQ(ps.particleCount(), 10);
}

TEST_F(Particles, ANonLoopingSystemEmitsForItsDurationOnly) {
    ParticleSettings s = Still();
    s.looping = false;
    s.duration = 0.5f;
    s.emissionRate = 20;
    ParticleSystem& ps = Make(s);
    // The duration of 0.5 s is 32 frames: the system still plays after 31 and stops itself in the
    // next, with 20 * 0.5 = 10 particles out.
    Frames(31);
    EXPECT_TRUE(ps.isPlaying());
    Frames(1);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 10);
    // Another second adds none, and with lifetimes of 100 s none of the ten dies either.
    Frames(64);
    EXPECT_EQ(ps.particleCount(), 10);

    // A one-shot (the rush's puff): its burst, and a second one each time it plays.
    ParticleSettings puff = Still();
    puff.looping = false;
    puff.duration = 0.25f;
    puff.burst = 8;
    ParticleSystem& shot = Make(puff);
    Frames(1);
    EXPECT_EQ(shot.particleCount(), 8);
    EXPECT_TRUE(shot.isPlaying());
    // With the frame above this makes 16, the whole 0.25 s. The end of the duration stops emission
    // but leaves the eight particles alive.
    Frames(15);
    EXPECT_FALSE(shot.isPlaying());
    shot.Play();
    Frames(1);
    EXPECT_EQ(shot.particleCount(), 16);
}

// ---------------------------------------------------------------- life

TEST_F(Particles, ParticlesDieWhenTheirTimeIsUp) {
    ParticleSettings s = Still();
    s.burst = 5;
    s.lifetime = {0.5f, 0.5f};
    // Both systems start in the same frame, so one run of frames serves both: `exact` pins the
    // very frame of death, `spread` the distribution.
    ParticleSystem& exact = Make(s);
    s.burst = 400;
    s.maxParticles = 400;
    s.lifetime = {0.25f, 0.75f};
    ParticleSystem& spread = Make(s);

    Frames(1);  // emitted, at age 0
    EXPECT_EQ(exact.particleCount(), 5);
    Frames(15);  // 0.234 s
    EXPECT_EQ(spread.particleCount(), 400);
    Frames(16);  // 0.484 s
    EXPECT_EQ(exact.particleCount(), 5);
    // Age 32/64 equals the lifetime of 0.5 s, and that is already the end: a particle dies on
    // reaching its lifetime, not on passing it.
    Frames(1);  // 0.5 s
    EXPECT_EQ(exact.particleCount(), 0);
    // Lifetimes uniform in [0.25, 0.75]: about half are gone.
    EXPECT_GT(spread.particleCount(), 120);
    // The count should lie near 200 with a standard deviation of about 10, so a band of 80 either
    // way does not hang on the random draw.
    EXPECT_LT(spread.particleCount(), 280);
    Frames(16);  // 0.75 s
    EXPECT_EQ(spread.particleCount(), 0);
}

TEST_F(Particles, SizeAndColourGoFromStartToEndOverLife) {
    ParticleSettings s = Still();
    s.burst = 1;
    // A life of 64 frames makes the age in frames over 64 the share of life used up.
    s.lifetime = {1, 1};
    s.startSize = 0.2f;
    s.endSize = 1;
    s.startColor = {1, 0, 0, 1};
    s.endColor = {0, 0, 1, 0};
    s.additive = true;
    ParticleSystem& ps = Make(s);
    EXPECT_TRUE(ps.additive());
    Frames(1);

    struct AtAge {
        int frames;  // since it was emitted
        float size;
        Color color;
    };
    // Linear in that share. At 16 frames it is 0.25, so the size is 0.2 + 0.8 * 0.25 = 0.4, and
    // red and alpha have dropped to 0.75. Frame 63 is the last at which the particle is still
    // alive.
    const AtAge ages[] = {{0, 0.2f, {1, 0, 0, 1}},
                          {16, 0.4f, {0.75f, 0, 0.25f, 0.75f}},
                          {32, 0.6f, {0.5f, 0, 0.5f, 0.5f}},
                          {63, 0.9875f, {1 / 64.0f, 0, 63 / 64.0f, 1 / 64.0f}}};
    int done = 0;
    for (const AtAge& a : ages) {
        SCOPED_TRACE(a.frames);
        // The table holds ages since emission, so only the difference to the previous row is run.
        Frames(a.frames - done);
        done = a.frames;
        ASSERT_EQ(ps.particleCount(), 1);
        ASSERT_EQ(ps.sizes().size(), 1u);
        ASSERT_EQ(ps.colors().size(), 1u);
        EXPECT_NEAR(ps.sizes()[0], a.size, 1e-5f);
        const Color c = ps.colors()[0];
        EXPECT_NEAR(c.r, a.color.r, 1e-5f);
        EXPECT_NEAR(c.g, a.color.g, 1e-5f);
        EXPECT_NEAR(c.b, a.color.b, 1e-5f);
        EXPECT_NEAR(c.a, a.color.a, 1e-5f);
    }
}

// ---------------------------------------------------------------- motion

struct MotionCase {
    const char* name;
    // Positive pulls towards -Y; negative lifts.
    float gravity;  // m/s²
    float drag;     // per second
    float speed;    // m/s, along world +X
    Vector3 after;  // one second later
    // Sized to the stepping error: 1.6 % of the 4.9 m fall is about 0.08 m, under the 0.1 allowed.
    float tolerance;
};

// Steps of 1/64 s integrate a little ahead of the exact curves: 1.6 % for gravity.
const MotionCase kMotions[] = {
    {"GravityPullsDown", 9.81f, 0, 0, {0, -0.5f * 9.81f, 0}, 0.1f},
    {"NoGravityStays", 0, 0, 0, {0, 0, 0}, 1e-6f},
    {"NegativeGravityLifts", -2, 0, 0, {0, 1, 0}, 0.03f},
    {"SpeedCarries", 0, 0, 2, {2, 0, 0}, 1e-4f},
    {"DragSlows", 0, 1, 2, {2 * (1 - std::exp(-1.0f)), 0, 0}, 0.02f},
    {"ThrownAndFalling", 9.81f, 0, 3, {3, -0.5f * 9.81f, 0}, 0.1f},
};

class Motion : public Particles, public ::testing::WithParamInterface<MotionCase> {};

// With drag k the speed decays as exp(-k t), so the distance after one second is v / k * (1 -
// exp(-k)): for v = 2 and k = 1 about 1.26 m rather than 2.
TEST_P(Motion, MovesAsGravityDragAndSpeedSay) {
    const MotionCase& c = GetParam();
    ParticleSettings s = Still();
    s.burst = 1;
    s.gravity = c.gravity;
    s.drag = c.drag;
    s.startSpeed = {c.speed, c.speed};
    // No spread, and Still() gives no radius, so the path is known exactly.
    s.shape.angle = 0;
    s.shape.direction = {1, 0, 0};
    ParticleSystem& ps = Make(s);
    // The frame that emits does not move the new particle, so the 64 frames after it are exactly
    // one second of flight.
    Frames(1);
    ExpectNear(ps.positions()[0], {0, 0, 0}, 1e-6f);
    Frames(64);
    ExpectNear(ps.positions()[0], c.after, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Particles, Motion, ::testing::ValuesIn(kMotions),
                         [](const auto& info) { return std::string(info.param.name); });

// Each check is a lambda without captures, which converts to the plain function pointer held here.
// Its expectations count for the test that is running.
struct ShapeCase {
    const char* name;
    ParticleShape shape;
    float speed;
    // Every particle one second later, for an object whose up is world +X.
    void (*check)(std::span<const Vector3> at);
};

// Rounding can push the quotient slightly past 1, where acos gives NaN, hence the clamp. The point
// must not be the origin, since its length is the divisor.
float DegreesFromX(const Vector3& p) {
    return glm::degrees(std::acos(std::clamp(p.x / glm::length(p), -1.0f, 1.0f)));
}

const ShapeCase kShapes[] = {
    {"NarrowConeGoesAlongItsAxis",
     {ParticleShapeType::Cone, 0, 0, {0, 1, 0}},
     1,
     [](std::span<const Vector3> at) {
         for (const Vector3& p : at) ExpectNear(p, {1, 0, 0}, 1e-4f);
     }},
    {"WideConeSpreadsWithinItsAngle",
     {ParticleShapeType::Cone, 30, 0, {0, 1, 0}},
     1,
     [](std::span<const Vector3> at) {
         // The upper limit alone would also pass if no particle left the axis, so the widest angle
         // seen has to come close to the 30 degrees too.
         float widest = 0;
         for (const Vector3& p : at) {
             EXPECT_NEAR(glm::length(p), 1, 1e-4f);
             EXPECT_LE(DegreesFromX(p), 30.01f);
             widest = std::max(widest, DegreesFromX(p));
         }
         EXPECT_GT(widest, 25);
     }},
    {"ConeStartsOnADiscAcrossItsAxis",
     {ParticleShapeType::Cone, 0, 0.5f, {0, 1, 0}},
     0,
     [](std::span<const Vector3> at) {
         // At speed 0 the particles are still where they were emitted, so their places show the
         // disc itself: flat across X, and filled nearly to its rim.
         float farthest = 0;
         for (const Vector3& p : at) {
             EXPECT_NEAR(p.x, 0, 1e-5f);
             EXPECT_LE(glm::length(p), 0.5f + 1e-5f);
             farthest = std::max(farthest, glm::length(p));
         }
         EXPECT_GT(farthest, 0.4f);
     }},
    {"ConeAxisIsGivenInTheObjectsAxes",
     {ParticleShapeType::Cone, 0, 0, {0, 0, 2}},
     1,
     [](std::span<const Vector3> at) {
         // The direction (0, 0, 2) counts only as a direction: the particles fly 1 m, not 2. The
         // object is turned about this same axis, so +Z stays +Z.
         for (const Vector3& p : at) ExpectNear(p, {0, 0, 1}, 1e-4f);
     }},
    {"SphereGoesOutEveryWay",
     {ParticleShapeType::Sphere, 25, 0.5f, {0, 1, 0}},
     1,
     [](std::span<const Vector3> at) {
         // A start within 0.5 m of the centre plus 1 m straight outwards ends between 1 and 1.5 m
         // away. The cone's angle of 25 does not narrow it: each axis is reached beyond 1 m both
         // ways.
         Vector3 lowest{0, 0, 0}, highest{0, 0, 0};
         for (const Vector3& p : at) {
             EXPECT_GE(glm::length(p), 1 - 1e-4f);
             EXPECT_LE(glm::length(p), 1.5f + 1e-4f);
             lowest = glm::min(lowest, p);
             highest = glm::max(highest, p);
         }
         for (int axis = 0; axis < 3; ++axis) {
             EXPECT_LT(lowest[axis], -1);
             EXPECT_GT(highest[axis], 1);
         }
     }},
};

class Shape : public Particles, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(Shape, EmitsFromItsShapeInTheObjectsSpace) {
    const ShapeCase& c = GetParam();
    ParticleSettings s = Still();
    s.burst = 200;
    s.maxParticles = 200;
    s.shape = c.shape;
    s.startSpeed = {c.speed, c.speed};
    GameObject& turned = world.CreateObject("turned");
    // Without the turn, a shape that ignored the object's rotation would pass just as well.
    turned.transform().rotation(AngleAxis(-90, kForward));  // its up is world +X
    ParticleSystem& ps = Make(s, {0, 0, 0}, &turned.transform());
    // One frame to emit and 64 to fly, which is the one second the checks assume.
    Frames(65);
    ASSERT_EQ(ps.particleCount(), 200);
    c.check(ps.positions());
}

INSTANTIATE_TEST_SUITE_P(Particles, Shape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Particles, WorldParticlesStayBehindAndLocalOnesFollowTheObject) {
    ParticleSettings s = Still();
    s.burst = 1;
    s.startSpeed = {1, 1};
    s.shape.angle = 0;
    s.shape.direction = {0, 0, 1};
    ParticleSystem& behind = Make(s);
    s.simulationSpace = ParticleSpace::Local;
    ParticleSystem& along = Make(s);
    Frames(1);
    // Moved only after emission, so the two spaces now part: the world particle keeps its old
    // course, while the local one is carried and turned along.
    for (ParticleSystem* ps : {&behind, &along}) {
        ps->transform().position({5, 0, 0});
        ps->transform().rotation(AngleAxis(90, kUp));  // forward turns to +X
    }
    Frames(64);
    // Both flew 1 m along the object's forward as it was at emission, or as it is now.
    ExpectNear(behind.positions()[0], {0, 0, 1}, 1e-4f);
    // In the object's axes the particle is at (0, 0, 1). The turn makes that (1, 0, 0) in the
    // world, and the object's place adds 5.
    ExpectNear(along.positions()[0], {6, 0, 0}, 1e-4f);

    // Changing the space keeps them where they are.
    along.settings.simulationSpace = ParticleSpace::World;
    behind.settings.simulationSpace = ParticleSpace::Local;
    // For the new particles only: those already flying keep the velocity they were emitted with,
    // as the last frame below shows.
    along.settings.startSpeed = behind.settings.startSpeed = {0, 0};
    // Emitting makes each system work in its new space, so the older particle, still at index 0,
    // must have been converted without a jump.
    along.Emit(1);
    behind.Emit(1);
    ExpectNear(along.positions()[0], {6, 0, 0}, 1e-4f);
    ExpectNear(behind.positions()[0], {0, 0, 1}, 1e-4f);
    // Now the roles are swapped. The one in World space ignores its object's move and flies on by
    // 1/64 m; the one in Local space is carried from x = 0 to -5 with its object, its course still
    // along world +Z.
    along.transform().position({-5, 0, 0});
    behind.transform().position({0, 0, 0});
    Frames(1);
    ExpectNear(along.positions()[0], {6 + kFrame, 0, 0}, 1e-4f);
    ExpectNear(behind.positions()[0], {-5, 0, 1 + kFrame}, 1e-4f);
}

// ---------------------------------------------------------------- stopping and the switch

TEST_F(Particles, StopLetsThemDieOutAndStopClearingEmptiesAtOnce) {
    ParticleSettings s = Still();
    s.emissionRate = 20;
    s.lifetime = {0.5f, 0.5f};
    ParticleSystem& ps = Make(s);
    Frames(64);
    // Births and deaths balance at rate times lifetime, 20 * 0.5 = 10; one either way allows for
    // which comes first within a frame.
    EXPECT_NEAR(ps.particleCount(), 10, 1);

    ps.Stop();
    EXPECT_FALSE(ps.isPlaying());
    int before = ps.particleCount();
    // 32 frames are the full lifetime, so even a particle born just before the stop is gone by the
    // end. The count may only fall on the way.
    for (int f = 0; f < 32; ++f) {
        Frames(1);
        EXPECT_LE(ps.particleCount(), before);
        before = ps.particleCount();
    }
    EXPECT_EQ(ps.particleCount(), 0);

    ps.Play();
    Frames(64);
    EXPECT_GT(ps.particleCount(), 0);
    ps.Stop(true);
    EXPECT_EQ(ps.particleCount(), 0);
    Frames(16);
    EXPECT_EQ(ps.particleCount(), 0);

    ps.Play();
    Frames(64);
    ps.Clear();
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_TRUE(ps.isPlaying());  // clearing is not stopping
    // The 64 frames since Play used up whole particles, leaving no fraction, so a further 0.25 s
    // at 20 a second gives exactly 5.
    Frames(16);
    EXPECT_EQ(ps.particleCount(), 5);
}

struct Switch {
    const char* name;
    // Plain function pointers, so that the three ways of switching run through the same test.
    void (*set)(ParticleSystem& ps, bool on);
};

const Switch kSwitches[] = {
    {"Object", [](ParticleSystem& ps, bool on) { ps.gameObject().SetActive(on); }},
    {"Parent",
     [](ParticleSystem& ps, bool on) { ps.transform().parent()->gameObject().SetActive(on); }},
    {"Component", [](ParticleSystem& ps, bool on) { ps.enabled(on); }},
};

class OnOff : public Particles, public ::testing::WithParamInterface<Switch> {};

// The game plays its effects by switching their objects on and off.
TEST_P(OnOff, PlaysWhileSwitchedOnAndLetsTheRestDieOutWhenOff) {
    const Switch& sw = GetParam();
    GameObject& holder = world.CreateObject("holder");
    ParticleSettings s = Still();
    s.emissionRate = 20;
    s.lifetime = {0.5f, 0.5f};
    // The holder is there for the Parent case, which switches the system's parent and would have
    // none to switch otherwise.
    ParticleSystem& ps = Make(s, {0, 0, 0}, &holder.transform());
    sw.set(ps, false);
    // Make has already switched the system on once; from here the test starts with nothing alive.
    ps.Clear();
    Frames(16);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0);

    sw.set(ps, true);
    EXPECT_TRUE(ps.isPlaying());
    Frames(64);
    const int alive = ps.particleCount();
    EXPECT_NEAR(alive, 10, 1);

    sw.set(ps, false);
    EXPECT_FALSE(ps.isPlaying());
    // Half the lifetime: the older particles are gone and the younger ones still live, so a system
    // that is off goes on stepping what it has.
    Frames(16);
    EXPECT_GT(ps.particleCount(), 0);
    EXPECT_LT(ps.particleCount(), alive);
    Frames(16);
    EXPECT_EQ(ps.particleCount(), 0);

    sw.set(ps, true);
    EXPECT_TRUE(ps.isPlaying());

    // Read at each switching on, not only at the first: the same system that just played now stays
    // still.
    ps.settings.playOnEnable = false;
    sw.set(ps, false);
    sw.set(ps, true);
    EXPECT_FALSE(ps.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Particles, OnOff, ::testing::ValuesIn(kSwitches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Particles, TheRendererSeesEverySystemWithParticlesAndNoOther) {
    ParticleSettings s = Still();
    s.burst = 3;
    s.lifetime = {0.25f, 0.25f};
    ParticleSystem& shown = Make(s);
    ParticleSystem& dying = Make(s);
    s.playOnEnable = false;
    ParticleSystem& idle = Make(s);
    Frames(1);
    // Off but with its three particles alive, so it has to stay listed until they are gone.
    dying.gameObject().SetActive(false);

    const auto listed = [](const ParticleSystem& ps) {
        const auto active = ParticleSystem::Active();
        return std::find(active.begin(), active.end(), &ps) != active.end();
    };
    EXPECT_TRUE(listed(shown));
    EXPECT_TRUE(listed(dying));
    EXPECT_FALSE(listed(idle));
    // The three spans run in parallel, one entry for each particle, so a reader may use one index
    // for all of them.
    for (ParticleSystem* ps : ParticleSystem::Active()) {
        EXPECT_EQ(ps->positions().size(), static_cast<size_t>(ps->particleCount()));
        EXPECT_EQ(ps->sizes().size(), static_cast<size_t>(ps->particleCount()));
        EXPECT_EQ(ps->colors().size(), static_cast<size_t>(ps->particleCount()));
    }

    // Unlike switching off, destroying the object takes its particles along: after one frame only
    // `dying` is left, and its particles end within the next 16.
    world.Destroy(shown.gameObject());
    Frames(1);
    EXPECT_EQ(ParticleSystem::Active().size(), 1u);
    Frames(16);
    EXPECT_TRUE(ParticleSystem::Active().empty());
}

// Flips the renderer's switch from inside a frame.
struct Flipper : Component {
    bool to = false;
    void Update() override { ParticleSystem::SetSimulating(to); }
};

TEST_F(Particles, TheRenderersSwitchIsOffUntilThrownAndFlipsBetweenFrames) {
    // Undoes the switch SetUp threw, to see the state a fresh engine starts in.
    ResetEngine();
    EXPECT_FALSE(ParticleSystem::simulating());
    ParticleSettings s = Still();
    s.burst = 5;
    s.emissionRate = 20;
    s.startSpeed = {1, 1};
    ParticleSystem& ps = Make(s);
    Frames(64);
    EXPECT_EQ(ps.particleCount(), 0);  // its burst waits for a step

    ParticleSystem::SetSimulating(true);
    EXPECT_TRUE(ParticleSystem::simulating());
    // Just the burst. Had the 64 frames without simulation counted, 20 more would have come from
    // the rate.
    Frames(1);
    EXPECT_EQ(ps.particleCount(), 5);

    world.CreateObject("flipper").AddComponent<Flipper>();
    Frames(1);  // its first Update asks for the switch to go off
    // Thrown from inside a frame, the switch keeps its old value until that frame is over; thrown
    // between frames, as above, it changes at once.
    EXPECT_TRUE(ParticleSystem::simulating());
    const std::vector<Vector3> places = Copy(ps.positions());
    Frames(1);
    EXPECT_FALSE(ParticleSystem::simulating());
    EXPECT_EQ(Copy(ps.positions()), places);  // that frame stepped no particle
}

struct Freeze {
    const char* name;
    void (*apply)();
};

// Two different ways to stop: one skips the particles' step, the other keeps running frames in
// which no game time passes.
const Freeze kFreezes[] = {
    {"SimulationOff", [] { ParticleSystem::SetSimulating(false); }},
    {"GamePaused", [] { Time::timeScale(0); }},
};

class Frozen : public Particles, public ::testing::WithParamInterface<Freeze> {};

TEST_P(Frozen, NothingMovesAgesOrIsEmitted) {
    ParticleSettings s = Still();
    s.burst = 5;
    s.emissionRate = 20;
    s.startSpeed = {1, 2};
    s.gravity = 9.81f;
    s.lifetime = {0.5f, 0.5f};
    s.startSize = 0.1f;
    s.endSize = 1;
    ParticleSystem& ps = Make(s);
    // Emits the burst and two more from the rate, so ages differ and all are still far from their
    // 0.5 s. Had time run on, the 64 frames below would have outlived every one of them.
    Frames(8);
    const int count = ps.particleCount();
    const std::vector<Vector3> places = Copy(ps.positions());
    const std::vector<float> sizes(ps.sizes().begin(), ps.sizes().end());

    GetParam().apply();
    Frames(64);
    EXPECT_EQ(ps.particleCount(), count);
    // Compared exactly: even a tiny step would show.
    EXPECT_EQ(Copy(ps.positions()), places);
    EXPECT_EQ(std::vector<float>(ps.sizes().begin(), ps.sizes().end()), sizes);
    // Frozen is not stopped; the system would carry on where it was.
    EXPECT_TRUE(ps.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Particles, Frozen, ::testing::ValuesIn(kFreezes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- randomness

TEST_F(Particles, TheSameSeedGivesTheSameParticlesAndTwoSystemsDiffer) {
    const auto run = [this] {
        // Each run has to start from the same state. Systems with equal seeds still differ, so
        // more than the seed goes into a stream, and the reset has to bring that back as well.
        ResetEngine();
        ParticleSystem::SetSimulating(true);
        ParticleSettings s;
        s.burst = 20;
        s.emissionRate = 30;
        s.lifetime = {0.5f, 2};
        s.startSpeed = {1, 3};
        s.shape.angle = 40;
        s.shape.radius = 0.3f;
        s.seed = 3;
        ParticleSystem& a = Make(s);
        ParticleSystem& b = Make(s);
        s.seed = 4;
        ParticleSystem& c = Make(s);
        Frames(40);
        // Copies, because the next run's reset does away with these systems.
        return std::vector<std::vector<Vector3>>{Copy(a.positions()), Copy(b.positions()),
                                                 Copy(c.positions())};
    };
    const auto first = run();
    const auto again = run();
    EXPECT_EQ(first, again);
    // Two empty lists would be equal and prove nothing.
    ASSERT_FALSE(first[0].empty());
    EXPECT_NE(first[0], first[1]);  // the same seed on another system
    EXPECT_NE(first[0], first[2]);
}

TEST_F(Particles, TheSharedRandomSourceIsLeftAlone) {
    Random::InitState(7);
    // A copy of the generator's state, to be drawn from later beside the shared one.
    const Prng before = Random::generator();
    ParticleSettings s;
    s.burst = 10;
    s.emissionRate = 50;
    s.lifetime = {0.2f, 0.6f};
    s.startSpeed = {0.5f, 2};
    Make(s);
    s.shape.type = ParticleShapeType::Sphere;
    s.simulationSpace = ParticleSpace::Local;
    // Cone and sphere, world and local, rate, burst and Emit: each path that draws random numbers
    // runs at least once.
    Make(s).Emit(30);
    Frames(64);
    Prng expected = before;
    Prng actual = Random::generator();
    // Both are copies, so drawing from them does not advance the shared source. Equal outputs mean
    // that no number was taken in between.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(actual.NextU32(), expected.NextU32());
}

// ---------------------------------------------------------------- allocation

#if defined(__SANITIZE_ADDRESS__)
bool counting = false;
size_t allocations = 0;
// Called for allocations all over the process, so it counts only while the flag is up, and it must
// not allocate itself.
void CountAllocation(const volatile void*, size_t) {
    if (counting) ++allocations;
}
// The hooks are installed as a pair; frees are of no interest here.
void IgnoreFree(const volatile void*) {}
#endif

// The sanitizers' allocator reports every allocation to a hook; the test preset builds
// with them, so that is where this test looks.
TEST_F(Particles, ASteadyFrameAllocatesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    // Static, so that a repeated run in the same process does not install the hooks a second time.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &IgnoreFree) != 0;
    if (!installed) GTEST_SKIP() << "the allocator takes no hooks";
    ParticleSettings s;
    s.burst = 20;
    s.emissionRate = 80;
    s.lifetime = {0.2f, 0.8f};
    s.gravity = 3;
    s.drag = 0.5f;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 8; ++i) {
        // Odd systems are local; numbers 0, 3 and 6 are spheres. The eight thus cover each pairing
        // of shape and space.
        s.simulationSpace = i % 2 ? ParticleSpace::Local : ParticleSpace::World;
        s.shape.type = i % 3 ? ParticleShapeType::Cone : ParticleShapeType::Sphere;
        systems.push_back(&Make(s, {static_cast<float>(i), 0, 0}));
    }
    for (int f = 0; f < 64; ++f) {  // storage sized, the renderer's list grown
        world.Frame(kFrame);
        ParticleSystem::Active();
    }

    counting = true;
    allocations = 0;
    size_t drawn = 0;
    for (int f = 0; f < 120; ++f) {
        // Systems 0 to 3 go off at frames 0, 30, 60 and 90 and come back 15 frames later, so
        // restarting with a burst is held to the same rule, as is the clearing stop at frame 100.
        if (f % 30 == 0) systems[f / 30]->gameObject().SetActive(false);
        if (f % 30 == 15) systems[f / 30]->gameObject().SetActive(true);
        if (f == 100) systems[5]->Stop(true);
        world.Frame(kFrame);
        // Walks the list as a drawing pass would, and the sum shows that there were particles at
        // all.
        for (ParticleSystem* ps : ParticleSystem::Active()) drawn += ps->positions().size();
    }
    // Lowered before the expectations, which may allocate for their own messages.
    counting = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(drawn, 0u);
#else
    GTEST_SKIP() << "allocations are counted in sanitizer builds";
#endif
}

// ---------------------------------------------------------------- content

const char* const kFile = "assets/templates/dust.json";

// A guy with a run-dust object holding one ParticleSystem entry with `fields` beside its type.
nlohmann::json Dust(const std::string& fields) {
    // `fields` is raw JSON text put in after the type, so it needs a comma before it unless it is
    // empty. The child is inactive, and its system therefore does not play when loaded.
    return nlohmann::json::parse(R"({"name": "Guy", "children": [{"name": "PsRun", "active": false,
        "components": [{"type": "ParticleSystem")" +
                                 (fields.empty() ? "" : ", " + fields) + "}]}]}");
}

TEST_F(Particles, ContentSetsEveryField) {
    // Makes the type name "ParticleSystem" known before the template that uses it is read.
    RegisterRenderTypes();
    const auto dust = Template::FromJson(Dust(R"(
        "playOnEnable": false, "looping": false, "duration": 0.4, "emissionRate": 30,
        "burst": 6, "maxParticles": 64, "lifetime": {"min": 0.3, "max": 0.6},
        "startSpeed": {"min": 0.5, "max": 1.5},
        "shape": {"type": "Sphere", "angle": 10, "radius": 0.2, "direction": [0, 0, 1]},
        "gravity": -1, "drag": 2, "startSize": 0.1, "endSize": 0.4,
        "startColor": "#FF8000", "endColor": [0.5, 0.5, 0.5, 0], "additive": true,
        "simulationSpace": "Local", "seed": 42)"),
                                         kFile);
    GameObject& guy = Instantiate(*dust);
    const ParticleSystem* ps =
        guy.transform().Find("PsRun")->gameObject().GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    const ParticleSettings& s = ps->settings;
    EXPECT_FALSE(s.playOnEnable);
    EXPECT_FALSE(s.looping);
    EXPECT_FLOAT_EQ(s.duration, 0.4f);
    EXPECT_FLOAT_EQ(s.emissionRate, 30);
    EXPECT_EQ(s.burst, 6);
    EXPECT_EQ(s.maxParticles, 64);
    EXPECT_FLOAT_EQ(s.lifetime.min, 0.3f);
    EXPECT_FLOAT_EQ(s.lifetime.max, 0.6f);
    EXPECT_FLOAT_EQ(s.startSpeed.min, 0.5f);
    EXPECT_FLOAT_EQ(s.startSpeed.max, 1.5f);
    EXPECT_EQ(s.shape.type, ParticleShapeType::Sphere);
    EXPECT_FLOAT_EQ(s.shape.angle, 10);
    EXPECT_FLOAT_EQ(s.shape.radius, 0.2f);
    EXPECT_EQ(s.shape.direction, Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(s.gravity, -1);
    EXPECT_FLOAT_EQ(s.drag, 2);
    EXPECT_FLOAT_EQ(s.startSize, 0.1f);
    EXPECT_FLOAT_EQ(s.endSize, 0.4f);
    // Hex 80 is 128 of 255, and a colour without alpha digits is opaque. The array form below
    // gives alpha as its fourth number.
    EXPECT_EQ(s.startColor, (Color{1, 128 / 255.0f, 0, 1}));
    EXPECT_EQ(s.endColor, (Color{0.5f, 0.5f, 0.5f, 0}));
    EXPECT_TRUE(s.additive);
    EXPECT_EQ(s.simulationSpace, ParticleSpace::Local);
    EXPECT_EQ(s.seed, 42);
    EXPECT_FALSE(ps->isPlaying());  // its object is off
}

struct BadField {
    const char* fields;
    const char* field;     // as the error names it
    const char* expected;  // a part of what it expected
};

TEST_F(Particles, ContentOutsideTheLimitsIsRefusedNamingTheField) {
    RegisterRenderTypes();
    // Nearly all rows break a limit or name an unknown choice. The last one uses a field that does
    // not exist, and the error has to point to emissionRate.
    const BadField cases[] = {
        {R"("duration": 0)", "ParticleSystem.duration", "above 0 seconds, not 0"},
        {R"("emissionRate": -1)", "ParticleSystem.emissionRate", "0 or more particles per second"},
        {R"("burst": -2)", "ParticleSystem.burst", "0 or more particles, not -2"},
        {R"("maxParticles": 0)", "ParticleSystem.maxParticles", "from 1 to 100000 particles"},
        {R"("maxParticles": 1000000)", "ParticleSystem.maxParticles", "not 1000000"},
        {R"("lifetime": {"min": 0})", "ParticleSystem.lifetime", "0 < min <= max"},
        {R"("lifetime": {"min": 2, "max": 1})", "ParticleSystem.lifetime",
         R"(not {"min": 2, "max": 1})"},
        {R"("startSpeed": {"min": 3, "max": 1})", "ParticleSystem.startSpeed", "min <= max"},
        {R"("shape": {"angle": 120})", "ParticleSystem.shape.angle", "from 0 to 90 degrees"},
        {R"("shape": {"radius": -0.1})", "ParticleSystem.shape.radius", "0 m or more"},
        {R"("shape": {"direction": [0, 0, 0]})", "ParticleSystem.shape.direction", "not [0, 0, 0]"},
        {R"("shape": {"type": "Box"})", "ParticleSystem.shape.type", "one of: Cone, Sphere"},
        {R"("drag": -1)", "ParticleSystem.drag", "0 or more per second"},
        {R"("startSize": -1)", "ParticleSystem.startSize", "0 m or more"},
        {R"("endSize": -0.5)", "ParticleSystem.endSize", "0 m or more"},
        {R"("simulationSpace": "Screen")", "ParticleSystem.simulationSpace",
         "one of: World, Local"},
        {R"("rate": 3)", "ParticleSystem.rate", "emissionRate"},
    };
    for (const BadField& c : cases) {
        SCOPED_TRACE(c.fields);
        try {
            // The error has to come while loading, before any object is made from the template.
            Template::FromJson(Dust(c.fields), kFile);
            ADD_FAILURE() << "loaded without an error";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file(), kFile);
            // The names from the root down to the object that holds the component, so an author
            // can find the entry.
            EXPECT_EQ(e.objectPath(), "Guy/PsRun");
            EXPECT_EQ(e.field(), c.field);
            // Only a part is compared, so the rest of the wording may change; on failure the full
            // text is printed.
            EXPECT_NE(e.expected().find(c.expected), std::string::npos) << e.expected();
        }
    }
}

}  // namespace
}  // namespace engine::testing
