#pragma once
// Small economy scenes built in code: the wallets with their labels, a spy on the hub's
// money events, locked gates with a price, and persons as balls on the guys' layer that
// walk in and out of an unlock zone (a 2 m box trigger at the origin). Every frame is
// exactly one fixed step, so step counts are frame counts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/physics/colliders.h"
#include "engine/runtime/engine.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/economy/unlock_interfaces.h"
#include "toolkit/economy/wait_trigger_interfaces.h"

namespace Korvel::economy_test {

inline int currentStep = 0;

// What the hub said about money, as "Gold +10" / "Gem -3", and at which step.
struct MoneySpy : engine::Component {
    std::vector<std::string> heard;
    std::vector<int> steps;

    void Subscribe() {
        EventManager::GoldChange.Add(this, &MoneySpy::Gold);
        EventManager::GemChange.Add(this, &MoneySpy::Gem);
    }
    void Gold(bool gained, int32_t amount) { Note("Gold", gained, amount); }
    void Gem(bool gained, int32_t amount) { Note("Gem", gained, amount); }
    void Note(const char* what, bool gained, int32_t amount) {
        heard.push_back(std::string(what) + (gained ? " +" : " -") + std::to_string(amount));
        steps.push_back(currentStep);
    }
};

// A locked thing with a price; notes when it is told to open.
struct Gate : engine::Component, IUnlockArea {
    int32_t price = 100;
    std::vector<int> opened;  // the steps it was opened at
    void Unlock(bool open) override {
        if (open) opened.push_back(currentStep);
    }
    int32_t NeedGold() override { return price; }
};

// Whoever may pay. With `manager` false it pays from its own `purse`; a purse of -1
// refuses every payment.
struct Payer : engine::Component, IUnlockPerson, IWaitTriggerPerson {
    bool manager = true;
    int32_t purse = -1;
    std::vector<int32_t> paid;
    bool UseManager() override { return manager; }
    bool PayGold(int32_t needPay) override {
        if (purse < needPay) return false;
        purse -= needPay;
        paid.push_back(needPay);
        return true;
    }
};

inline constexpr int kGuyLayer = 8;
inline constexpr int32_t kGuyMask = 1 << kGuyLayer;
inline const engine::Vector3 kInside{0, 0, 0};
inline const engine::Vector3 kOutside{10, 0, 0};

class EconomyTest : public ::testing::Test {
  protected:
    static constexpr float kStep = engine::Time::kDefaultFixedDeltaTime;

    void SetUp() override {
        engine::ResetEngine();
        currentStep = 0;
        spy = &world.CreateObject("Spy").AddComponent<MoneySpy>();
        spy->Subscribe();
    }
    void TearDown() override { engine::ResetEngine(); }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            ++currentStep;
            world.Frame(kStep);
        }
    }
    void Seconds(float s) { Steps(static_cast<int>(s / kStep + 0.5f)); }

    engine::Text& Label(const std::string& name, const std::string& shows) {
        auto& text = world.CreateObject(name).AddComponent<engine::Text>();
        text.text(shows);
        return text;
    }
    static int32_t Shown(const engine::Text& label) { return std::stoi(label.text()); }

    // A person as a ball on the guys' layer, starting outside the zone; the payer sits
    // on the ball's own object unless `below`, then on a child of it.
    engine::SphereCollider& Person(const std::string& name, Payer** payer = nullptr,
                                   bool below = false, int layer = kGuyLayer) {
        engine::GameObject& o = world.CreateObject(name);
        o.layer(layer);
        o.transform().position(kOutside);
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.radius(0.25f);
        engine::GameObject& holder = below ? world.CreateObject("Wallet", &o.transform()) : o;
        Payer& p = holder.AddComponent<Payer>();
        if (payer) *payer = &p;
        return sphere;
    }
    // A ball that is not a person at all.
    engine::SphereCollider& Crate(const std::string& name) {
        engine::GameObject& o = world.CreateObject(name);
        o.layer(kGuyLayer);
        o.transform().position(kOutside);
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.radius(0.25f);
        return sphere;
    }
    Gate& MakeGate(const std::string& name, int32_t price) {
        Gate& g = world.CreateObject(name).AddComponent<Gate>();
        g.price = price;
        return g;
    }
    // The zone: a 2 m box trigger at `at`.
    engine::GameObject& Zone(const std::string& name, const engine::Vector3& at = kInside) {
        engine::GameObject& o = world.CreateObject(name);
        o.transform().position(at);
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size({2, 2, 2});
        box.isTrigger(true);
        return o;
    }

    static void MoveTo(engine::Collider& c, const engine::Vector3& at) {
        c.transform().position(at);
    }

    engine::World& world = engine::World::Get();
    MoneySpy* spy = nullptr;
};

}  // namespace Korvel::economy_test
