#pragma once
// The system clipboard. Until the window layer plugs in its own backend (SDL), the text is
// kept in memory, so copying works the same in headless runs and tests.

#include <string>
#include <string_view>

namespace engine {

class ClipboardBackend {
  public:
    virtual ~ClipboardBackend() = default;
    virtual void SetText(std::string_view text) = 0;
    virtual std::string GetText() const = 0;
};

class Clipboard {
  public:
    static void SetText(std::string_view text);
    static std::string GetText();
    // Not owned; it must outlive its use. nullptr goes back to the in-memory clipboard.
    static void SetBackend(ClipboardBackend* backend);
};

}  // namespace engine
