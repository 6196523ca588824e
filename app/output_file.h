#pragma once
// A file that a run writes as it goes: its trace, its analytics events. Opening it tests the
// path at once, so a folder, a missing parent or a lack of permission is refused before the
// run with the system's reason; the first write that fails keeps its reason too and every
// later write is dropped, so the run can stop at once and say why instead of playing on.
//
//   app::OutputFile trace;
//   if (!trace.Open("run.jsonl")) std::cerr << "run.jsonl: " << trace.error() << "\n";
//   trace.stream() << line;
//   if (!trace.Flush()) ...  // trace.error() is "No space left on device", say

#include <memory>
#include <ostream>
#include <string>

namespace app {

class OutputFile {
  public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file, or empties it. False, with error() saying why, when it cannot.
    bool Open(const std::string& path);
    bool isOpen() const;
    // What is written here reaches the file in blocks, on Flush and on Close.
    std::ostream& stream();
    // Writes out what is held. False once any write has failed.
    bool Flush();
    bool ok() const { return error().empty(); }
    // The system's words for the failed open, write or close; empty while all went well.
    const std::string& error() const;
    // Writes out what is held and closes the file; false (with error()) when anything failed.
    bool Close();

  private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
};

}  // namespace app
