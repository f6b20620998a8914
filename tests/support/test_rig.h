#pragma once

#include <filesystem>
#include <string>

#include "cat/cat_link.h"
#include "console/console.h"
#include "console/record_file.h"
#include "shell/runtime.h"
#include "support/fake_clock.h"
#include "support/fake_serial.h"
#include "support/fake_terminal.h"

namespace orbctl::testing {

// A data drive whose every letter is one temporary directory, removed with the drive.
class TempDrive : public DataDrive {
  public:
    TempDrive();
    ~TempDrive() override;
    std::optional<std::filesystem::path> directoryFor(char) const override { return dir_; }
    const std::filesystem::path& path() const { return dir_; }
    // The whole content of a file in the directory ("" when missing).
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& content) const;

  private:
    std::filesystem::path dir_;
};

// Everything a screen needs, wired to fakes: scripted keys, a settable clock, a recording
// serial port and a temporary data drive. Edition C by default.
struct TestRig {
    FakeTerminal terminal;
    FakeClock clock;
    FakeSerialDevice serial;
    TempDrive drive;
    Console console{terminal, clock};
    CatLink link{serial};
    RecordFiles files{drive};
    Runtime rt{console, link, files, editionFor('C')};

    Screen& screen() { return console.screen(); }
    // Row text, trimmed of trailing blanks.
    std::string row(int r) const;
    // Text of a row from a column, of a length.
    std::string at(int r, int column, int length) const {
        return console.screen().textAt(r, column, length);
    }
    // Foreground and background colour numbers of a cell (background as shown: 0..7).
    int fg(int r, int column) const { return console.screen().cell(r, column).attr & 15; }
    int bg(int r, int column) const { return (console.screen().cell(r, column).attr >> 4) & 7; }
};

}  // namespace orbctl::testing
