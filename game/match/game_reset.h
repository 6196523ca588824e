#pragma once
// A fresh game for tests: engine::ResetEngine, then what the game keeps beyond any one scene
// (the roster, the player's guy, the room the rivals' searches and the roster's camera
// choice reuse). The toolkit's singletons are the scene's objects and go with the world.
void ResetGame();
