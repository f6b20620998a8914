#pragma once

// The CAT opcodes, mode codes and fillers the control port sends.
// TODO(integration): replace with the shared CAT code table under src/cat/ once it lands;
// these values must stay byte for byte the ones the panel and the scan send.

#include <cstdint>

namespace orbctl::rigctl::codes {

constexpr std::uint8_t kCatOnByte = 0x00;   // all five bytes
constexpr std::uint8_t kCatOffByte = 0x80;  // all five bytes

constexpr std::uint8_t kFrequencyOpcode = 0x01;
constexpr std::uint8_t kModeOpcode = 0x07;
constexpr std::uint8_t kPttOnOpcode = 0x08;
constexpr std::uint8_t kPttOffOpcode = 0x88;
constexpr std::uint8_t kDuplexOnOpcode = 0x0E;
constexpr std::uint8_t kDuplexOffOpcode = 0x8E;
constexpr std::uint8_t kSatRxModeOpcode = 0x17;
constexpr std::uint8_t kSatTxModeOpcode = 0x27;
constexpr std::uint8_t kSatRxFrequencyOpcode = 0x1E;
constexpr std::uint8_t kSatTxFrequencyOpcode = 0x2E;

constexpr std::uint8_t kModeLsb = 0x00;
constexpr std::uint8_t kModeUsb = 0x01;
constexpr std::uint8_t kModeCwWide = 0x02;
constexpr std::uint8_t kModeCwNarrow = 0x82;
constexpr std::uint8_t kModeFmWide = 0x08;
constexpr std::uint8_t kModeFmNarrow = 0x88;

// The manual panel pads the parameter bytes that carry nothing with 0x01, the satellite
// set-up with 0x00.
constexpr std::uint8_t kPanelFiller = 0x01;
constexpr std::uint8_t kSetupFiller = 0x00;

}  // namespace orbctl::rigctl::codes
