/*
 * Plays a fixed script in which a hauler pays for two doors from a wallet and then loads crates
 * onto its back, and checks at the end that the script was completed. The loop moves the hauler
 * directly along a route and advances a leg only when the area there is paid; the crates begin
 * after the last leg. After each world step the areas are compared with their last seen state, and
 * the changes are printed. Gold changes are printed from an event instead, as they happen. All
 * lines go through one shared stream pointer, which must be set before the first of them.
 */
#include "app/sandbox_economy.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/physics/colliders.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/economy/currency_manager.h"
#include "toolkit/economy/queue_stuff.h"
#include "toolkit/economy/unlock_area.h"
#include "toolkit/economy/unlock_interfaces.h"

namespace app {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A layer index: the hauler takes it as it is, while the areas need it as a bit mask.
constexpr int kHaulerLayer = 8;
constexpr float kWalkSpeed = 4;      // m/s
constexpr float kCrateEvery = 0.2f;  // s between two crates picked up
// What the script needs to play to its end, with some room.
constexpr float kScriptSeconds = 11;

// Set at the start of EconomySandbox and dereferenced by Say without a test, so nothing may call
// Say earlier or after the caller's stream is gone.
std::ostream* out = nullptr;

void Say(const std::string& what) {
    // Flushed, so the wallet's own log lines fall between these where they happen.
    *out << fmt::format("{:6.2f}  {}\n", engine::Time::time(), what) << std::flush;
}

// The locked thing behind an area: a door that swings open once paid.
struct Door : engine::Component, Korvel::IUnlockArea {
    // Filled in by MakeDoor and reported through NeedGold; the door itself never touches the
    // wallet.
    int32_t price = 0;
    bool open = false;
    void Unlock(bool o) override {
        open = o;
        transform().localEulerAngles({0, 90, 0});
        Say(fmt::format("{} opens", gameObject().name()));
    }
    int32_t NeedGold() override { return price; }
};

// Whoever pays: the hauler, from the gold wallet (the interface's default).
struct Hauler : engine::Component, Korvel::IUnlockPerson {};

// Prints the wallet and the label side by side at the moment of each gold event, so a label that
// lags behind the wallet shows up in the output.
struct Listener : engine::Component {
    engine::Text* label = nullptr;
    void Gold(bool gained, int32_t amount) {
        Say(fmt::format("gold {}{:<4} wallet {:>4}, label shows {}", gained ? "+" : "-", amount,
                        Korvel::CurrencyManager::Instance().Gold(), label->text()));
    }
};

// How a piece looks in a window. Meshes only, never colliders: the hauler's triggers must
// meet exactly what they meet headless.
engine::MeshRenderer& Look(engine::GameObject& o, engine::MeshKind kind,
                           const engine::Color& color) {
    auto& look = o.AddComponent<engine::MeshRenderer>();
    look.mesh = kind;
    look.material.color = color;
    return look;
}

// What was last printed about an area. The starting values must match the area's real state, or
// the first Watch reports a change that never happened.
struct AreaWatch {
    Korvel::UnlockArea* area;
    bool active;
    bool unlock;
    bool paying = false;
};

// Compares the area with its record, prints each difference once and updates the record. Called
// once a frame, so a state that comes and goes within one step is not seen.
void Watch(AreaWatch& w) {
    engine::GameObject& o = w.area->gameObject();
    // The area's player counts as set or not set; a difference from the record means somebody has
    // come or gone since the last frame.
    if (static_cast<bool>(w.area->player) != w.paying) {
        w.paying = !w.paying;
        Say(w.paying ? fmt::format("the hauler walks into {} and pays from the wallet", o.name())
                     : fmt::format("the hauler leaves {}", o.name()));
    }
    if (o.activeSelf() != w.active) {
        w.active = o.activeSelf();
        Say(fmt::format("{} {}", o.name(), w.active ? "shown" : "shrunk away and switched off"));
    }
    if (w.area->unlock != w.unlock) {
        w.unlock = w.area->unlock;
        Say(fmt::format("{} paid: {} of {}", o.name(), w.area->payGold, w.area->unlockGold));
    }
}

Korvel::UnlockArea& MakeArea(engine::World& world, const std::string& name,
                             const engine::Vector3& at, Door& door) {
    engine::GameObject& zone = world.CreateObject(name);
    zone.transform().position(at);
    auto& box = zone.AddComponent<engine::BoxCollider>();
    // Reaches 1.5 to each side of the area's position, the same footprint as the flat pad drawn
    // below.
    box.size({3, 2, 3});
    box.isTrigger(true);
    auto& area = zone.AddComponent<Korvel::UnlockArea>();
    // A mask with one bit per layer: layer 8 becomes 256. Writing the bare 8 would select layer 3.
    area.layer = 1 << kHaulerLayer;
    area.box = &box;
    // The area gets the door's transform, not the Door, so the Door component has to sit on that
    // same object.
    area.unlockTarget = &door.transform();
    Look(zone, engine::MeshKind::Box, {0.30f, 0.75f, 0.35f, 0.5f}).size = {3, 0.1f, 3};
    return area;
}

Door& MakeDoor(engine::World& world, const std::string& name, const engine::Vector3& at,
               int32_t price) {
    engine::GameObject& o = world.CreateObject(name);
    o.transform().position(at);
    Door& door = o.AddComponent<Door>();
    door.price = price;
    Look(o, engine::MeshKind::Box, {0.55f, 0.35f, 0.20f, 1}).size = {2, 2, 0.2f};
    return door;
}

}  // namespace

int EconomySandbox(float seconds, std::ostream& printTo, const SandboxFrames& shown) {
    out = &printTo;
    engine::World& world = engine::World::Get();

    engine::GameObject& hud = world.CreateObject("UIMap");
    engine::Text& goldLabel =
        world.CreateObject("Gold", &hud.transform()).AddComponent<engine::Text>();
    // Label and wallet are both given 400 by hand, so that they agree before the first gold event.
    goldLabel.text("400");
    auto& wallet = world.CreateObject("CurrencyManager").AddComponent<Korvel::CurrencyManager>();
    wallet.myGold = 400;
    wallet.goldText = &goldLabel;

    // Over the areas, the doors behind them and the crate pile, from behind the hauler.
    engine::GameObject& eye = world.CreateObject("Main Camera");
    eye.transform().position({3, 10, -12});
    eye.transform().eulerAngles({45, 0, 0});
    eye.AddComponent<engine::Camera>().mainCamera(true);
    Look(world.CreateObject("Ground"), engine::MeshKind::Plane, {0.80f, 0.76f, 0.68f, 1}).size = {
        24, 1, 24};
    engine::GameObject& pileMark = world.CreateObject("Crate Pile");
    pileMark.transform().position({6, 0.25f, -4});
    Look(pileMark, engine::MeshKind::Box, {0.68f, 0.55f, 0.44f, 1}).size = {1.5f, 0.5f, 1.5f};

    Door& doorA = MakeDoor(world, "Door A", {0, 1, 4}, 150);
    Door& doorB = MakeDoor(world, "Door B", {6, 1, 4}, 200);
    Korvel::UnlockArea& areaA = MakeArea(world, "Area A", {0, 0, 2}, doorA);
    Korvel::UnlockArea& areaB = MakeArea(world, "Area B", {6, 0, 2}, doorB);
    // Links the areas in the order of the route: the hauler goes to B only once A is paid, and B
    // starts switched off until then.
    areaA.nextArea = &areaB;
    areaB.gameObject().SetActive(false);

    engine::GameObject& hauler = world.CreateObject("Hauler");
    hauler.layer(kHaulerLayer);
    hauler.transform().position({0, 0, -4});
    hauler.AddComponent<engine::SphereCollider>().radius(0.4f);
    hauler.AddComponent<Hauler>();
    engine::MeshRenderer& body = Look(hauler, engine::MeshKind::Cylinder, {0.18f, 0.38f, 0.92f, 1});
    body.radius = 0.4f;
    body.height = 1.6f;
    // The cylinder is 1.6 high, so raising its centre by 0.8 puts its foot at the hauler's own
    // position.
    body.center = {0, 0.8f, 0};
    engine::Transform& back = world.CreateObject("Stack", &hauler.transform()).transform();
    // Behind the hauler and 1 up; the crates are children of this transform and so travel with it.
    back.localPosition({0, 1, -0.6f});

    auto& listener = world.CreateObject("Listener").AddComponent<Listener>();
    listener.label = &goldLabel;
    // The listener is a component, and the hub can tell when an engine object is gone, so no
    // Remove is needed here.
    Korvel::EventManager::GoldChange.Add(&listener, &Listener::Gold);

    // Rows across the back, two deep, three layers high.
    Korvel::QueueStuff stack(2, 2, 3);
    // Size of one slot. Multiplied by a slot's indices it gives the crate's place: slot (1, 2, 1)
    // lies at (0.5, 0.8, 0.5) from the stack's origin.
    const engine::Vector3 slotSize{0.5f, 0.4f, 0.5f};
    std::vector<engine::GameObject*> crates;
    const engine::Vector3 pile{6, 0, -4};

    // kArrivals below runs parallel to this list, and the loop tests legs 0, 1 and 2 by number, so
    // a new stop has to be added in all three places.
    const std::vector<engine::Vector3> route = {{0, 0, 2}, {6, 0, 2}, pile};
    const char* const kArrivals[] = {"the hauler stands in Area A", "the hauler stands in Area B",
                                     "the hauler is at the crate pile: picking up crates"};
    size_t leg = 0;
    bool arrived = false;
    // A starts active and B inactive, as set up above; neither is paid yet.
    std::vector<AreaWatch> watches = {{&areaA, true, false}, {&areaB, false, false}};
    bool stackFull = false, refilled = false, freed = false;
    float nextCrate = 0;
    int cratesMade = 0;
    bool closed = false;

    *out << "t       what happens\n";
    Say(
        fmt::format("Area A asks {} for Door A, Area B {} for Door B (shown once A is paid); "
                    "the wallet holds {}",
                    doorA.price, doorB.price, wallet.Gold()));
    // Rounded to the nearest frame; as the loop includes the last index, one step more than this
    // is made.
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int frame = 0; frame <= frames; ++frame) {
        // Walk the route, each leg once the area it ends in is paid.
        if (leg < route.size()) {
            const engine::Vector3 at = hauler.transform().position();
            const engine::Vector3 to = route[leg] - at;
            const float length = glm::length(to);
            const float step = kWalkSpeed * kFrame;
            if (length > 1e-3f) {
                // The last step lands exactly on the target instead of passing it, so the next
                // frame finds a length of 0 and takes the arrival branch. At 4 m/s a step is about
                // 0.067 m, and the 6 m of each leg take about 1.5 s.
                hauler.transform().position(length <= step ? route[leg] : at + to / length * step);
            } else {
                if (!arrived) Say(kArrivals[leg]);
                arrived = true;
                // The pile asks for no payment, so leg 2 ends on arrival; leg then becomes 3,
                // which ends the walk and lets the crates start in this same frame.
                if (leg == 2 || (leg == 0 ? areaA.unlock : areaB.unlock)) {
                    ++leg;
                    arrived = false;
                }
            }
        }

        // At the pile: a crate on the back every kCrateEvery seconds until no slot is free.
        if (leg > 2 && engine::Time::time() >= nextCrate && !refilled) {
            // Counted from now rather than from the previous due time, so a late crate delays the
            // next ones instead of bunching them.
            nextCrate = static_cast<float>(engine::Time::time()) + kCrateEvery;
            const engine::Vector3 slot = stack.Push();
            // A negative x means no slot was given. This happens twice: after the 12th crate, when
            // one is handed over, and on the next try, when the cursor is past the freed slot and
            // is reset. The try after that places crate 13 and ends the loading with 12 carried.
            if (slot.x < 0) {
                if (!stackFull) {
                    stackFull = true;
                    Say(fmt::format("stack full: {} crates; Push gives (-1, -1, -1)",
                                    crates.size()));
                    // Hand the first crate over: its slot is behind the cursor.
                    engine::GameObject& first = *crates.front();
                    // Copied by value, because the id is cleared from the crate below but still
                    // printed afterwards.
                    const engine::Vector3 id =
                        *Korvel::QueueStuffExtensions::GetQueueStuffId(first);
                    stack.Remove(id);
                    Korvel::QueueStuffExtensions::ClearQueueStuffId(first);
                    engine::Destroy(first);
                    // Drops the pointer along with the destroyed crate; first must not be used
                    // after this.
                    crates.erase(crates.begin());
                    freed = true;
                    Say(fmt::format("handed over the crate of slot ({:.0f}, {:.0f}, {:.0f})", id.x,
                                    id.y, id.z));
                } else {
                    Say("no slot ahead of the cursor: Reset, and the freed slot is found");
                    stack.Reset();
                }
            } else {
                engine::GameObject& crate =
                    world.CreateObject(fmt::format("Crate {}", ++cratesMade), &back);
                crate.transform().localPosition(slot * slotSize);
                // A tenth smaller than its slot, so that neighbouring crates show a gap.
                Look(crate, engine::MeshKind::Box, {0.68f, 0.55f, 0.44f, 1}).size = slotSize * 0.9f;
                Korvel::QueueStuffExtensions::SetQueueStuffId(crate, slot);
                crates.push_back(&crate);
                Say(fmt::format("{} into slot (row {:.0f}, layer {:.0f}, column {:.0f})",
                                crate.name(), slot.x, slot.y, slot.z));
                // The first crate placed after the hand-over fills the last free slot, and
                // refilled then stops any further Push.
                if (freed) {
                    refilled = true;
                    Say(fmt::format("stack full again: {}", stack.IsFull() ? "yes" : "no"));
                }
            }
        }

        world.Frame(kFrame);
        // After the step, so changes are printed in the frame that made them. By reference, since
        // Watch writes to the record.
        for (AreaWatch& w : watches) Watch(w);
        if (!shown.Shown()) {
            closed = true;
            break;
        }
    }

    Say(fmt::format("end: wallet {}, label shows {}, stack {} of 12 slots", wallet.Gold(),
                    goldLabel.text(), crates.size()));
    // A run shorter than the script, or one cut off by closing the window, cannot be expected to
    // finish, so it is not judged and counts as a success.
    if (seconds < kScriptSeconds || closed) return 0;
    std::vector<std::string> missed;
    if (!doorA.open) missed.push_back("Door A did not open");
    if (!doorB.open) missed.push_back("Door B did not open");
    // Area B also begins switched off, so it is Door B's check that shows B was ever paid.
    if (areaA.gameObject().activeSelf() || areaB.gameObject().activeSelf())
        missed.push_back("an area did not shrink away");
    // 400 at the start, less 150 for Door A and 200 for Door B; a changed price or starting sum
    // must be carried over here.
    if (wallet.Gold() != 50) missed.push_back("the wallet is not down to 50");
    if (!stackFull || !refilled) missed.push_back("the stack did not fill");
    for (const std::string& m : missed) *out << "missed: " << m << "\n";
    return missed.empty() ? 0 : 1;
}

}  // namespace app
