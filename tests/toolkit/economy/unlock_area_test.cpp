// UnlockArea: a price taken in instalments from whoever stands in the zone, then the
// target opened, the next area shown and the zone shrunk away.

#include "toolkit/economy/unlock_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/toolkit/economy/economy_fixture.h"
#include "toolkit/economy/currency_manager.h"

namespace Korvel::economy_test {
namespace {

using Strings = std::vector<std::string>;

// Drives an UnlockArea with persons walking in and out of its zone and checks when gold is taken,
// how much, and when the gate opens. A person inside pays one instalment per tick, and the first
// tick that finds the price met opens the gate, shows the next area and starts the shrinking.
// Progress is kept in the area's payGold, so it survives a person leaving. The spy and the gates
// stamp what they notice with the shared step counter, which lets tests compare exact steps. Areas
// are set up before the first step, in which they read their price.
Strings Times(int n, const std::string& what) {
    return Strings(static_cast<size_t>(n), what);
}

// Adds a single wallet and helpers that build areas and move persons. The balances in the tests
// are reckoned from 1000 gold unless one sets myGold.
class UnlockAreaTest : public EconomyTest {
  protected:
    // The table tests call this again after their own engine reset, so everything it builds must
    // be created anew and the pointers rebound.
    void SetUp() override {
        EconomyTest::SetUp();
        wallet = &world.CreateObject("CurrencyManager").AddComponent<CurrencyManager>();
        wallet->goldText = &Label("Gold", "1000");
    }

    // An instalment every 0.125 s: the seventh step of 0.02 s is the first past it, well
    // clear of the rounding of float steps that a tenth of a second would sit on.
    static constexpr float kTime = 1.25f;
    static constexpr int kTick = 7;

    // A zone at the origin in front of a gate of that price.
    UnlockArea& Area(int32_t price, float time = kTime) {
        engine::GameObject& zone = Zone("Area");
        UnlockArea& area = zone.AddComponent<UnlockArea>();
        // Set before any step runs, because the area reads its target's price in its first frame.
        area.time = time;
        area.layer = kGuyMask;
        area.box = zone.GetComponent<engine::BoxCollider>();
        // Remembers the gate built last, so a test that builds several areas through here would
        // see just the newest.
        gate = &MakeGate("Gate", price);
        area.unlockTarget = &gate->transform();
        return area;
    }
    // A second area, switched off until the first shows it.
    UnlockArea& Next(UnlockArea& first) {
        engine::GameObject& zone = Zone("Next", {20, 0, 0});
        UnlockArea& next = zone.AddComponent<UnlockArea>();
        next.layer = kGuyMask;
        next.unlockTarget = &MakeGate("NextGate", 50).transform();
        // Switched off before it has seen a frame, so it reads its price of 50 when it is shown,
        // not earlier.
        zone.SetActive(false);
        first.nextArea = &next;
        return next;
    }

    // Walks the person in; the step its entry is seen at.
    int Enter(engine::Collider& person) {
        // The move is noticed in the step that follows, and the step number returned is the one
        // from which ticks are counted.
        MoveTo(person, kInside);
        Steps(1);
        return currentStep;
    }
    int Leave(engine::Collider& person) {
        MoveTo(person, kOutside);
        Steps(1);
        return currentStep;
    }

    // Turns absolute steps into distances, starting at from: steps 8 and 15 counted from 1 give 7
    // and 7. The parameter is reused to hold the previous step.
    static std::vector<int> Gaps(const std::vector<int>& steps, int from) {
        std::vector<int> out;
        for (int s : steps) {
            out.push_back(s - from);
            from = s;
        }
        return out;
    }

    CurrencyManager* wallet = nullptr;
    Gate* gate = nullptr;
};

TEST_F(UnlockAreaTest, ThePriceIsTakenInTenthsOneIntervalApartThenTheAreaOpensAndShrinksAway) {
    UnlockArea& area = Area(100);
    UnlockArea& next = Next(area);
    auto& person = Person("Guy");
    Steps(1);
    EXPECT_EQ(area.unlockGold, 100);
    EXPECT_EQ(area.iUnlockArea.Get(), gate);

    const int entered = Enter(person);
    EXPECT_EQ(area.player.Get(), &person.transform());
    Steps(10 * kTick);
    EXPECT_EQ(spy->heard, Times(10, "Gold -10"));
    // The wait starts afresh at each tick. Ten ticks take 70 steps, or 1.4 s, although ten
    // intervals of 0.125 s add up to 1.25 s.
    EXPECT_EQ(Gaps(spy->steps, entered), std::vector<int>(10, kTick)) << "a tick apart";
    EXPECT_TRUE(gate->opened.empty()) << "all is paid, but the opening comes a tick later";
    EXPECT_EQ(wallet->Gold(), 900);
    EXPECT_EQ(area.payGold, 100);

    // The eleventh tick takes nothing: it finds 100 of 100 paid and opens.
    Steps(kTick);
    ASSERT_EQ(gate->opened.size(), 1u);
    EXPECT_EQ(gate->opened[0], spy->steps.back() + kTick) << "eleven ticks after entering";
    EXPECT_TRUE(area.unlock);
    EXPECT_TRUE(next.gameObject().activeSelf()) << "the next area is shown";

    // The zone shrinks for 0.3 s, then goes.
    Steps(5);
    // Five steps are 0.1 s of the 0.3 s shrink, so the scale has to lie strictly between 0 and 1.
    const float shrinking = area.transform().localScale().x;
    EXPECT_LT(shrinking, 1.0f);
    EXPECT_GT(shrinking, 0.0f);
    EXPECT_TRUE(area.gameObject().activeSelf());
    Seconds(0.25f);
    EXPECT_EQ(area.transform().localScale(), engine::Vector3(0));
    EXPECT_FALSE(area.gameObject().activeSelf());
    EXPECT_EQ(gate->opened.size(), 1u);
    EXPECT_EQ(spy->heard.size(), 10u) << "nothing more is taken";
    EXPECT_EQ(next.unlockGold, 50) << "the shown area read its own price";
}

TEST_F(UnlockAreaTest, EachPriceIsTakenInItsOwnInstalments) {
    struct Case {
        int32_t price;
        Strings instalments;
    };
    // A tenth is an integer division: 95 / 10 is 9, so ten instalments bring 90 and an eleventh
    // takes the remaining 5.
    Strings ninetyFive = Times(10, "Gold -9");
    ninetyFive.push_back("Gold -5");
    const Case cases[] = {
        {100, Times(10, "Gold -10")},
        {95, ninetyFive},
        {10, Times(10, "Gold -1")},
        // A tenth of these is nothing: they are taken a gold at a time.
        {5, Times(5, "Gold -1")},
        {1, {"Gold -1"}},
        // Nothing to pay: the first tick opens.
        {0, {}},
        {-20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        // Each case needs a fresh world and wallet, since the area before it has spent gold and
        // filled the spy.
        engine::ResetEngine();
        SetUp();
        UnlockArea& area = Area(c.price);
        auto& person = Person("Guy");
        Steps(1);
        const int entered = Enter(person);
        // 150 steps cover the slowest case, 95, which needs eleven instalments and the opening
        // tick, 84 steps, before it shrinks.
        Seconds(3);
        EXPECT_EQ(spy->heard, c.instalments);
        ASSERT_EQ(gate->opened.size(), 1u);
        // The opening comes one tick after the last instalment, or one tick after entering when
        // there was nothing to pay.
        EXPECT_EQ(gate->opened[0], (spy->steps.empty() ? entered : spy->steps.back()) + kTick);
        EXPECT_EQ(wallet->Gold(), 1000 - std::max(c.price, 0));
        EXPECT_EQ(area.payGold, std::max(c.price, 0));
        EXPECT_FALSE(area.gameObject().activeSelf());
    }
}

TEST_F(UnlockAreaTest, APriceTheWalletCannotReachTakesWhatThereIsAndWaitsForTheRest) {
    UnlockArea& area = Area(100);
    auto& person = Person("Guy");
    wallet->myGold = 35;
    Steps(1);
    Enter(person);
    Seconds(3);
    EXPECT_EQ(spy->heard, Times(3, "Gold -10"));
    EXPECT_EQ(area.payGold, 30);
    // After three instalments 5 gold is left. It does not cover an instalment of 10, and no
    // smaller part is taken.
    EXPECT_EQ(wallet->Gold(), 5);
    EXPECT_FALSE(area.unlock);
    EXPECT_TRUE(gate->opened.empty());

    // The gold comes while the person still stands there: the instalments go on.
    wallet->GetGold(100, 0);
    // Seven more instalments and the opening make eight ticks. The gold may arrive at any point
    // within a tick, so the extra step gives some room.
    Steps(8 * kTick + 1);
    EXPECT_TRUE(area.unlock);
    EXPECT_EQ(area.payGold, 100);
    EXPECT_EQ(wallet->Gold(), 35);
}

TEST_F(UnlockAreaTest, APersonLeavingMidPaymentStopsAndComingBackGoesOnWhereItStopped) {
    UnlockArea& area = Area(100);
    auto& person = Person("Guy");
    Steps(1);
    const int entered = Enter(person);
    // The third instalment falls on step 21 after entering. One more step makes sure that the
    // person leaves between two ticks.
    Steps(3 * kTick + 1);
    ASSERT_EQ(spy->heard, Times(3, "Gold -10"));
    Leave(person);
    EXPECT_FALSE(area.player);
    Seconds(2);
    EXPECT_EQ(spy->heard.size(), 3u) << "nothing is taken from someone gone";
    EXPECT_EQ(area.payGold, 30);

    const int back = Enter(person);
    Steps(kTick);
    ASSERT_EQ(spy->heard.size(), 4u);
    // Coming back starts a whole new interval, so stepping out and in again cannot bring an
    // instalment forward.
    EXPECT_EQ(spy->steps[3], back + kTick) << "one interval after coming back";
    EXPECT_EQ(spy->steps[2], entered + 3 * kTick);
    Seconds(1.5f);
    EXPECT_TRUE(area.unlock);
    EXPECT_EQ(wallet->Gold(), 900) << "the price once, not more";
}

TEST_F(UnlockAreaTest, TwoPersonsPayTwiceAsFastAndNeverMoreThanIsDue) {
    UnlockArea& area = Area(100);
    auto& first = Person("First");
    auto& second = Person("Second");
    Steps(1);
    MoveTo(first, kInside);
    MoveTo(second, {0.5f, 0, 0});
    Steps(1);
    const int entered = currentStep;
    // With both inside, player names the last to enter, but each of them pays on its own ticks.
    EXPECT_EQ(area.player.Get(), &second.transform()) << "the later of the two";
    Steps(5 * kTick);
    EXPECT_EQ(spy->heard, Times(10, "Gold -10")) << "two instalments a tick";
    EXPECT_EQ(spy->steps.back(), entered + 5 * kTick);
    // Both persons reach a tick that finds the price met, so the area has to remember that it is
    // already open.
    Seconds(0.5f);
    EXPECT_EQ(wallet->Gold(), 900);
    EXPECT_EQ(gate->opened.size(), 1u) << "opened once, though both were waiting";
}

TEST_F(UnlockAreaTest, WhenOneOfTwoLeavesTheOtherGoesOnPaying) {
    UnlockArea& area = Area(100);
    auto& first = Person("First");
    auto& second = Person("Second");
    Steps(1);
    Enter(first);
    MoveTo(second, {0.5f, 0, 0});
    Steps(1);
    // The second entered one step after the first, so its ticks run one step behind. These 14
    // steps end exactly on its second tick, giving two instalments from each.
    Steps(2 * kTick);
    const size_t together = spy->heard.size();
    EXPECT_EQ(together, 4u);

    Leave(second);
    // The last to enter has gone, so player falls back to the one still inside instead of becoming
    // empty.
    EXPECT_EQ(area.player.Get(), &first.transform());
    Steps(2 * kTick);
    EXPECT_EQ(spy->heard.size(), together + 2) << "one instalment a tick again";
    Leave(first);
    EXPECT_FALSE(area.player);
    Seconds(1);
    EXPECT_EQ(spy->heard.size(), together + 2);
    EXPECT_FALSE(area.unlock);
}

TEST_F(UnlockAreaTest, APersonPayingOutOfItsOwnPocket) {
    struct Case {
        const char* name;
        int32_t purse;
        std::vector<int32_t> paid;
        bool opened;
    };
    // A purse of 25 pays 10 twice and refuses the third request, since the remaining 5 is less
    // than 10. The area then stays closed, as it does with a purse of -1.
    const Case cases[] = {
        {"pays", 1000, std::vector<int32_t>(10, 10), true},
        {"refuses every payment", -1, {}, false},
        {"runs short", 25, {10, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ResetEngine();
        SetUp();
        UnlockArea& area = Area(100);
        Payer* payer = nullptr;
        auto& person = Person("Guy", &payer);
        // Makes the area ask the person's own PayGold instead of the wallet, which is why neither
        // the wallet nor the spy sees anything.
        payer->manager = false;
        payer->purse = c.purse;
        Steps(1);
        Enter(person);
        Seconds(3);
        EXPECT_EQ(payer->paid, c.paid);
        EXPECT_EQ(area.unlock, c.opened);
        EXPECT_EQ(wallet->Gold(), 1000) << "the wallet is not asked";
        EXPECT_TRUE(spy->heard.empty());
    }
}

TEST_F(UnlockAreaTest, OnlyPersonsOnTheMaskedLayersPay) {
    UnlockArea& area = Area(100);
    // Layer 9 is not in the mask, which holds layer 8 alone. The crate is on layer 8 but has
    // nothing that can pay, so the two fail for different reasons.
    auto& elsewhere = Person("OtherLayer", nullptr, false, kGuyLayer + 1);
    auto& crate = Crate("Crate");
    Steps(1);
    Enter(elsewhere);
    Enter(crate);
    Seconds(1);
    EXPECT_TRUE(spy->heard.empty());
    EXPECT_FALSE(area.player);

    // A payer below the collider's object counts.
    auto& carrier = Person("Carrier", nullptr, true);
    Steps(1);
    Enter(carrier);
    Steps(5 * kTick);
    // Five ticks give five instalments, so the carrier alone is paying although three balls are in
    // the zone.
    EXPECT_EQ(spy->heard.size(), 5u);
    // The crate and the other layer leaving change nothing.
    Leave(crate);
    Leave(elsewhere);
    EXPECT_EQ(area.player.Get(), &carrier.transform());
    // Five instalments and the opening are left, six ticks or 42 steps, which fit into these 50.
    Seconds(1);
    EXPECT_TRUE(area.unlock);
}

TEST_F(UnlockAreaTest, WithoutATargetTheAreaSaysSoAndOpensAtItsFirstTick) {
    engine::GameObject& zone = Zone("Lonely");
    UnlockArea& area = zone.AddComponent<UnlockArea>();
    area.layer = kGuyMask;
    UnlockArea& next = Next(area);
    auto& person = Person("Guy");
    // The capture has to exist before the first step, in which the area looks for its target and
    // warns.
    engine::LogCapture log;
    Steps(1);
    bool warned = false;
    for (const engine::LogEntry& e : log.entries())
        warned |= e.level == engine::LogLevel::Warning &&
                  e.text.find("Lonely") != std::string::npos &&
                  e.text.find("no unlockTarget") != std::string::npos;
    EXPECT_TRUE(warned);
    EXPECT_EQ(area.unlockGold, 0);

    Enter(person);
    // This area keeps the default time of 1 s, so its interval is 0.1 s and falls within the seven
    // steps of 0.14 s.
    Steps(kTick);
    EXPECT_TRUE(area.unlock);
    EXPECT_TRUE(next.gameObject().activeSelf()) << "the chain goes on";
    EXPECT_TRUE(spy->heard.empty());
}

TEST_F(UnlockAreaTest, APersonDestroyedMidPaymentStopsPaying) {
    UnlockArea& area = Area(100);
    auto& person = Person("Guy");
    Steps(1);
    Enter(person);
    Steps(2 * kTick + 1);
    ASSERT_EQ(spy->heard.size(), 2u);
    // The person does not walk out here; it vanishes while the area still holds a reference to it
    // and a payment is running.
    engine::Destroy(person.gameObject());
    engine::LogCapture log;
    Seconds(1);
    EXPECT_EQ(spy->heard.size(), 2u);
    EXPECT_FALSE(area.player);
    // Stopping has to be quiet as well: reaching for the destroyed person must not log an error.
    for (const engine::LogEntry& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error);
}

TEST_F(UnlockAreaTest, APersonWalkingIntoAnOpenedAreaPaysNothing) {
    UnlockArea& area = Area(0);
    auto& first = Person("First");
    auto& second = Person("Second");
    Steps(1);
    Enter(first);
    Steps(kTick);
    ASSERT_TRUE(area.unlock);
    // The second person arrives one step after the opening, while the zone is still shrinking and
    // active, so its entry must not open the gate again.
    Enter(second);
    Seconds(1);
    EXPECT_EQ(gate->opened.size(), 1u);
}

TEST(UnlockAreaDefaults, TenInstalmentsInASecondAndNothingPaid) {
    // Built without a world, so these are the bare member defaults. A layer mask of 0 contains no
    // layer, so a mask must be set before anyone can pay.
    UnlockArea area;
    EXPECT_EQ(area.time, 1.0f);
    EXPECT_EQ(area.layer, 0);
    EXPECT_FALSE(area.unlock);
    EXPECT_EQ(area.unlockGold, 0);
    EXPECT_EQ(area.payGold, 0);
    EXPECT_FALSE(area.nextArea.WasSet());
}

}  // namespace
}  // namespace Korvel::economy_test
