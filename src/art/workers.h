#pragma once
// How widely the pictures' making is shared out over threads.

namespace mv {

// Threads for one picture: the cores this process may run on (fewer than the machine's when it
// is pinned to some), less one for the thread that opens the window and draws, at least 1 and
// at most `most`.
unsigned artThreads(unsigned most);

} // namespace mv
