// The camera's ray through a screen point and ray casts against colliders.
#include <gtest/gtest.h>

#include <string>

#include "platform/physics/Camera.h"
#include "platform/physics/Physics.h"
#include "tests/support/PlayerFixture.h"

namespace {

using namespace platform::physics;

// Runs inside a player, since cameras and colliders are components of its objects. Casts follow
// directly after creation without running a frame, so a collider must be found as soon as it is
// added.
class PhysicsTest : public testsupport::PlayerFixture {
protected:
    // Fixes the screen, so that the expected rays can be worked out: the centre is (400, 300) and
    // the aspect 800 / 600, about 1.333.
    platform::PlayerOptions MakeOptions() override {
        auto options = PlayerFixture::MakeOptions();
        options.facts.screenWidth = 800;
        options.facts.screenHeight = 600;
        return options;
    }
    Camera& MakeCamera(Vector3 position = {}, Quaternion rotation = {}) {
        auto& camera = P().CreateObject("Main Camera")->AddComponent<Camera>();
        camera.position = position;
        camera.rotation = rotation;
        return camera;
    }
    template <class C>
    C& Make(const std::string& name) {
        return P().CreateObject(name)->AddComponent<C>();
    }
    // The hit object's name, or "" for none.
    std::string Cast(const Ray& ray, float maxDistance = 1000) {
        RaycastHit hit;
        // The hit is read only after Raycast returned true; otherwise its collider may not be set.
        return Physics::Raycast(ray, hit, maxDistance) ? hit.collider->Owner().Name() : "";
    }
};

TEST_F(PhysicsTest, TheRayGoesThroughTheScreenPoint) {
    auto& camera = MakeCamera({1, 2, 3});
    // The angle is the vertical one: half of 90 degrees gives tan(45) = 1, so the top edge rises 1
    // per unit of depth.
    camera.fieldOfView = 90;
    const struct {
        // Screen y grows upwards from the bottom left. For (0, 0), x is (0 - 400) / 400 * 1.333 =
        // -1.333 and y is (0 - 300) / 300 = -1.
        Vector3 screen;
        Vector3 direction;  // before normalising
    } cases[] = {
        {{400, 300, 0}, {0, 0, 1}},
        {{400, 600, 0}, {0, 1, 1}},            // top edge: tan(45) up
        {{800, 300, 0}, {800.0f / 600, 0, 1}},  // right edge: times the aspect
        {{0, 0, 0}, {-800.0f / 600, -1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "," + std::to_string(c.screen.y));
        const Ray ray = camera.ScreenPointToRay(c.screen);
        const Vector3 want = c.direction.Normalized();
        EXPECT_EQ(ray.origin, (Vector3{1, 2, 3}));
        EXPECT_NEAR(ray.direction.x, want.x, 1e-5);
        EXPECT_NEAR(ray.direction.y, want.y, 1e-5);
        EXPECT_NEAR(ray.direction.z, want.z, 1e-5);
    }
    // Turned 90 degrees about y: forward becomes +x.
    camera.rotation = Quaternion::AngleAxis(90, {0, 1, 0});
    const Ray turned = camera.ScreenPointToRay({400, 300, 0});
    EXPECT_NEAR(turned.direction.x, 1, 1e-5);
    EXPECT_NEAR(turned.direction.z, 0, 1e-5);
}

TEST_F(PhysicsTest, TheNearestColliderWithinTheDistanceIsHit) {
    struct Case {
        const char* name;
        float boxZ;        // the box's centre on the ray (0: no box)
        float sphereZ;     // the sphere's centre (0: no sphere)
        float maxDistance;
        const char* hit;
    };
    // The distance counts to the surface, not the centre. A box has an edge of 1 by default, so a
    // centre at 999.5 puts its front face at 999, within reach, and 1001.5 puts it at 1001, out of
    // reach.
    const Case cases[] = {
        {"box only", 10, 0, 1000, "Box"},
        {"sphere nearer than the box", 10, 5, 1000, "Sphere"},
        {"box nearer than the sphere", 5, 10, 1000, "Box"},
        {"front face at 999", 999.5f, 0, 1000, "Box"},
        {"front face at 1001", 1001.5f, 0, 1000, ""},
        {"behind the origin", -10, -10, 1000, ""},
        {"nothing", 0, 0, 1000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.boxZ != 0)
            Make<BoxCollider>("Box").center = {0, 0, c.boxZ};
        if (c.sphereZ != 0)
            Make<SphereCollider>("Sphere").center = {0, 0, c.sphereZ};
        EXPECT_EQ(Cast({{0, 0, 0}, {0, 0, 1}}, c.maxDistance), c.hit);
        // Removes this case's colliders, which would otherwise be hit in the next one.
        P().UnloadScene();
    }
}

TEST_F(PhysicsTest, MissesDisabledAndInactiveCollidersAndTheSides) {
    auto& box = Make<BoxCollider>("Box");
    box.center = {0, 0, 10};
    const Ray straight{{0, 0, 0}, {0, 0, 1}};
    // The box reaches 0.5 to each side, so 0.6 passes it.
    const Ray beside{{0.6f, 0, 0}, {0, 0, 1}};
    const Ray along{{0, 0, 10}, {1, 0, 0}};  // starts inside
    EXPECT_EQ(Cast(straight), "Box");
    EXPECT_EQ(Cast(beside), "");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(along, hit, 1000));
    // A ray that starts inside counts as a hit at distance 0.
    EXPECT_EQ(hit.distance, 0);
    // At the front face, z = 9.5, this ray is already at x = 0.95, well beyond 0.5.
    EXPECT_EQ(Cast(Ray{{0, 0, 0}, Vector3{1, 0, 10}.Normalized()}), "");  // passes by the corner
    box.enabledCollider = false;
    EXPECT_EQ(Cast(straight), "");
    // Switched on again, so that the next miss comes from the inactive owner alone.
    box.enabledCollider = true;
    box.Owner().SetActive(false);
    EXPECT_EQ(Cast(straight), "");
}

TEST_F(PhysicsTest, TheMainCameraIsTheFirstMarkedOneAlive) {
    EXPECT_EQ(Camera::Main(), nullptr);
    auto& other = MakeCamera();
    other.isMainCamera = false;
    EXPECT_EQ(Camera::Main(), nullptr);
    // A new camera is marked as main by default, which is why the first one had to be unmarked.
    auto& main = MakeCamera();
    EXPECT_EQ(Camera::Main(), &main);
    main.Owner().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    // Made active again, so that the last check fails on destruction and not on inactivity. The
    // unmarked camera is still alive and must not step in.
    main.Owner().SetActive(true);
    P().Destroy(main.Owner());
    // One frame runs before the check, giving the destruction time to take effect.
    P().RunFrame(16);
    EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
