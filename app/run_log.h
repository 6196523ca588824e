#pragma once
// What the executable tells about a run beyond its results: the seed a plain run drew (so
// that any run can be played again), the log file's header line, and the errors it wrote,
// kept for the log's last line.
//
//   const uint64_t seed = app::DrawSeed();
//   std::cout << app::ReplayLine(seed) << "\n";   // seed 123456 (use --seed 123456 to replay)
//   engine::Log::OpenFile(file, app::RunHeader("0.1.0", seed, true, {argv + 1, argv + argc}));

#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr uint64_t kDrawnSeedLimit = 1'000'000'000;

// A seed from the system's entropy (std::random_device), or from the clock and the process
// where there is none; below kDrawnSeedLimit, so that it is short to type back.
uint64_t DrawSeed();

// "seed 123456 (use --seed 123456 to replay)"
std::string ReplayLine(uint64_t seed);

// The log file's first line of a run: "knockhaul 0.1.0, seed 42 (drawn), flags: --headless
// --matches 2" (the log adds the time). Arguments are quoted as a shell would need them.
std::string RunHeader(std::string_view version, uint64_t seed, bool drawn,
                      const std::vector<std::string>& args);

// While it lives, what the process writes to std::cerr is also kept, for the log's last
// line: the reason a run stopped is what it told standard error. (The log's own echo goes
// to stderr beneath std::cerr and is not kept: the file has those lines already.)
class ErrorRecorder {
  public:
    ErrorRecorder();
    ~ErrorRecorder();
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    // What was written, trailing line breaks dropped, line breaks between lines as "; ".
    std::string Recorded() const;

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(std::streambuf* to) : to_(to) {}
        std::string text;

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

      private:
        std::streambuf* to_;
    };
    std::streambuf* previous_;
    Buffer buffer_;
};

}  // namespace app
