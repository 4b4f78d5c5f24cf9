#pragma once
// Tables that pin where log lines say they come from: each row runs code that
// logs exactly one line and names the file, function and one source line
// (found by a snippet, so moving code keeps the row true) the line must name.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "support/LogCapture.h"
#include "support/SourceText.h"

namespace velmora::test {

struct SiteRow {
  const char* what;
  std::function<void()> run;  // may throw
  const char* file;           // from the project's root
  const char* snippet;        // on the one line the log line must name
  const char* function;
  const char* messageStart;
};

// Runs every row, each under its own capture at level 1, and checks its one
// line: message start, function, file and a line of the named call.
template <class Rows>
void ExpectLogSites(const Rows& rows) {
  for (const SiteRow& row : rows) {
    SCOPED_TRACE(row.what);
    LogCapture log(1);
    try {
      row.run();
    } catch (const std::runtime_error&) {
      // Text errors are thrown after their line; the line is what counts here.
    }
    const auto sites = log.Sites();
    ASSERT_EQ(sites.size(), 1u);
    const LogCapture::Site& site = sites[0];
    EXPECT_EQ(site.message.rfind(row.messageStart, 0), 0u) << site.message;
    EXPECT_EQ(site.function, row.function);
    const std::string file = row.file;
    EXPECT_TRUE(site.file.size() >= file.size() &&
                site.file.compare(site.file.size() - file.size(), file.size(), file) == 0)
        << site.file;
    const LineSpan call = CallLinesOf(row.file, row.snippet);
    EXPECT_GE(site.line, call.first);
    EXPECT_LE(site.line, call.last);
  }
}

// A text that must fail to parse: `build` throws std::runtime_error whose text
// starts with `messageStart`, after logging exactly one line (seen by a
// capture at level -1, the threshold of text errors) whose message starts the
// same way and, when `function` is given ("velmora::C::C: "), that names it
// followed by the thrown text.
struct TextErrorRow {
  std::function<void()> build;
  std::string messageStart;
  std::string function = {};
};

template <class Rows>
void ExpectTextErrorsLoggedOnce(const Rows& rows) {
  for (const TextErrorRow& c : rows) {
    SCOPED_TRACE(c.messageStart);
    LogCapture log(-1);
    std::string thrown;
    try {
      c.build();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      thrown = e.what();
      EXPECT_EQ(thrown.rfind(c.messageStart, 0), 0u) << thrown;
    }
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(log.Messages()[0].rfind(c.messageStart, 0), 0u) << lines[0].text;
    if (!c.function.empty()) {
      EXPECT_NE(lines[0].text.find(c.function + thrown), std::string::npos) << lines[0].text;
    }
  }
}

}  // namespace velmora::test
