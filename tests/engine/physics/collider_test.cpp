// Collider shapes and their edits: meshes for level floors, triangles for navigation,
// shape changes applied while in the world, and the registered type names.

#include "engine/scene/registry.h"
#include "physics_fixture.h"

namespace engine::testing {
namespace {

using Colliders = PhysicsTest;

// A 20 x 20 floor of two triangles at y = 0, wound to face up.
MeshCollider& MeshFloor(PhysicsTest& t, GameObject& o) {
    (void)t;
    MeshCollider& mesh = o.AddComponent<MeshCollider>();
    // Winding decides the facing: 0, 2, 1 has the edges (20, 0, 20) and (20, 0, 0), whose cross
    // product points to +Y. The order 0, 1, 2 would face down.
    mesh.SetMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2});
    return mesh;
}

TEST_F(Colliders, AMeshFloorCarriesControllersAndBodies) {
    MeshFloor(*this, Object("level", {0, 0, 0}));
    CharacterController& guy = Controller("guy", {0, 0.5f, 0});
    // Asks for 1 m down from 0.5, more than there is room for, so that the floor ends the move and
    // the controller rests at its skin width.
    guy.Move({0, -1, 0});
    EXPECT_TRUE(guy.isGrounded());
    EXPECT_NEAR(guy.transform().position().y, guy.skinWidth(), 0.01f);
    SphereCollider& ball = Sphere("ball", {3, 2, 0}, 0.25f);
    ball.gameObject().AddComponent<Rigidbody>();
    Steps(100);
    EXPECT_NEAR(ball.transform().position().y, 0.25f, 0.05f);
    RaycastHit hit;
    // Cast at x = z = 5, away from the controller and the ball, so that only the floor can be hit.
    ASSERT_TRUE(Physics::Raycast({5, 3, 5}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider()->name(), "level");
    EXPECT_NEAR(hit.distance(), 3, 1e-3f);
}

TEST_F(Colliders, ABadMeshCollidesWithNothing) {
    GameObject& o = Object("level", {0, 0, 0});
    // Index 7 names none of the two vertices. Such a mesh must give no collision at all, not a
    // partial one.
    o.AddComponent<MeshCollider>().SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 7});
    EXPECT_FALSE(Physics::Raycast({0.5f, 1, 0.1f}, {0, -1, 0}));
}

TEST_F(Colliders, TrianglesForNavigationFaceOutwards) {
    BoxCollider& box = Box("block", {1, 2, 3}, {2, 4, 6});
    std::vector<Vector3> vertices;
    std::vector<int32_t> indices;
    box.AppendTriangles(vertices, indices);
    // The eight corners are shared between faces: 6 faces of 2 triangles make 36 indices.
    ASSERT_EQ(vertices.size(), 8u);
    ASSERT_EQ(indices.size(), 36u);
    int up = 0;
    for (size_t i = 0; i < indices.size(); i += 3) {
        const Vector3 a = vertices[indices[i]], b = vertices[indices[i + 1]],
                      c = vertices[indices[i + 2]];
        const Vector3 n = glm::normalize(glm::cross(b - a, c - a));
        const Vector3 centre = (a + b + c) / 3.0f;
        // The box is convex, so a normal faces outwards exactly when it points away from the box's
        // centre.
        EXPECT_GT(glm::dot(n, centre - Vector3(1, 2, 3)), 0) << "triangle " << i / 3;
        // Adds 1 for a triangle that faces up and lies at the top, y = 2 + 4 / 2 = 4. The top face
        // has two.
        up += n.y > 0.99f && centre.y > 3.99f;
    }
    EXPECT_EQ(up, 2);

    GameObject& level = Object("level", {0, 1, 0});
    MeshFloor(*this, level);
    // Emptied so that the count and vertex 0 below speak of the mesh alone and not of the box.
    vertices.clear();
    indices.clear();
    level.GetComponent<MeshCollider>()->AppendTriangles(vertices, indices);
    EXPECT_EQ(indices.size(), 6u);
    // Triangles come out in world space: the object stands at y = 1, which lifts the mesh's own y
    // = 0.
    EXPECT_FLOAT_EQ(vertices[0].y, 1);
    EXPECT_GT(glm::cross(vertices[indices[1]] - vertices[indices[0]],
                         vertices[indices[2]] - vertices[indices[0]])
                  .y,
              0);
}

TEST_F(Colliders, EditsApplyWhileInTheWorld) {
    SphereCollider& s = Sphere("s", {0, 0, 0}, 0.5f);
    // The sensor covers x from 1.5 to 2.5. The sphere reaches 0.5 at first, then 1.8, then 0.9
    // after scaling, and with its centre moved to x = 1 it reaches 1.9.
    Spy& spy = SpyOn(Box("sensor", {2, 0, 0}, {1, 1, 1}, true));
    Steps(1);
    EXPECT_TRUE(spy.seen.empty());
    s.radius(1.8f);
    Steps(1);
    EXPECT_EQ(spy.Kinds(), std::vector<std::string>{"Enter s"});
    s.transform().localScale({0.5f, 0.5f, 0.5f});  // radius 0.9 now
    Steps(1);
    EXPECT_EQ(spy.Kinds().back(), "Exit s");
    s.center({2, 0, 0});  // scaled too: 1 m along X
    Steps(1);
    EXPECT_EQ(spy.Kinds().back(), "Enter s");
}

// The simulation hears of no edit made to an ancestor: moving or scaling the object a
// collider or a body hangs from must still reach Bullet by the next step.
TEST_F(Colliders, EditsOfAnAncestorReachTheCollidersAndBodiesBelowIt) {
    GameObject& holder = Object("holder", {0, 0, 0});
    SphereCollider& s = Sphere("s", {0, 0, 0}, 0.5f);
    s.transform().SetParent(&holder.transform());
    GameObject& bone = Object("bone", {0, 5, 0});
    bone.AddComponent<SphereCollider>().radius(0.25f);
    // Kinematic, so that gravity leaves it alone and only the holder's transform moves it.
    bone.AddComponent<Rigidbody>().isKinematic(true);
    bone.transform().SetParent(&holder.transform());
    Spy& spy = SpyOn(Box("sensor", {3, 5, 0}, {1, 20, 1}, true));  // x 2.5 .. 3.5
    Steps(2);
    EXPECT_TRUE(spy.seen.empty());

    holder.transform().position({2.2f, 0, 0});  // the sphere reaches 2.7, the bone 2.45
    Steps(1);
    EXPECT_EQ(spy.Kinds(), std::vector<std::string>{"Enter s"});
    // One more step shows that the bone is really outside and not just reported late.
    Steps(1);
    EXPECT_EQ(spy.Count("Enter bone"), 0);

    // Scaling works about the holder at x = 2.2. The bone's radius becomes 0.5, and its height of
    // 10 is still inside the sensor, which spans y from -5 to 15.
    holder.transform().localScale({2, 2, 2});  // the bone is 10 m up and reaches 2.7
    Steps(1);
    EXPECT_EQ(spy.Count("Enter bone"), 1);

    // With the scale still 2 the sphere now reaches x = 1 and the bone 0.5, both short of the
    // sensor at 2.5.
    holder.transform().position({0, 0, 0});
    Steps(1);
    EXPECT_EQ(spy.Count("Exit s"), 1);
    EXPECT_EQ(spy.Count("Exit bone"), 1);
}

TEST_F(Colliders, ATriggerOnAFallingBodysObjectFallsWithIt) {
    Floor();
    GameObject& o = Object("faller", {0, 6, 0});
    o.AddComponent<SphereCollider>().radius(0.25f);
    SphereCollider& aura = o.AddComponent<SphereCollider>();
    aura.radius(1);
    aura.isTrigger(true);
    o.AddComponent<Rigidbody>();
    Spy& spy = SpyOn(aura);
    EXPECT_EQ(aura.attachedRigidbody(), o.GetComponent<Rigidbody>());
    // Long enough to fall from 6 m and come to rest on the solid sphere, at a height of 0.25; the
    // aura of radius 1 then dips into the floor.
    Steps(100);
    EXPECT_EQ(spy.Count("Enter floor"), 1);
    // The probe at x = 0.9 is outside the solid sphere and above the floor, so only the aura can
    // contain it, and only where it has fallen to. Triggers are found because Collide asks for
    // them.
    EXPECT_EQ(Physics::OverlapSphere({0.9f, 0.25f, 0}, 0.05f, kAllLayers,
                                     QueryTriggerInteraction::Collide),
              std::vector<Collider*>{&aura});
}

TEST_F(Colliders, TypesAreRegisteredByName) {
    RegisterPhysicsTypes();
    for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
                             "Rigidbody", "CharacterJoint", "CharacterController"})
        EXPECT_NE(TypeRegistry::FindComponent(name), nullptr) << name;
    EXPECT_EQ(TypeName<CharacterController>(), "CharacterController");
}

}  // namespace
}  // namespace engine::testing
