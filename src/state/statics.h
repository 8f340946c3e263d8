#pragma once
// Puts every static flag, counter and single-instance reference of the game back to its value
// at process start (tests run many games in one process).
void resetProcessState();
