#pragma once

// Hands the heap's free pages back to the system, so that a player hidden in the tray holds no
// more memory than it uses. Cheap enough to call after every hide and show.
void TrimWorkingSet();
