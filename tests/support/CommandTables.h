#pragma once
// Helpers of the command message tests (hexadecimal frames: support/Bytes.h): parsing a frame
// through the command container and writing a message back, and the checks
// that drive the tables of frames, refused frames and unknown texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/Fields.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "support/Bytes.h"
#include "support/GoldenRows.h"
#include "support/LogCapture.h"

namespace velmora::test {

// The frame written by a container holding `command`.
inline std::vector<uint8_t> Frame(std::shared_ptr<VelmoraCommand> command) {
  VelmoraCommands c(std::move(command));
  std::vector<uint8_t> out(VelmoraCommands::kMaxMessageSize, 0xAA);
  out.resize(c.GetBytes(out.data()));
  return out;
}

// Parses a frame given in hex through the container; each call hands the
// container its own exactly sized buffer.
inline VelmoraCommands ParseFrame(const std::string& hex) {
  const std::vector<uint8_t> bytes = Hex(hex);
  return VelmoraCommands(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

template <class T>
std::shared_ptr<T> As(const VelmoraCommands& c) {
  return std::dynamic_pointer_cast<T>(c.GetCommand());
}

// Payload bytes of a message given directly to its byte constructor.
template <class T, class... Extra>
T FromPayload(const std::string& hex, Extra... extra) {
  const std::vector<uint8_t> bytes = Hex(hex);
  return T(bytes.data(), static_cast<uint32_t>(bytes.size()), extra...);
}

// A frame, the text of the message it holds, and the frame that message
// writes ("" when it writes the same frame back); where the written frame
// cannot carry the whole message, the text it reads back to.
struct FrameRow {
  std::string frame;
  std::wstring text;
  std::string written;
  std::wstring rereadText = {};  // the text of `written` read back ("": `text`)
};

// For every row, through the golden-row runner (support/GoldenRows.h): the
// frame parses through the container (of `group`, when given) to a message
// whose text is row.text and which writes the expected frame; the container's
// text form parses back to the same text and frame, and the written frame
// reads back to the same text. `extra` runs further checks on each container
// parsed from a frame.
template <class Rows>
void ExpectFrameRows(
    const Rows& rows, std::optional<VelmoraCommandGroups> group,
    const std::function<void(const FrameRow&, const VelmoraCommands&)>& extra = {}) {
  for (const FrameRow& row : rows) {
    GoldenFaces<VelmoraCommands> faces{
        [](const std::vector<uint8_t>& bytes) {
          return VelmoraCommands(bytes.data(), static_cast<uint32_t>(bytes.size()));
        },
        [](const std::wstring& text) { return VelmoraCommands(text); },
        [](const VelmoraCommands& c) {
          return c.GetCommand() ? c.GetCommand()->ToString() : std::wstring(L"<no message>");
        },
        [](const VelmoraCommands& c) {
          return c.GetCommand() ? Frame(c.GetCommand()) : std::vector<uint8_t>{};
        },
    };
    faces.textForm = [](const VelmoraCommands& c) { return c.ToString(); };
    faces.extra = [&](const VelmoraCommands& fromFrame, const VelmoraCommands& fromText) {
      EXPECT_TRUE(fromText.GetCommand());
      if (group) {
        EXPECT_EQ(fromFrame.GetGroup(), *group);
      }
      if (extra && fromFrame.GetCommand()) {
        extra(row, fromFrame);
      }
    };
    ExpectGoldenRow(
        GoldenRow{row.frame, Hex(row.frame), row.text, Hex(row.written), row.rereadText}, faces);
  }
}

// A frame the container refuses: the exact error, and the one line logged
// while refusing it ("" when nothing is logged).
struct ErrorRow {
  ErrorRow(std::string frame_, std::string error_, std::string line_ = {})
      : frame(std::move(frame_)), error(std::move(error_)), line(std::move(line_)) {}
  std::string frame;
  std::string error;
  std::string line;
};

// Every frame is refused with std::runtime_error(row.error), logging exactly
// row.line (or nothing) with the log at `level`.
template <class Rows>
void ExpectFrameErrors(const Rows& rows, int level = 3) {
  for (const ErrorRow& r : rows) {
    LogCapture log(level);
    try {
      ParseFrame(r.frame);
      ADD_FAILURE() << r.frame;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), r.error) << r.frame;
    }
    const std::vector<std::string> lines =
        r.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.line};
    EXPECT_EQ(log.Messages(), lines) << r.frame;
  }
}

// A container text that builds no message, and the one line it logs.
struct UnknownTextRow {
  std::wstring text;
  std::string line;
};

template <class Rows>
void ExpectUnknownTexts(const Rows& rows) {
  for (const UnknownTextRow& r : rows) {
    LogCapture log(0);
    EXPECT_FALSE(VelmoraCommands(r.text).GetCommand());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{r.line});
  }
}

}  // namespace velmora::test
