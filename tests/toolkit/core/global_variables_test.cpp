// The process-wide variable store: typed reads, replacement, and the live dictionary.

#include "toolkit/core/global_variables.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <thread>
#include <vector>

namespace Korvel {
namespace {

// The store is process-wide and never cleared, so every test uses keys of its own.

TEST(GlobalVariables, AMissingKeyReadsAsTheEmptyValue) {
    EXPECT_EQ(GlobalVariables::Get<int>("gv.never"), 0);
    EXPECT_EQ(GlobalVariables::Get<std::string>("gv.never"), "");
    EXPECT_EQ(GlobalVariables::Get<int*>("gv.never"), nullptr);
}

// A failed typed read must leave the entry untouched, so the int is read once before the throwing
// read and again after it.
TEST(GlobalVariables, AValueReadsBackOnlyAsItsOwnType) {
    GlobalVariables::Set("gv.three", 3);
    EXPECT_EQ(GlobalVariables::Get<int>("gv.three"), 3);
    // A present key of another type throws, unlike a missing key, which gives the type's empty
    // value.
    EXPECT_THROW(GlobalVariables::Get<std::string>("gv.three"), std::bad_any_cast);
    EXPECT_EQ(GlobalVariables::Get<int>("gv.three"), 3);
}

TEST(GlobalVariables, TextIsStoredAsAString) {
    // The argument is a char array, yet it must be stored as std::string, because std::any_cast
    // matches the exact type and would refuse a stored const char*.
    GlobalVariables::Set("gv.text", "hello");
    EXPECT_EQ(GlobalVariables::Get<std::string>("gv.text"), "hello");
}

TEST(GlobalVariables, AStoredNullReadsAsNull) {
    int x = 1;
    // A real pointer goes in first, so the null read below has to come from the replacement.
    GlobalVariables::Set("gv.null", &x);
    GlobalVariables::Set("gv.null", nullptr);
    EXPECT_EQ(GlobalVariables::Get<int*>("gv.null"), nullptr);
    EXPECT_EQ(GlobalVariables::Get<std::string>("gv.null"), "");
    // The throw tells a stored null from a missing key, which would read as 0 here.
    EXPECT_THROW(GlobalVariables::Get<int>("gv.null"), std::bad_any_cast);
}

TEST(GlobalVariables, SettingAgainReplacesAndTheLiveStoreShowsIt) {
    // The reference is taken before either Set, so seeing the value 2 through it proves it is the
    // store itself and not a snapshot.
    GlobalVariables::Dictionary& all = GlobalVariables::GetAll();
    EXPECT_EQ(&all, &GlobalVariables::VariablesDictionary());
    GlobalVariables::Set("gv.twice", 1);
    GlobalVariables::Set("gv.twice", 2);
    EXPECT_EQ(all.count("gv.twice"), 1u);
    EXPECT_EQ(std::any_cast<int>(all.at("gv.twice")), 2);
}

TEST(GlobalVariables, SetsFromSeveralThreadsAllLand) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            // Each writer owns its own hundred keys: writer 2 at i = 57 sets key 257 to 57, which
            // the final loop expects as 257 % 100.
            for (int i = 0; i < 100; ++i)
                GlobalVariables::Set("gv.thread." + std::to_string(t * 100 + i), i);
        });
    // All writers must be joined before the reads, or a key could still be missing and read as 0.
    for (auto& w : writers) w.join();
    for (int k = 0; k < 400; ++k)
        EXPECT_EQ(GlobalVariables::Get<int>("gv.thread." + std::to_string(k)), k % 100);
}

}  // namespace
}  // namespace Korvel
