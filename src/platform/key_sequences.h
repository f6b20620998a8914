#pragma once

#include <functional>

#include "platform/key_decoder.h"

namespace orbctl {

// The escape sequences of the PC keys on a terminal: the terminal description's own, looked
// up by their terminfo names through `capability` (nothing for a name the description
// lacks), then the xterm and rxvt forms most terminals send whatever their description says.
// Where both name one sequence, the description's wins; a description's single byte (a
// Backspace of ^H) is a key of its own already and is left out.
KeySequences keySequences(const std::function<const char*(const char*)>& capability);

}  // namespace orbctl
