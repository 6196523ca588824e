// CurrencyManager: the player's gold and gems, the hub's money events and the counting
// labels.

#include "toolkit/economy/currency_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "tests/toolkit/economy/economy_fixture.h"
#include "toolkit/economy/currency_label.h"

namespace Korvel::economy_test {
namespace {

using Strings = std::vector<std::string>;

// Gives each test a wallet wired to two labels. Balances change inside the call, and the spy
// records the money events as text such as "Gold -300". The labels follow over later frames, so
// tests step the world before reading them.
class CurrencyManagerTest : public EconomyTest {
  protected:
    void SetUp() override {
        EconomyTest::SetUp();
        wallet = &world.CreateObject("CurrencyManager").AddComponent<CurrencyManager>();
        // The labels start out showing the wallet's default balances. A count begins from the
        // number that the label shows, so another text here would shift the values on the way.
        gold = &Label("Gold", "1000");
        gem = &Label("Gem", "0");
        wallet->goldText = gold;
        wallet->gemText = gem;
        // Lets the wallet's first frame pass with both labels already assigned, before a test
        // makes its first payment.
        Steps(1);
    }

    CurrencyManager* wallet = nullptr;
    engine::Text* gold = nullptr;
    engine::Text* gem = nullptr;
};

TEST_F(CurrencyManagerTest, APaymentTakesTheGoldAtOnceAndCountsTheLabelDownInItsDefaultTime) {
    // The second argument is the length of the count in seconds, where 0 selects the wallet's own
    // time of 0.2 s.
    EXPECT_TRUE(wallet->PayGold(300, 0));
    EXPECT_EQ(wallet->Gold(), 700);
    EXPECT_EQ(spy->heard, Strings({"Gold -300"}));
    EXPECT_EQ(gold->text(), "1000") << "the label moves in the frames after";

    Steps(1);
    const int32_t midway = Shown(*gold);
    EXPECT_LT(midway, 1000);
    EXPECT_GT(midway, 700);
    // One step and 0.1 s are about half of the count. The 0.12 s after that carry it past 0.2 s,
    // so the label must have arrived and the tween must be over.
    Seconds(0.1f);
    EXPECT_LT(Shown(*gold), midway);
    Seconds(0.12f);
    EXPECT_EQ(gold->text(), "700") << "0.2 s and a frame after";
    EXPECT_FALSE(wallet->cacheUpdate.IsActive());

    // More than is left: nothing at all happens.
    const engine::Tween last = wallet->cacheUpdate;
    EXPECT_FALSE(wallet->PayGold(800, 0));
    EXPECT_EQ(wallet->Gold(), 700);
    EXPECT_EQ(spy->heard, Strings({"Gold -300"}));
    EXPECT_EQ(wallet->cacheUpdate, last);
    Steps(3);
    EXPECT_EQ(gold->text(), "700");
}

TEST_F(CurrencyManagerTest, EachOperationMovesItsOwnCurrency) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Operations
        // without a result of their own return true, so one table can hold them all.
        bool (*run)(CurrencyManager&);
        bool result;
        int32_t gold, gem;  // the balances after
        Strings heard;
    };
    // Each case starts from 1000 gold and 40 gems. Paying refuses a negative amount as well as one
    // above the balance, and a refusal raises no event. Paying 0 succeeds and is still announced,
    // as "Gold -0". The Auto calls pay a positive amount and earn the opposite of a negative one,
    // and 0 goes the earning way, hence "Gold +0".
    const Case cases[] = {
        {"PayGold",
         [](CurrencyManager& m) { return m.PayGold(250, 0); },
         true,
         750,
         40,
         {"Gold -250"}},
        {"PayGold everything",
         [](CurrencyManager& m) { return m.PayGold(1000, 0); },
         true,
         0,
         40,
         {"Gold -1000"}},
        {"PayGold short",
         [](CurrencyManager& m) { return m.PayGold(1001, 0); },
         false,
         1000,
         40,
         {}},
        {"PayGold zero",
         [](CurrencyManager& m) { return m.PayGold(0, 0); },
         true,
         1000,
         40,
         {"Gold -0"}},
        {"PayGold negative",
         [](CurrencyManager& m) { return m.PayGold(-50, 0); },
         false,
         1000,
         40,
         {}},
        {"GetGold",
         [](CurrencyManager& m) {
             m.GetGold(25, 0);
             return true;
         },
         true,
         1025,
         40,
         {"Gold +25"}},
        {"GetGold negative",
         [](CurrencyManager& m) {
             // Earning does not check the sign, so 1000 and -1500 make -500. The plus in the event
             // is a fixed prefix, which gives "+-1500".
             m.GetGold(-1500, 0);
             return true;
         },
         true,
         -500,
         40,
         {"Gold +-1500"}},
        {"AutoGold positive pays",
         [](CurrencyManager& m) { return m.AutoGold(30, 0); },
         true,
         970,
         40,
         {"Gold -30"}},
        {"AutoGold short",
         [](CurrencyManager& m) { return m.AutoGold(2000, 0); },
         false,
         1000,
         40,
         {}},
        {"AutoGold negative earns",
         [](CurrencyManager& m) { return m.AutoGold(-50, 1); },
         true,
         1050,
         40,
         {"Gold +50"}},
        {"AutoGold zero",
         [](CurrencyManager& m) { return m.AutoGold(0, 0); },
         true,
         1000,
         40,
         {"Gold +0"}},
        {"PayGem", [](CurrencyManager& m) { return m.PayGem(15, 0); }, true, 1000, 25, {"Gem -15"}},
        {"PayGem short", [](CurrencyManager& m) { return m.PayGem(41, 0); }, false, 1000, 40, {}},
        {"GetGem",
         [](CurrencyManager& m) {
             m.GetGem(5, 0);
             return true;
         },
         true,
         1000,
         45,
         {"Gem +5"}},
        {"AutoGem positive pays",
         [](CurrencyManager& m) { return m.AutoGem(40, 0); },
         true,
         1000,
         0,
         {"Gem -40"}},
        {"AutoGem negative earns",
         [](CurrencyManager& m) { return m.AutoGem(-2, 0); },
         true,
         1000,
         42,
         {"Gem +2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing the fields directly sets a balance without raising an event, so each case begins
        // with known numbers whatever the one before it did.
        wallet->myGold = 1000;
        wallet->myGem = 40;
        spy->heard.clear();
        EXPECT_EQ(c.run(*wallet), c.result);
        EXPECT_EQ(wallet->Gold(), c.gold);
        EXPECT_EQ(wallet->Gem(), c.gem);
        EXPECT_EQ(spy->heard, c.heard);
    }
}

TEST_F(CurrencyManagerTest, ABalanceIsHeldWithin32BitsRatherThanWrappingRound) {
    wallet->GetGold(INT_MAX, 0);
    EXPECT_EQ(wallet->Gold(), INT_MAX);
    wallet->myGold = 0;
    // The opposite of INT_MIN is 2147483648, one more than 32 bits can hold, so the amount is held
    // at INT_MAX. With a balance of 0, the result and the event show that amount alone.
    EXPECT_TRUE(wallet->AutoGold(INT_MIN, 0));
    EXPECT_EQ(wallet->Gold(), INT_MAX);
    EXPECT_EQ(spy->heard.back(), "Gold +" + std::to_string(INT_MAX));
    wallet->myGem = INT_MIN + 5;
    // Five above the minimum less 10 would fall 5 below it, so the balance stops at INT_MIN.
    wallet->GetGem(-10, 0);
    EXPECT_EQ(wallet->Gem(), INT_MIN);
}

TEST_F(CurrencyManagerTest, ACountGivenALengthTakesThatLong) {
    EXPECT_TRUE(wallet->AutoGold(-50, 1));
    Seconds(0.5f);
    EXPECT_LT(Shown(*gold), 1050);
    EXPECT_GT(Shown(*gold), 1000);
    // 0.5 s and 0.4 s leave the count of one second still running at 0.9 s. The last 0.12 s take
    // it to 1.02 s.
    Seconds(0.4f);
    EXPECT_TRUE(wallet->cacheUpdate.IsActive()) << "0.9 s in";
    Seconds(0.12f);
    EXPECT_FALSE(wallet->cacheUpdate.IsActive());
    EXPECT_EQ(gold->text(), "1050");
}

TEST_F(CurrencyManagerTest, ANewCountStopsTheRunningOneWhereItIsAndStartsFromThere) {
    wallet->PayGold(300, 1);
    Seconds(0.3f);
    const int32_t reached = Shown(*gold);
    ASSERT_LT(reached, 1000);
    ASSERT_GT(reached, 700);

    // The balance goes from 700 to 600 at once, while the label is still somewhere between 1000
    // and 700. The new count runs from that number down to 600.
    wallet->PayGold(100, 1);
    EXPECT_EQ(Shown(*gold), reached) << "stopped, not jumped to its end";
    Steps(1);
    // Equality is allowed because a single step of a one second count need not change the whole
    // number shown.
    EXPECT_LE(Shown(*gold), reached);
    EXPECT_GT(Shown(*gold), 600);
    Seconds(1.05f);
    EXPECT_EQ(gold->text(), "600");
}

TEST_F(CurrencyManagerTest, ACountOnOneLabelLeavesTheOthersCountRunning) {
    wallet->PayGold(500, 1);
    Seconds(0.2f);
    // cacheUpdate holds only the latest count, so this overwrites the handle of the gold one. The
    // gold count must go on regardless and reach 500 within the 1.4 s that pass in total.
    wallet->GetGem(7, 0);
    EXPECT_EQ(wallet->cacheUpdate.IsActive(), true) << "the last count started: the gem one";
    Seconds(1.2f);
    EXPECT_EQ(gold->text(), "500") << "not left half-way";
    EXPECT_EQ(gem->text(), "7");
}

TEST_F(CurrencyManagerTest, EveryUpdateLogsWhatTheLabelShowedAndTheNewNumber) {
    engine::LogCapture log;
    wallet->PayGold(300, 0);
    // The line is there without any step in between, so it is written by the call itself: first
    // the text that the label showed, then the new number.
    EXPECT_TRUE(log.Contains("<color=#808080>1000</color> , <color=#FFEB04>700</color>"));
}

TEST_F(CurrencyManagerTest, TheMatchStartAndEndShowTheBalancesOfTheFlaggedLabels) {
    struct Case {
        bool hasGold, hasGem;
        const char* gold;  // what the labels show once the counts are over
        const char* gem;
    };
    // The balances are 500 and 20 in each row, and the labels are set to 0 first. A label that
    // still reads 0 was therefore skipped because its flag is off.
    const Case cases[] = {
        {true, false, "500", "0"},
        {false, true, "0", "20"},
        {true, true, "500", "20"},
        {false, false, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hasGold ? "gold" : "-") + (c.hasGem ? " gem" : " -"));
        wallet->hasGold = c.hasGold;
        wallet->hasGem = c.hasGem;
        wallet->myGold = 500;
        wallet->myGem = 20;
        gold->text("0");
        gem->text("0");
        EventManager::GameType.Invoke(true);
        Seconds(0.3f);
        EXPECT_EQ(gold->text(), c.gold);
        EXPECT_EQ(gem->text(), c.gem);
        // Back to 0, so that the second event has to bring the numbers up again and cannot pass on
        // what the first one left.
        gold->text("0");
        gem->text("0");
        EventManager::GameType.Invoke(false);
        Seconds(0.3f);
        EXPECT_EQ(gold->text(), c.gold) << "the end of a match shows them too";
        EXPECT_EQ(gem->text(), c.gem);
    }
}

TEST_F(CurrencyManagerTest, WithoutALabelTheBalanceStillChangesAndNothingIsShownOrLogged) {
    wallet->goldText = nullptr;
    engine::LogCapture log;
    EXPECT_TRUE(wallet->PayGold(10, 0));
    EXPECT_EQ(wallet->Gold(), 990);
    EXPECT_EQ(spy->heard, Strings({"Gold -10"}));
    EXPECT_TRUE(log.entries().empty());
    // Calling the label update directly with no label returns without starting a count, so
    // cacheUpdate stays inactive.
    wallet->UpdateUI(nullptr, 5, 0);
    EXPECT_FALSE(wallet->cacheUpdate.IsActive());
}

TEST_F(CurrencyManagerTest, ALabelThatShowsNoNumberIsSetAtOnceWithAWarningNamingIt) {
    // This text cannot be read as a number, so there is no value to count from. The new balance is
    // written inside the call, and 990 is there before any step.
    gold->text("Gold");
    engine::LogCapture log;
    wallet->PayGold(10, 0);
    EXPECT_EQ(gold->text(), "990");
    bool warned = false;
    for (const engine::LogEntry& e : log.entries())
        warned |= e.level == engine::LogLevel::Warning && e.text.find("Gold") != std::string::npos;
    EXPECT_TRUE(warned);
    // From then on it counts as any other.
    wallet->PayGold(90, 0);
    // The label now reads 990, so this payment counts from there to 900 in the default 0.2 s.
    Seconds(0.25f);
    EXPECT_EQ(gold->text(), "900");
}

TEST_F(CurrencyManagerTest, ALabelDestroyedMidCountEndsTheCountQuietly) {
    wallet->PayGold(300, 1);
    Steps(2);
    engine::Destroy(gold->gameObject());
    engine::LogCapture log;
    // Runs beyond the second that the count would have taken. The balance was already 700 when the
    // payment returned, so losing the label does not affect it.
    Seconds(1.2f);
    EXPECT_EQ(wallet->Gold(), 700);
    EXPECT_FALSE(wallet->cacheUpdate.IsActive());
    for (const engine::LogEntry& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error);
}

TEST(CurrencyLabel, ReadsADecimalIntegerOrNothing) {
    using currency_detail::ReadCount;
    // Spaces around the number and one leading sign are accepted, and both ends of the 32-bit
    // range can be read.
    EXPECT_EQ(ReadCount("120"), 120);
    EXPECT_EQ(ReadCount(" -5 "), -5);
    EXPECT_EQ(ReadCount("+7"), 7);
    EXPECT_EQ(ReadCount("2147483647"), INT_MAX);
    EXPECT_EQ(ReadCount("-2147483648"), INT_MIN);
    // The whole text has to be a number, so "12a" and "1.5" give nothing instead of 12 and 1.
    // 2147483648 is one above INT_MAX and is rejected, not held at the limit as a balance would
    // be.
    for (const char* no : {"", " ", "+", "-", "+-3", "12a", "1.5", "2147483648", "Gold", "0x10"})
        EXPECT_EQ(ReadCount(no), std::nullopt) << no;
}

TEST(CurrencyManagerDefaults, AThousandGoldNoGemsAndAFifthOfASecond) {
    // Made on the stack without a world or an object, which is enough because only the initial
    // field values are read.
    CurrencyManager m;
    EXPECT_TRUE(m.hasGold);
    EXPECT_EQ(m.Gold(), 1000);
    EXPECT_FALSE(m.hasGem);
    EXPECT_EQ(m.Gem(), 0);
    EXPECT_EQ(m.time, 0.2f);
    EXPECT_FALSE(m.goldText.WasSet());
    EXPECT_FALSE(m.cacheUpdate);
}

}  // namespace
}  // namespace Korvel::economy_test
