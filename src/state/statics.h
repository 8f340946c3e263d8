#pragma once
// Puts every static flag, counter and single-instance reference of the game back to its value
// at process start (tests run many games in one process).
//
// Each class that keeps statics resets them itself, in a function defined beside them, and
// registers that function here from its own .cpp with a file-scope `StaticsReset`. The classes
// with statics are components that the scenes build, so their .cpp is always linked and its
// registration runs before main.
void resetProcessState();

class StaticsReset {
  public:
    explicit StaticsReset(void (*reset)());
};
