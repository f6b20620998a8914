#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cat/cat_link.h"
#include "manual/manual_panel.h"
#include "support/test_rig.h"

namespace orbctl {

// Queues keys: each character is an ordinary key, except that "~" and the character after
// it stand for the extended key with that scan code ("~G" is Home, "~Q" Page Down).
inline void queueKeys(testing::FakeTerminal& terminal, std::string_view keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '~' && i + 1 < keys.size()) {
            terminal.pressExtended(static_cast<std::uint8_t>(keys[++i]));
        } else {
            terminal.press(charKey(static_cast<std::uint8_t>(keys[i])));
        }
    }
}

// A rig whose port the main menu has just opened with CAT on, as when key M is pressed.
struct PanelRig {
    // What the panel had done once the keys were used up and the clock line was drawn.
    struct Snapshot {
        Screen screen;
        std::string hex;
        std::vector<std::string> events;
    };

    PanelRig() {
        rig.link.catOn();
        rig.serial.takeHex();
        rig.serial.events.clear();
    }

    // Runs the panel on the keys, takes the snapshot, then presses Q so the panel returns.
    Snapshot run(std::string_view keys) {
        queueKeys(rig.terminal, keys);
        Snapshot snapshot;
        bool quitPressed = false;
        rig.terminal.beforeRead = [&] {
            if (quitPressed || !rig.terminal.keys.empty()) return;
            if (rig.at(4, 27, 10) == std::string(10, ' ')) return;
            snapshot = {rig.screen(), rig.serial.takeHex(), rig.serial.events};
            rig.serial.events.clear();
            quitPressed = true;
            rig.terminal.type("Q");
        };
        manualPanel(rig.console, rig.link, slots);
        rig.terminal.beforeRead = nullptr;
        return snapshot;
    }

    testing::TestRig rig;
    CommandSlots slots;
};

}  // namespace orbctl
