// Mesh renderers: where each kind of mesh goes (the shape of a collider included), how a
// content file places one, and what happens to a texture that cannot be read.

#include <filesystem>
#include <fstream>

#include "engine/physics/colliders.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"
#include "engine/scene/asset.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/temp_dir.h"

namespace engine::render_test {
namespace {

// Placements go through float matrix products, so positions are compared with a small tolerance
// rather than exactly.
constexpr float kEps = 1e-4f;

// The world box of a placement of the unit box.
Bounds PlacedBox(const MeshPlacement& p) {
    // Starts inside out, with the minimum above the maximum, so the first corner replaces both.
    Bounds b{Vector3(1e9f), Vector3(-1e9f)};
    // The three low bits of i choose the sign on X, Y and Z: 5 is binary 101 and gives (0.5, -0.5,
    // 0.5). All eight corners are needed, as a rotation can make any of them the outermost.
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                             (i & 4) ? 0.5f : -0.5f};
        // The 1 in the fourth place makes this a point, so the translation applies. The tests
        // below use 0 there to get a direction, free of the position.
        const Vector3 w = Vector3(p.model * glm::vec4(corner, 1));
        b.min = glm::min(b.min, w);
        b.max = glm::max(b.max, w);
    }
    return b;
}

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, kEps) << "x";
    EXPECT_NEAR(a.y, b.y, kEps) << "y";
    EXPECT_NEAR(a.z, b.z, kEps) << "z";
}

// These tests only ask for matrices and shapes and draw nothing, so they do not need the render
// fixture. The engine is reset on both sides so that objects do not leak between tests.
class Placement : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngine(); }
    void TearDown() override { ResetEngine(); }
};

TEST_F(Placement, AColliderRendererCoversItsBoxColliderScaleAndCentreIncluded) {
    GameObject& o = World::Get().CreateObject("Block");
    o.transform().position({1, 0, 2});
    o.transform().localScale({2, 2, 2});
    BoxCollider& box = o.AddComponent<BoxCollider>();
    box.center({0, 0.5f, 0});
    box.size({2, 1, 3});
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    r.mesh = MeshKind::Collider;
    MeshPlacement p;
    // Place returns whether there is something to show and fills p. An assert, because the checks
    // that follow read p.
    ASSERT_TRUE(r.Place(p));
    EXPECT_EQ(p.shape, MeshPlacement::Shape::Box);
    const Bounds b = PlacedBox(p);
    // Scale 2 makes the size (4, 2, 6) and the centre offset (0, 1, 0), so the box sits around (1,
    // 1, 2) and reaches 2, 1 and 3 from there.
    ExpectNear(b.min, {-1, 0, -1});
    ExpectNear(b.max, {3, 2, 5});

    // The collider changes; the renderer follows at once.
    box.size({1, 1, 1});
    ASSERT_TRUE(r.Place(p));
    // Now a cube of side 2 around the same centre (1, 1, 2). Nothing is called on the renderer in
    // between: it reads the collider on each Place.
    ExpectNear(PlacedBox(p).max, {2, 2, 3});
}

TEST_F(Placement, RoundCollidersTakeTheirRadiusFromTheLargestRelevantAxis) {
    GameObject& ball = World::Get().CreateObject("Ball");
    ball.transform().localScale({1, 3, 2});
    ball.AddComponent<SphereCollider>().radius(0.5f);
    MeshRenderer& br = ball.AddComponent<MeshRenderer>();
    br.mesh = MeshKind::Collider;
    MeshPlacement p;
    ASSERT_TRUE(br.Place(p));
    EXPECT_EQ(p.shape, MeshPlacement::Shape::Sphere);
    // The largest scale, 3 on Y, times the radius 0.5 gives 1.5 on X too, although X itself is
    // scaled by 1: the sphere stays round.
    ExpectNear(Vector3(p.model * glm::vec4(1, 0, 0, 0)), {1.5f, 0, 0});

    // A capsule along X, twice as long by the object's scale: radius 0.2, ends 1 m out.
    GameObject& limb = World::Get().CreateObject("Limb");
    limb.transform().position({0, 1, 0});
    limb.transform().localScale({2, 1, 1});
    CapsuleCollider& capsule = limb.AddComponent<CapsuleCollider>();
    capsule.radius(0.2f);
    capsule.height(1);
    // Axis 0 is X. The length follows the scale along that axis, 1 x 2 = 2 m, while the radius
    // follows the two other axes and stays 0.2.
    capsule.direction(0);
    MeshRenderer& lr = limb.AddComponent<MeshRenderer>();
    lr.mesh = MeshKind::Collider;
    ASSERT_TRUE(lr.Place(p));
    EXPECT_EQ(p.shape, MeshPlacement::Shape::Capsule);
    // The unit capsule's top pole, moved out by the stretch, is the capsule's +X end.
    ExpectNear(Vector3(p.model * glm::vec4(0, 1 + p.stretch, 0, 1)), {1, 1, 0});
    // The other pole, mirrored. With the round ends scaled by the radius 0.2 and a half length of
    // 1 m, the stretch is 4, since 0.2 x (1 + 4) = 1.
    ExpectNear(Vector3(p.model * glm::vec4(0, -1 - p.stretch, 0, 1)), {-1, 1, 0});
    ExpectNear(Vector3(p.model * glm::vec4(0, 0, 1, 0)), {0, 0, 0.2f});

    // Nothing to show: no collider on the object, or a shape of no size.
    GameObject& bare = World::Get().CreateObject("Bare");
    MeshRenderer& none = bare.AddComponent<MeshRenderer>();
    none.mesh = MeshKind::Collider;
    // Place returns false here instead of throwing, so a renderer without a collider is simply
    // left undrawn.
    EXPECT_FALSE(none.Place(p));
    none.mesh = MeshKind::Sphere;
    none.radius = 0;
    EXPECT_FALSE(none.Place(p));
}

TEST_F(Placement, OwnShapesScaleAsCollidersDo) {
    GameObject& o = World::Get().CreateObject("Post");
    o.transform().position({0, 2, 0});
    o.transform().localScale({1, 2, 1});
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    r.mesh = MeshKind::Cylinder;
    r.radius = 0.25f;
    r.height = 1;
    // The centre is in local space and is scaled with the object, so this 0.5 becomes 1 m.
    r.center = {0, 0.5f, 0};
    MeshPlacement p;
    ASSERT_TRUE(r.Place(p));
    // Centre at 2 + 0.5 x 2; ends 1 m either side; radius 0.25.
    ExpectNear(Vector3(p.model * glm::vec4(0, 1, 0, 1)), {0, 4, 0});
    ExpectNear(Vector3(p.model * glm::vec4(0, -1, 0, 1)), {0, 2, 0});
    ExpectNear(Vector3(p.model * glm::vec4(1, 0, 0, 1)), {0.25f, 3, 0});

    r.mesh = MeshKind::Plane;
    r.size = {4, 1, 6};
    r.center = {0, 0, 0};
    ASSERT_TRUE(r.Place(p));
    EXPECT_EQ(p.shape, MeshPlacement::Shape::Plane);
    // The unit plane reaches 0.5 either way on X and Z, so this corner lands at half of 4 and half
    // of 6. Its height is the object's own y = 2, untouched by the scale and by the size's middle
    // value.
    ExpectNear(Vector3(p.model * glm::vec4(0.5f, 0, 0.5f, 1)), {2, 2, 3});
}

TEST_F(Placement, AMeshColliderIsDrawnFromItsOwnTriangles) {
    GameObject& o = World::Get().CreateObject("Ramp");
    MeshCollider& mc = o.AddComponent<MeshCollider>();
    mc.SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    r.mesh = MeshKind::Collider;
    MeshPlacement p;
    ASSERT_TRUE(r.Place(p));
    EXPECT_EQ(p.shape, MeshPlacement::Shape::Mesh);
    // For a mesh the placement refers to the collider instead of copying its triangles.
    EXPECT_EQ(p.collider, &mc);
    const uint64_t version = p.meshVersion;
    mc.SetMesh({{0, 0, 0}, {2, 0, 0}, {0, 0, 2}}, {0, 2, 1});
    ASSERT_TRUE(r.Place(p));
    // The collider pointer is the same after SetMesh, so a changed version is what tells a user of
    // the placement that geometry taken earlier is out of date.
    EXPECT_NE(p.meshVersion, version);
}

TEST_F(RenderTest, AColliderRendererDrawsTheBoxAtTheCollidersSize) {
    AddFloor();
    GameObject& o = World::Get().CreateObject("Block");
    o.transform().position({1, 0, 0});
    BoxCollider& box = o.AddComponent<BoxCollider>();
    box.center({0, 0.5f, 0});
    box.size({4, 1, 2});
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    r.mesh = MeshKind::Collider;
    r.material.color = Color::Red();
    // The camera looks straight down, where the usual up vector would lie along the view and could
    // not orient it, so forward is passed instead.
    AddCamera({1, 12, 0}, {1, 0, 0}, 60, kForward);
    const Bitmap image = Draw();
    // Top face from x = -1 to 3, z = -1 to 1: red just inside each edge, floor just past it.
    for (const Vector3& inside :
         {Vector3(-0.9f, 1, 0), Vector3(2.9f, 1, 0), Vector3(1, 1, 0.9f), Vector3(1, 1, -0.9f)})
        EXPECT_TRUE(At(image, inside).reddish())
            << At(image, inside) << " at x " << inside.x << " z " << inside.z;
    // Just past an edge of the top face, in the picture: the floor beyond it.
    for (const Vector3& outside :
         {Vector3(-1.1f, 1, 0), Vector3(3.1f, 1, 0), Vector3(1, 1, 1.1f), Vector3(1, 1, -1.1f)})
        EXPECT_FALSE(At(image, outside).reddish())
            << At(image, outside) << " at x " << outside.x << " z " << outside.z;
}

// The two triangles share the diagonal from (-5, -5) to (5, 5) and are wound in opposite
// directions. With back faces culled, one half of the floor would be missing.
TEST_F(RenderTest, AMeshColliderFloorIsDrawnFromBothSides) {
    GameObject& o = World::Get().CreateObject("Ground");
    MeshCollider& mc = o.AddComponent<MeshCollider>();
    // Wound either way: a collider mesh's winding means nothing to the physics.
    mc.SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 1, 2, 0, 3, 2});
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    r.mesh = MeshKind::Collider;
    r.material.color = Color::Red();
    AddCamera({0, 5, -5}, {0, 0, 0});
    const Bitmap image = Draw();
    // Each sample lies on a different side of the diagonal: (-2, 0, 0) in the second triangle and
    // (2, 0, 0) in the first.
    EXPECT_TRUE(At(image, {-2, 0, 0}).reddish()) << At(image, {-2, 0, 0});
    EXPECT_TRUE(At(image, {2, 0, 0}).reddish()) << At(image, {2, 0, 0});
    // Both triangles are lit alike, facing the sun whichever way they were wound.
    EXPECT_NEAR(At(image, {-2, 0, 0}).r, At(image, {2, 0, 0}).r, 3);
}

// ---------------------------------------------------------------- content and textures

class MeshRendererContent : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before going on.
        if (IsSkipped()) return;
        RegisterRenderTypes();
        // Drops what earlier tests loaded from another root, so that a path in this test is read
        // from the temporary folder.
        Assets::Clear();
        std::filesystem::create_directories(temp_.path() / "assets" / "textures");
        Assets::SetRoot(temp_.path() / "assets");
    }
    void TearDown() override {
        RenderTest::TearDown();
        Assets::Clear();
        // The root is global, so it is put back for later tests. Until the fixture object is
        // destroyed after this, temp_ is still alive.
        Assets::SetRoot(KNOCKHAUL_TEST_ASSETS);
    }
    void Write(const std::string& path, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read straight away. It does not create folders: textures is made in
        // SetUp, templates by the tests that need it.
        std::ofstream(Assets::Root() / path, std::ios::binary) << text;
    }
    // A template of one object "Crate" with one mesh renderer of `fields`.
    void WriteCrate(const std::string& fields) {
        // The fields are pasted in as raw JSON behind the type, so they must be a list of members
        // without a trailing comma. The renderer sits on the child Lid, which makes the object
        // path two levels long.
        Write("templates/crate.json",
              R"({"template": {"name": "Crate", "children": [{"name": "Lid", "components": [
                 {"type": "MeshRenderer", )" +
                  fields + "}]}]}}");
    }
    void WriteTexture(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        Bitmap image{w, h, {}};
        // One opaque pixel per round, four bytes each, so the image is a single flat colour and a
        // sample does not depend on where it hits.
        for (int i = 0; i < w * h; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
        std::string error;
        ASSERT_TRUE(WritePng((Assets::Root() / path).string(), image, &error)) << error;
    }

  private:
    test::TempDir temp_;
};

TEST_F(MeshRendererContent, EveryFieldIsPlacedByAContentFile) {
    std::filesystem::create_directories(Assets::Root() / "templates");
    // The texture has to exist before the template is loaded, since loading refuses one that is
    // missing.
    WriteTexture("textures/wood.png", 4, 4, 200, 150, 100);
    WriteCrate(R"("mesh": "Capsule", "size": [1, 2, 3], "radius": 0.2, "height": 0.9,
                  "direction": 2, "center": [0, 0.1, 0], "castShadows": false,
                  "receiveShadows": false,
                  "material": {"color": "#FF8000", "texture": "textures/wood.png",
                               "tiling": [4, 2], "unlit": true})");
    GameObject& crate = Instantiate(Assets::Load<Template>("templates/crate"));
    const MeshRenderer* r =
        crate.transform().Find("Lid")->gameObject().GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh, MeshKind::Capsule);
    EXPECT_EQ(r->size, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(r->radius, 0.2f);
    EXPECT_FLOAT_EQ(r->height, 0.9f);
    EXPECT_EQ(r->direction, 2);
    EXPECT_EQ(r->center, Vector3(0, 0.1f, 0));
    EXPECT_FALSE(r->castShadows);
    EXPECT_FALSE(r->receiveShadows);
    // The hex byte 80 is 128, hence 128 / 255 and not exactly one half.
    EXPECT_EQ(r->material.color, (Color{1, 128.0f / 255.0f, 0, 1}));
    EXPECT_EQ(r->material.texture, "textures/wood.png");
    EXPECT_EQ(r->material.tiling, Vector2(4, 2));
    EXPECT_TRUE(r->material.unlit);
    // Only the instance counts: loading the template it was made from adds no renderer to the
    // list.
    EXPECT_EQ(RenderSystem::Get().meshRenderers().size(), 1u);
}

struct BadTexture {
    const char* name;
    const char* texture;
    // Part of the error's text, not all of it, so the rest of the wording may change.
    const char* expected;
    friend void PrintTo(const BadTexture& c, std::ostream* os) { *os << c.name; }
};

class BadTextures : public MeshRendererContent, public ::testing::WithParamInterface<BadTexture> {};

TEST_P(BadTextures, AreRefusedNamingTheFileTheObjectAndTheField) {
    std::filesystem::create_directories(Assets::Root() / "templates");
    // The file exists and has an image's extension but holds plain text, so it gets past a check
    // for a missing file and fails only when its content is looked at.
    Write("textures/notes.png", "not an image at all");
    WriteCrate(std::string(R"("material": {"texture": ")") + GetParam().texture + "\"}");
    // Caught by hand because several parts of the error are checked. FAIL covers a load that
    // succeeds, and an exception of another type fails the test as well.
    try {
        Assets::Load("templates/crate");
        FAIL() << "loaded a crate with a bad texture";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file(), "assets/templates/crate.json");
        EXPECT_EQ(e.objectPath(), "Crate/Lid");
        EXPECT_EQ(e.field(), "MeshRenderer.material.texture");
        EXPECT_NE(e.expected().find(GetParam().expected), std::string::npos) << e.expected();
        EXPECT_NE(std::string(e.what()).find(GetParam().texture), std::string::npos) << e.what();
    }
    // A refused load must leave nothing half built behind.
    EXPECT_TRUE(RenderSystem::Get().meshRenderers().empty());
}

// One path with no file, one file that is not an image, and one path refused for its form. The
// last is reported by showing what a path should look like.
const BadTexture kBadTextures[] = {
    {"Missing", "textures/missing.png", "no file assets/textures/missing.png"},
    {"NotAnImage", "textures/notes.png", "assets/textures/notes.png is not one"},
    {"Absolute", "/etc/hostname", "a path such as"},
};
INSTANTIATE_TEST_SUITE_P(Content, BadTextures, ::testing::ValuesIn(kBadTextures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshRendererContent, ATexturedBoxShowsItsTextureAndBatchesByIt) {
    WriteTexture("textures/green.png", 8, 8, 0, 255, 0);
    WriteTexture("textures/blue.png", 8, 8, 0, 0, 255);
    AddCamera({0, 6, -6}, {0, 0, 0});
    MeshRenderer& a = AddBox("A", {-1, 0, 0}, {1, 1, 1}, Color::White());
    a.material.texture = "textures/green.png";
    // Unlit, so the texture's green comes through unshaded and can be compared almost exactly. B
    // and C are lit, so the blue is only checked for being strong and nearly free of red and
    // green.
    a.material.unlit = true;
    MeshRenderer& b = AddBox("B", {1, 0, 0}, {1, 1, 1}, Color::White());
    b.material.texture = "textures/blue.png";
    MeshRenderer& c = AddBox("C", {1, 0, 2}, {1, 1, 1}, Color::White());
    c.material.texture = "textures/blue.png";
    const Bitmap image = Draw();
    EXPECT_TRUE(At(image, {-1, 0.5f, 0}).near({0, 255, 0}, 2)) << At(image, {-1, 0.5f, 0});
    const Rgb blue = At(image, {1, 0.5f, 0});
    EXPECT_GT(blue.b, 150) << blue;
    EXPECT_LT(blue.r + blue.g, 20) << blue;
    // B and C share a texture and go out together, and A needs a batch of its own: three boxes,
    // two batches.
    EXPECT_EQ(renderer().stats().batches, 2);
}

TEST_F(MeshRendererContent, ATextureSetInCodeThatCannotLoadIsReportedOnceAndLeftOut) {
    AddCamera({0, 6, -6}, {0, 0, 0});
    MeshRenderer& a = AddBox("Crate", {0, 0, 0}, {1, 1, 1}, Color::Red());
    // Set directly on the component, so the check made when a content file is loaded does not see
    // it, and the failure first shows when drawing.
    a.material.texture = "textures/gone.png";
    // Has to exist before the first draw, which is where the report is expected.
    LogCapture log;
    Draw();
    // The second draw meets the same bad texture again. It must not report it again, and the box
    // still appears in its own red.
    const Bitmap image = Draw();
    EXPECT_TRUE(At(image, {0, 0.5f, 0}).reddish());
    int reports = 0;
    for (const LogEntry& e : log.entries())
        if (e.text.find("textures/gone.png") != std::string::npos) {
            // Counts entries that name the file, so other log output does not disturb the test.
            // Each one must also name the object and the field, which is what someone needs to
            // find the mistake.
            ++reports;
            EXPECT_NE(e.text.find("\"Crate\""), std::string::npos) << e.text;
            EXPECT_NE(e.text.find("material.texture"), std::string::npos) << e.text;
        }
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace engine::render_test
