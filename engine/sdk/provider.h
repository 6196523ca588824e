#pragma once
// Where analytics events go. The outside services a phone build would hand them to are not
// part of this build; what is, is local: a file of JSON lines and the engine log. A
// provider never throws: an event it cannot store is dropped, and it says so once.

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string_view>

#include "engine/sdk/event_record.h"

namespace engine::sdk {

class Provider {
  public:
    virtual ~Provider() = default;
    virtual void Send(const EventRecord& record) = 0;
    virtual std::string_view name() const = 0;
};

// One JSON line an event (event_record.h), flushed at once: a history the game crashes in
// the middle of keeps every event before the crash.
class JsonLinesProvider final : public Provider {
  public:
    // Appends to the file, creating it and its folder; a file that cannot be opened is
    // reported (a warning) and the events are dropped.
    explicit JsonLinesProvider(const std::filesystem::path& file);
    // Writes to a stream the caller keeps open for as long as this provider lives.
    explicit JsonLinesProvider(std::ostream& out);

    void Send(const EventRecord& record) override;
    std::string_view name() const override { return "JsonLines"; }
    // Where the lines go; empty for a stream.
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    std::unique_ptr<std::ofstream> owned_;
    std::ostream* out_ = nullptr;
    bool warned_ = false;
};

// One info line of the engine log an event.
class LogProvider final : public Provider {
  public:
    void Send(const EventRecord& record) override;
    std::string_view name() const override { return "Log"; }
    // The line it logs for the record.
    static std::string Line(const EventRecord& record);
};

}  // namespace engine::sdk
