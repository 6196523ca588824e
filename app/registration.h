#pragma once
// Every type the game's content files may name, and every engine system of the frame.

namespace app {

void RegisterAllTypes();

}  // namespace app
