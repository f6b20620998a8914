#pragma once

#include "shell/runtime.h"

namespace orbctl {

// The whole program: port choice, main menu, closing screen. Returns after the closing
// screen's CAT off; failures leave as RunError, OperatorBreak or TerminationRequest.
void runProgram(Runtime& rt);

}  // namespace orbctl
