#pragma once
// What the reporting tests share: a provider that keeps what it is sent, and an asset root
// of the test's own where settings files are written and loaded from.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/dispatcher.h"
#include "engine/core/log.h"
#include "engine/scene/asset.h"
#include "engine/sdk/provider.h"
#include "reporting/analytics_manager.h"
#include "reporting/reporting_types.h"
#include "tests/support/temp_dir.h"

namespace reporting_test {

class SpyProvider final : public engine::sdk::Provider {
  public:
    explicit SpyProvider(std::vector<engine::sdk::EventRecord>& heard) : heard_(heard) {}
    void Send(const engine::sdk::EventRecord& record) override { heard_.push_back(record); }
    std::string_view name() const override { return "Spy"; }

  private:
    std::vector<engine::sdk::EventRecord>& heard_;
};

class ReportingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        Plendix::Sarvo::RegisterReportingTypes();
        savedRoot_ = engine::Assets::Root();
        engine::Assets::SetRoot(temp_ / "assets");
        std::filesystem::create_directories(temp_ / "assets" / "settings");
        // The settings sit at fixed paths, so each test loads its own file afresh.
        engine::Assets::Clear();
        engine::MainThreadDispatcher::Clear();
        Plendix::Sarvo::AnalyticsManager::Instance().Stop();
    }
    void TearDown() override {
        Plendix::Sarvo::AnalyticsManager::Instance().Stop();
        engine::MainThreadDispatcher::Clear();
        engine::Assets::Clear();
        engine::Assets::SetRoot(savedRoot_);
        engine::Log::SetEcho(true);
    }

    // assets/settings/<name>.json
    void WriteSettings(const std::string& name, const std::string& text) {
        engine::test::WriteFile(temp_ / "assets" / "settings" / (name + ".json"), text);
    }

    // Starts the manager with spies standing for these providers, in this order.
    void StartSpies(std::vector<SarvoSDK::AnalyticsProvider> standFor = {
                        SarvoSDK::AnalyticsProvider::SarvoAnalytics}) {
        heard_.assign(standFor.size(), {});
        Plendix::Sarvo::AnalyticsManager::Providers providers;
        for (size_t i = 0; i < standFor.size(); ++i)
            providers.push_back({std::make_unique<SpyProvider>(heard_[i]), standFor[i]});
        Plendix::Sarvo::AnalyticsManager::Instance().Start(std::move(providers));
    }

    const std::vector<engine::sdk::EventRecord>& Heard(size_t spy = 0) const { return heard_[spy]; }

    engine::test::TempDir temp_;

  private:
    std::filesystem::path savedRoot_;
    // Each spy's records; sized before the spies are made, so their references hold.
    std::vector<std::vector<engine::sdk::EventRecord>> heard_;
};

}  // namespace reporting_test
