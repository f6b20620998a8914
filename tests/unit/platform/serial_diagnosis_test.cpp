/*
 * Checks that permissionHint always names the device's group in quotes, and suggests joining it
 * with usermod only when the mode's group bits grant both read and write and the group is not gid
 * 0. Otherwise the hint must mention a udev rule and the mode and never usermod.
 */
#include "platform/serial_diagnosis.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace orbctl {
namespace {

TEST(PermissionHint, SuggestsTheGroupOnlyWhenJoiningItGivesReadAndWrite) {
    struct Case {
        DeviceAccess access;
        bool suggestsJoining;
    };
    // 0660 and 0666 give the group read and write, while 0600 gives it nothing, 0640 only read and
    // tty's 0620 only write; gid 0 is turned down even with 0660.
    const Case cases[] = {
        {{20, "dialout", S_IFCHR | 0660}, true},
        {{986, "uucp", S_IFCHR | 0660}, true},
        {{986, "uucp", S_IFCHR | 0666}, true},
        {{0, "root", S_IFCHR | 0660}, false},  // root's group: nobody should join it
        {{20, "dialout", S_IFCHR | 0600}, false},
        {{20, "dialout", S_IFCHR | 0640}, false},
        {{5, "tty", S_IFCHR | 0620}, false},
    };
    for (const Case& c : cases) {
        // Masking with 0777 drops the S_IFCHR type bits, so a failing case is labelled like
        // "dialout 660".
        SCOPED_TRACE(testing::Message()
                     << c.access.groupName << " " << std::oct << (c.access.mode & 0777));
        const std::string hint = permissionHint(c.access);
        EXPECT_NE(hint.find("\"" + c.access.groupName + "\""), std::string::npos) << hint;
        if (c.suggestsJoining) {
            EXPECT_NE(hint.find("usermod -aG " + c.access.groupName + " "), std::string::npos)
                << hint;
        } else {
            EXPECT_EQ(hint.find("usermod"), std::string::npos) << hint;
            EXPECT_NE(hint.find("udev rule"), std::string::npos) << hint;
            EXPECT_NE(hint.find("mode"), std::string::npos) << hint;
        }
    }
}

}  // namespace
}  // namespace orbctl
