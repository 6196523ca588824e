// CurrencyMultiManager: a wallet per participant, the protagonist's labels, and gold
// mirrored into the score registry.

#include "toolkit/economy/currency_multi_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/toolkit/economy/economy_fixture.h"
#include "toolkit/scoring/score_manager.h"

namespace Korvel::economy_test {
namespace {

using Strings = std::vector<std::string>;

// Builds a world with a score registry, a multi-wallet manager, two labels and two participants,
// then drives the manager through Join, the gold and gem calls, and the match-start event. Effects
// are read back through the wallet maps, the score rows, the label texts and the strings the money
// spy heard. Join comes before the gold calls that should succeed, because a participant without a
// wallet is refused. WithScore and defaultGold are set before Join, which opens the wallet with
// that amount and, with WithScore on, the score row. Labels count over time, so tests let 0.3 s
// pass before reading them.
class CurrencyMultiTest : public EconomyTest {
  protected:
    void SetUp() override {
        EconomyTest::SetUp();
        scores = &world.CreateObject("ScoreManager").AddComponent<ScoreManager>();
        wallets = &world.CreateObject("CurrencyMultiManager").AddComponent<CurrencyMultiManager>();
        gold = &Label("Gold", "0");
        gem = &Label("Gem", "0");
        wallets->goldText = gold;
        wallets->gemText = gem;
        hero = &world.CreateObject("Hero").transform();
        rival = &world.CreateObject("Rival").transform();
        Steps(1);
    }

    // A missing row gives -999, a value no test expects, so it cannot pass for a real score of 0.
    int32_t Score(engine::Transform& who) const {
        const PlayerScoreRow row = ScoreManagerEx::Find(scores->Players(), who);
        return row ? row->score : -999;
    }
    // Reading with at() throws when there is no wallet, where operator[] would quietly insert one
    // holding 0.
    int32_t GoldOf(engine::Transform& who) const { return wallets->GoldList().at(&who); }

    ScoreManager* scores = nullptr;
    CurrencyMultiManager* wallets = nullptr;
    engine::Text* gold = nullptr;
    engine::Text* gem = nullptr;
    engine::Transform* hero = nullptr;
    engine::Transform* rival = nullptr;
};

TEST_F(CurrencyMultiTest, JoiningTwiceOpensOneWalletAndOneScoreRow) {
    wallets->WithScore = true;
    wallets->Join(hero, true);
    // The 30 moves the balance off its opening 100. A second Join that reopened the wallet would
    // show 100 instead of 130.
    wallets->GetGold(hero, 30, 0);
    wallets->Join(hero, false);
    EXPECT_EQ(wallets->GoldList().size(), 1u);
    EXPECT_EQ(GoldOf(*hero), 130) << "the second join leaves the wallet alone";
    EXPECT_EQ(wallets->player.Get(), hero) << "and the protagonist too";
    ASSERT_EQ(scores->Players().size(), 1u);
    EXPECT_TRUE(scores->Players()[0]->protagonist);
    EXPECT_TRUE(wallets->GemList().empty()) << "no gem wallet is opened";
}

TEST_F(CurrencyMultiTest, WithScoreEveryGoldMoveIsMirroredIntoTheScores) {
    wallets->WithScore = true;
    wallets->defaultGold = 60;
    wallets->Join(hero, true);
    wallets->Join(rival, false);
    const PlayerScoreRow heroRow = ScoreManagerEx::Find(scores->Players(), hero);
    const PlayerScoreRow rivalRow = ScoreManagerEx::Find(scores->Players(), rival);
    ASSERT_TRUE(heroRow && rivalRow);
    EXPECT_EQ(heroRow->color, kPlayerColor);
    EXPECT_EQ(rivalRow->color, kRivalColor);
    EXPECT_FALSE(rivalRow->protagonist);
    EXPECT_EQ(Score(*hero), 60);

    wallets->GetGold(hero, 40, 0);
    EXPECT_EQ(Score(*hero), 100);
    EXPECT_TRUE(wallets->PayGold(rival, 25, 0));
    EXPECT_EQ(Score(*rival), 35);
    // AutoGold takes a signed amount: above zero is a payment, below zero an income. So -5 raises
    // rival from 35 to 40 and is announced as "Gold +5".
    EXPECT_TRUE(wallets->AutoGold(rival, -5, 0));
    EXPECT_EQ(Score(*rival), 40);
    // 41 is one more than the balance of 40. The refusal must leave wallet, score and spy as they
    // were.
    EXPECT_FALSE(wallets->PayGold(rival, 41, 0));
    EXPECT_EQ(Score(*rival), 40) << "a refused payment costs no points";
    EXPECT_EQ(GoldOf(*rival), 40);
    EXPECT_EQ(spy->heard, Strings({"Gold +40", "Gold -25", "Gold +5"}));
}

TEST_F(CurrencyMultiTest, WithoutWithScoreTheRegistryIsNeverTouched) {
    wallets->Join(hero, true);
    wallets->GetGold(hero, 40, 0);
    wallets->PayGold(hero, 10, 0);
    EXPECT_TRUE(scores->Players().empty());
    EXPECT_EQ(GoldOf(*hero), 130);
}

TEST_F(CurrencyMultiTest, OnlyTheProtagonistsMovesCountItsLabel) {
    wallets->Join(hero, true);
    wallets->Join(rival, false);
    EXPECT_TRUE(wallets->PayGold(rival, 50, 0));
    wallets->GetGold(rival, 7, 0);
    // 0.3 s outlasts the default count of 0.2 s, so a label still at "0" was never set counting,
    // neither by the joins nor by rival's moves.
    Seconds(0.3f);
    EXPECT_EQ(gold->text(), "0");
    EXPECT_FALSE(wallets->cacheUpdate);

    EXPECT_TRUE(wallets->PayGold(hero, 50, 0));
    Seconds(0.3f);
    // The label started at "0", not at the wallet's 100, so it counts to the new balance rather
    // than by the amount moved.
    EXPECT_EQ(gold->text(), "50");
    EXPECT_EQ(spy->heard, Strings({"Gold -50", "Gold +7", "Gold -50"}));
}

TEST_F(CurrencyMultiTest, GemsActOnlyOnWalletsACallerOpened) {
    wallets->WithScore = true;
    wallets->Join(hero, true);
    // Without a gem wallet even a payment of 0 is refused, while an income through AutoGem reports
    // true though nobody receives it.
    EXPECT_FALSE(wallets->PayGem(hero, 0, 0));
    wallets->GetGem(hero, 5, 0);
    EXPECT_TRUE(wallets->AutoGem(hero, -5, 0)) << "an income, to nobody";
    EXPECT_TRUE(wallets->GemList().empty());
    EXPECT_TRUE(spy->heard.empty());

    // GemList hands out the map itself, and inserting an entry is how a gem wallet is opened,
    // since Join opens none.
    wallets->GemList()[hero] = 0;
    wallets->GetGem(hero, 12, 0);
    EXPECT_TRUE(wallets->PayGem(hero, 2, 0));
    EXPECT_FALSE(wallets->AutoGem(hero, 11, 0));
    EXPECT_EQ(wallets->GemList().at(hero), 10);
    EXPECT_EQ(spy->heard, Strings({"Gem +12", "Gem -2"}));
    EXPECT_EQ(Score(*hero), 100) << "gems never score";
    Seconds(0.3f);
    // hasGem is still at its default of false here, so gem moves count the label whatever that
    // flag says.
    EXPECT_EQ(gem->text(), "10");
}

TEST_F(CurrencyMultiTest, SomeoneWithoutAWalletGetsNothingAndPaysNothing) {
    wallets->Join(hero, true);
    EXPECT_FALSE(wallets->PayGold(rival, 1, 0));
    wallets->GetGold(rival, 1, 0);
    EXPECT_FALSE(wallets->AutoGold(rival, 1, 0));
    EXPECT_TRUE(wallets->AutoGold(rival, -1, 0));
    EXPECT_FALSE(wallets->PayGold(nullptr, 1, 0));
    EXPECT_FALSE(wallets->PayGold(hero, -1, 0)) << "a negative payment is refused";
    EXPECT_TRUE(spy->heard.empty());
    // None of the refused calls may insert an entry for rival or for null while looking up the
    // wallet.
    EXPECT_EQ(wallets->GoldList().size(), 1u);
}

TEST_F(CurrencyMultiTest, AParticipantDestroyedSinceHasNoWalletToUse) {
    wallets->Join(rival, false);
    engine::Destroy(rival->gameObject());
    // The step completes the destruction before the newcomer is created, whose transform may then
    // get the freed address. The wallet keys are such pointers, so a bare address match must not
    // pass on the old gold.
    Steps(1);
    engine::Transform& newcomer = world.CreateObject("Newcomer").transform();
    EXPECT_FALSE(wallets->PayGold(&newcomer, 1, 0)) << "no wallet is inherited";
    wallets->Join(&newcomer, false);
    // The destroyed participant's entry stays in the map beside the newcomer's, hence 2.
    EXPECT_EQ(wallets->GoldList().size(), 2u);
    EXPECT_TRUE(wallets->PayGold(&newcomer, 100, 0));
    EXPECT_EQ(spy->heard, Strings({"Gold -100"}));
}

TEST_F(CurrencyMultiTest, JoiningNobodyIsAnError) {
    EXPECT_THROW(wallets->Join(nullptr, true), std::invalid_argument);
    EXPECT_TRUE(wallets->GoldList().empty());
}

TEST_F(CurrencyMultiTest, TheMatchStartShowsTheProtagonistsWallets) {
    wallets->hasGem = true;
    EventManager::GameType.Invoke(true);
    Seconds(0.3f);
    EXPECT_EQ(gold->text(), "0") << "no protagonist yet";

    wallets->Join(rival, false);
    wallets->Join(hero, true);
    EventManager::GameType.Invoke(true);
    Seconds(0.3f);
    EXPECT_EQ(gold->text(), "100");
    EXPECT_EQ(gem->text(), "0") << "no gem wallet to show";

    wallets->GemList()[hero] = 9;
    // Putting the label back to "0" proves that the next event counts it again. That event carries
    // false, so the match start acts on either value.
    gold->text("0");
    EventManager::GameType.Invoke(false);
    Seconds(0.3f);
    EXPECT_EQ(gold->text(), "100") << "both labels count";
    EXPECT_EQ(gem->text(), "9");
}

TEST(CurrencyMultiDefaults, AHundredGoldAWalletAndNoScore) {
    CurrencyMultiManager m;
    EXPECT_FALSE(m.WithScore);
    EXPECT_TRUE(m.hasGold);
    EXPECT_FALSE(m.hasGem);
    EXPECT_EQ(m.defaultGold, 100);
    EXPECT_EQ(m.time, 0.2f);
    EXPECT_FALSE(m.player.WasSet());
    EXPECT_TRUE(m.GoldList().empty());
}

}  // namespace
}  // namespace Korvel::economy_test
