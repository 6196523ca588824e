/*
 * Passes clipboard text to the installed backend, or to an in-memory one while none is installed.
 */
#include "engine/ui/clipboard.h"

namespace engine {

namespace {

class MemoryClipboard : public ClipboardBackend {
  public:
    void SetText(std::string_view text) override { text_ = text; }
    std::string GetText() const override { return text_; }

  private:
    std::string text_;
};

MemoryClipboard& Memory() {
    static MemoryClipboard memory;
    return memory;
}

ClipboardBackend* installed = nullptr;

ClipboardBackend& Backend() {
    return installed ? *installed : Memory();
}

}  // namespace

void Clipboard::SetText(std::string_view text) {
    Backend().SetText(text);
}

std::string Clipboard::GetText() {
    return Backend().GetText();
}

void Clipboard::SetBackend(ClipboardBackend* backend) {
    // Switching moves no text: what the in-memory clipboard held stays there and is read again
    // after a return to nullptr.
    installed = backend;
}

}  // namespace engine
