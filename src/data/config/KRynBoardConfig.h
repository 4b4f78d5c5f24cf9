#pragma once
// The analogue sensor boards stacked on a K-Ryn node (ConfigType 21): the
// generic header, then typed entries up to the stated length.
//
//   entry type 0: a non-differential industrial board, 26 bytes
//     0 type  1 bits 0-4 stackPosition, bits 5-7 revision (only 0 is read)
//     2.. four channels of 6 bytes:
//       0 bits 0-5 the switch enables   1 bits 0-1 inputSelect, 2-3
//       resistiveFeedback, 4-5 capacitiveFeedback   2 amplifierGain
//       3 injectCurrent   4-5 lowPassCutoffFrequency
//   entry type 1: the IEPE supply, 4 bytes
//     0 type  1 bit 0 enable, bit 1 potEnable  2 voltage (0.1 V)  3 reserved
// The IEPE entry is always written, last.

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "data/TextFwd.h"

#include "data/config/GenericConfig.h"

namespace velmora {

// One analogue front-end channel of a board.
struct ChannelConfig {
  static constexpr uint32_t kSize = 6;

  bool inputSelectEnable = false;
  bool resistiveFeedbackSelectEnable = false;
  bool capacitiveFeedbackSelectEnable = false;
  bool currentInjectEnable = false;
  bool gainPotEnable = false;
  bool currentInjectPotEnable = false;
  uint32_t inputSelect = 0;               // 0 straight, 1 decoupled 240k, 2 decoupled 24k, 3 2.4k
  uint32_t resistiveFeedback = 0;         // 0 24k, 1 1M, 2 10M, 3 100M
  uint32_t capacitiveFeedback = 0;        // 0 10p, 1 100p, 2 1n, 3 10n
  uint8_t amplifierGain = 0;              // low nibble the digit, high nibble 5 (x10) or 6 (x100)
  uint8_t injectCurrent = 0;              // 0.1 mA
  uint16_t lowPassCutoffFrequency = 100;  // Hz

  ChannelConfig() = default;
  explicit ChannelConfig(const uint8_t* data);
  explicit ChannelConfig(ByteReader& in);
  // Without lowPassCutoffFrequency the text gives 0.
  explicit ChannelConfig(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();
  uint32_t GetBytes(uint8_t* out) const;
  void Encode(ByteWriter& out) const;
  std::wstring ToString() const;
  // The front-end mode the switches select, ", Mode: ..." with its gain.
  std::wstring ToSimpleString() const;
};

// A non-differential industrial sensor board: four channels.
struct IndustrialBoardNonDiff {
  static constexpr uint32_t kSize = 26;

  uint32_t boardType = 0;
  uint8_t stackPosition = 0;  // 0-31 on the wire
  uint8_t ibndRevision = 0;
  std::array<ChannelConfig, 4> channelConfig{};

  IndustrialBoardNonDiff() = default;
  // Refuses a revision other than 0 (logged, then thrown).
  explicit IndustrialBoardNonDiff(const uint8_t* data);
  explicit IndustrialBoardNonDiff(ByteReader& in);
  // A channel text that fails is logged and that channel keeps its defaults;
  // texts beyond the fourth are logged and ignored.
  explicit IndustrialBoardNonDiff(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();
  uint32_t GetBytes(uint8_t* out) const;
  void Encode(ByteWriter& out) const;
  std::wstring ToString() const;
};

// The node's IEPE supply.
struct IEPE_voltage {
  static constexpr uint32_t kSize = 4;

  uint32_t boardType = 1;
  bool enable = false;
  bool potEnable = false;
  uint8_t voltage = 0;  // 0.1 V
  uint8_t reserved = 0;

  IEPE_voltage() = default;
  explicit IEPE_voltage(const uint8_t* data);
  explicit IEPE_voltage(ByteReader& in);
  explicit IEPE_voltage(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();
  uint32_t GetBytes(uint8_t* out) const;
  void Encode(ByteWriter& out) const;
  std::wstring ToString() const;
  std::wstring ToSimpleString() const;
};

class KrynBoardConfig : public GenericConfig {
public:
  std::vector<IndustrialBoardNonDiff> nonDiffBoard;
  IEPE_voltage voltageIEPE;

  KrynBoardConfig() = default;
  // Reads within the length the block states. A block revision other than
  // 0, an unknown entry type or a refused board throws; an entry that runs
  // past the block ends it (logged, earlier entries kept). A later IEPE entry
  // replaces an earlier one.
  explicit KrynBoardConfig(const uint8_t* data);
  // As above, also within the reader's bytes.
  explicit KrynBoardConfig(const ByteReader& input);
  // Refused board and IEPE texts are all tried, then reported in one error.
  explicit KrynBoardConfig(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();

  // Refuses a block longer than its 12-bit length field can state.
  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::KrynBoardConfig; }
  std::wstring ToString() const override;

private:
  static const text::RecordText<KrynBoardConfig>& Options();
};

}  // namespace velmora
