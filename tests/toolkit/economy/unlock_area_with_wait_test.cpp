// UnlockAreaWithWait: a person stays for the wait trigger's wait, then the instalments
// begin and go on until the area is paid.

#include "toolkit/economy/unlock_area_with_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/economy/economy_fixture.h"
#include "toolkit/economy/currency_manager.h"

namespace Korvel::economy_test {
namespace {

using Strings = std::vector<std::string>;

// Plays out a paid area by counting fixed steps. The fixture sets up a wallet, a zone and a gate
// with a price, moves a person in and out one step at a time, and compares what the spy heard with
// the steps on which payments fall due. At a price of 100 the area pays ten instalments of 10, and
// the gate opens one interval after the last. The wallet pointer is null until SetUp has run, and
// gate is null until Area has been called.
class UnlockWaitTest : public EconomyTest {
  protected:
    // An instalment every 0.125 s (seven 0.02 s steps, clear of float rounding), after
    // a wait of a quarter of a second (thirteen steps).
    static constexpr float kUnlockTime = 1.25f;
    static constexpr int kTick = 7;
    static constexpr float kWait = 0.25f;
    static constexpr int kWaitSteps = 13;

    void SetUp() override {
        EconomyTest::SetUp();
        wallet = &world.CreateObject("CurrencyManager").AddComponent<CurrencyManager>();
        wallet->goldText = &Label("Gold", "1000");
    }

    // The gate carries the price and is handed over as unlockTarget, which is how the price
    // reaches the area. Each call overwrites the member gate, so after two calls it belongs to the
    // area built last.
    UnlockAreaWithWait& Area(int32_t price, const std::string& name = "Area",
                             const engine::Vector3& at = kInside) {
        engine::GameObject& zone = Zone(name, at);
        UnlockAreaWithWait& area = zone.AddComponent<UnlockAreaWithWait>();
        area.waitTime = kWait;
        area.unlockTime = kUnlockTime;
        area.layer = kGuyMask;
        gate = &MakeGate(name + "Gate", price);
        area.unlockTarget = &gate->transform();
        return area;
    }

    // A move is noticed only when a step runs, so the step returned is the one on which the person
    // enters, and waits are measured from it.
    int Enter(engine::Collider& person) {
        MoveTo(person, kInside);
        Steps(1);
        return currentStep;
    }
    void Leave(engine::Collider& person) {
        MoveTo(person, kOutside);
        Steps(1);
    }

    CurrencyManager* wallet = nullptr;
    Gate* gate = nullptr;
};

TEST_F(UnlockWaitTest, AfterTheWaitThePaymentsBeginAndWalkingOutDoesNotStopThem) {
    UnlockAreaWithWait& area = Area(100);
    engine::GameObject& nextZone = Zone("Next", {20, 0, 0});
    UnlockAreaWithWait& next = nextZone.AddComponent<UnlockAreaWithWait>();
    // Starts switched off, so that finding it active at the end shows that paying off the first
    // area switched it on.
    nextZone.SetActive(false);
    area.nextArea = &next;
    auto& person = Person("Guy");
    Steps(1);
    EXPECT_EQ(area.unlockGold, 100);

    const int entered = Enter(person);
    Steps(kWaitSteps - 1);
    EXPECT_FALSE(area.player) << "still waiting";
    Steps(1);
    EXPECT_EQ(area.player.Get(), &person.transform());
    EXPECT_NE(area.unlockPerson.Get(), nullptr);
    const int waited = currentStep;
    EXPECT_EQ(waited - entered, kWaitSteps);

    Steps(3 * kTick);
    EXPECT_EQ(spy->heard, Strings(3, "Gold -10"));
    EXPECT_EQ(spy->steps[0], waited + kTick);
    Leave(person);
    // Three instalments and the step spent leaving make 22 steps since the wait, so this ends at
    // step 71. The tenth instalment falls on step 70 and the opening on step 77, which is still
    // ahead.
    Steps(7 * kTick);
    EXPECT_EQ(spy->heard, Strings(10, "Gold -10")) << "the payments went on";
    Steps(kTick);
    EXPECT_TRUE(area.unlock);
    ASSERT_EQ(gate->opened.size(), 1u);
    EXPECT_EQ(gate->opened[0], spy->steps.back() + kTick);
    EXPECT_TRUE(nextZone.activeSelf());
    Seconds(0.35f);
    EXPECT_FALSE(area.gameObject().activeSelf());
    EXPECT_EQ(wallet->Gold(), 900);
}

TEST_F(UnlockWaitTest, LeavingBeforeTheWaitEndsPaysNothing) {
    UnlockAreaWithWait& area = Area(100);
    auto& person = Person("Guy");
    Steps(1);
    Enter(person);
    // Six of the thirteen steps, so the wait is still running when the person leaves.
    Steps(kWaitSteps / 2);
    Leave(person);
    Seconds(2);
    EXPECT_TRUE(spy->heard.empty());
    EXPECT_FALSE(area.player);
    EXPECT_EQ(area.payGold, 0);
}

TEST_F(UnlockWaitTest, LeavingDuringANewWaitStopsThePayments) {
    UnlockAreaWithWait& area = Area(100);
    auto& person = Person("Guy");
    Steps(1);
    Enter(person);
    Steps(kWaitSteps + 2 * kTick);
    ASSERT_EQ(spy->heard.size(), 2u);
    Leave(person);
    Enter(person);  // a new wait begins
    Steps(2);
    // Leaving while a wait runs cancels that wait and the payments started by the earlier one. The
    // first Leave above came with no wait running and stopped nothing.
    Leave(person);  // and is walked out of
    EXPECT_FALSE(area.player);
    EXPECT_FALSE(area.unlockPerson);
    // Going out, in and out again takes five steps and the third instalment is due seven steps
    // after the second, so paid is still 2 and payGold 20.
    const size_t paid = spy->heard.size();
    Seconds(2);
    EXPECT_EQ(spy->heard.size(), paid);
    EXPECT_FALSE(area.unlock);
    EXPECT_EQ(area.payGold, static_cast<int32_t>(paid) * 10) << "kept for the next time";
}

TEST_F(UnlockWaitTest, StayingThroughASecondWaitPaysTwiceAsFastButNoMoreThanIsDue) {
    Area(100);
    auto& person = Person("Guy");
    Steps(1);
    Enter(person);
    Steps(kWaitSteps + kTick);
    ASSERT_EQ(spy->heard.size(), 1u);
    Leave(person);
    Enter(person);
    Steps(kWaitSteps);
    const size_t before = spy->heard.size();
    // The first round goes on while the second wait runs, so two rounds now overlap. Counted from
    // the end of the first wait, the second round starts at step 22, and the steps up to 36 bring
    // payments at 28 and 35 from one round and at 29 and 36 from the other.
    Steps(2 * kTick);
    EXPECT_EQ(spy->heard.size(), before + 4) << "two rounds of instalments";
    Seconds(2);
    EXPECT_EQ(wallet->Gold(), 900);
    EXPECT_EQ(gate->opened.size(), 1u);
}

TEST_F(UnlockWaitTest, EachInstalmentCountsTheLabelOverTheInterval) {
    Area(100);
    wallet->time = 0.01f;  // the default length: over in a frame
    auto& person = Person("Guy");
    Steps(1);
    Enter(person);
    Steps(kWaitSteps + kTick);
    ASSERT_EQ(spy->heard.size(), 1u);
    // Three steps are 0.06 s: past the wallet's own 0.01 s, but within the 0.125 s interval.
    Steps(3);
    EXPECT_TRUE(wallet->cacheUpdate.IsActive()) << "0.125 s, not the wallet's default";
}

TEST_F(UnlockWaitTest, PricesAndPockets) {
    struct Case {
        const char* name;
        int32_t price;
        int32_t gold;     // in the wallet
        int32_t purse;    // own pocket; -2 pays through the wallet
        int32_t payGold;  // paid after 3 s
        bool opened;
    };
    // In the short case 35 gold covers three instalments of 10; the 5 left over cannot pay a
    // fourth, so payGold stops at 30 and the gate stays shut.
    const Case cases[] = {
        {"free", 0, 1000, -2, 0, true},
        {"short", 100, 35, -2, 30, false},
        {"own pocket", 100, 1000, 500, 100, true},
        {"own pocket refuses", 100, 1000, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once for the whole test, so each row clears the engine and
        // calls it again. That also renews wallet, which would otherwise point into the scene of
        // the row before.
        engine::ResetEngine();
        SetUp();
        UnlockAreaWithWait& area = Area(c.price);
        wallet->myGold = c.gold;
        Payer* payer = nullptr;
        auto& person = Person("Guy", &payer);
        if (c.purse != -2) {
            payer->manager = false;
            payer->purse = c.purse;
        }
        Steps(1);
        Enter(person);
        Seconds(3);
        EXPECT_EQ(area.payGold, c.payGold);
        EXPECT_EQ(area.unlock, c.opened);
        if (c.purse != -2) {
            EXPECT_EQ(wallet->Gold(), c.gold) << "the wallet is not asked";
        }
    }
}

TEST(UnlockWaitDefaults, WaitASecondThenTenInstalmentsInASecond) {
    UnlockAreaWithWait area;
    EXPECT_EQ(area.waitTime, 1.0f);
    EXPECT_EQ(area.unlockTime, 1.0f);
    EXPECT_FALSE(area.unlock);
    EXPECT_EQ(area.payGold, 0);
}

}  // namespace
}  // namespace Korvel::economy_test
