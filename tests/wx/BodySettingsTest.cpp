/*
 * Checks the text form of body settings in both directions. What ToString writes must parse back
 * to an equal object, also for names with quotes, backslashes or something that looks like an
 * option. The parser is then given looser texts, and texts it must refuse by throwing and logging.
 */
#include "wx/BodySettings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/LogCapture.h"

namespace velmora::body_settings_test {

TEST(BodySettings, TextFormReadsBack) {
  const BodySettings cases[] = {
      BodySettings("Left forearm", 12, 300, 80, 60, 2),
      BodySettings("it's \"quoted\"", 1, 2, 3, 4, 1),
      BodySettings("C:\\body\\part\\", 0, 0, 0, 0, 0),
      BodySettings("\\'\"", 7, 0, 0, 0, 3),
      BodySettings(L"H\u00FCfte --nodeID=9", 5, 1, 1, 1, 0),
      BodySettings("", 4, 10, 20, 30, 1),  // the empty name too
      BodySettings(" ", 4, 10, 20, 30, 1),
  };
  for (const BodySettings& body : cases) {
    const wxString text = body.ToString();
    ASSERT_TRUE(text.StartsWith("BodySettings --name")) << text;
    EXPECT_EQ(BodySettings(text), body) << text;
  }
  // The round trips would still pass if writer and parser changed together, so one text is spelled
  // out.
  EXPECT_EQ(BodySettings("Arm", 1, 2, 3, 4, 3).ToString(),
            "BodySettings --name='Arm' --nodeID=1 --length=2 --width=3 --depth=4 "
            "--orientation=3");
}

TEST(BodySettings, TextsThatParse) {
  const struct {
    const char* text;
    BodySettings expected;
  } cases[] = {
      {"BodySettings --name=Head", BodySettings("Head", 0, 0, 0, 0, 0)},
      {"--depth=5 --name='Two words' --colour=red", BodySettings("Two words", 0, 0, 0, 5, 0)},
      {"BodySettings --name --nodeID=3", BodySettings("", 3, 0, 0, 0, 0)},
  };
  // Numbers left out read as 0, an unknown option is passed over and the leading word may be
  // absent. A bare --name gives the empty name.
  for (const auto& c : cases) EXPECT_EQ(BodySettings(wxString(c.text)), c.expected) << c.text;
}

TEST(BodySettings, TextsThatFail) {
  const char* texts[] = {
      "BodySettings --nodeID=3",               // no name
      "BodySettings --name='' --nodeID=3",     // an empty quoted value is dropped
      "BodySettings --name=A --nodeID=three",  // not a number
      "BodySettings --name=A --length=-",
      "",
  };
  for (const char* text : texts) {
    // A new capture for each text, so the single expected site belongs to this text.
    test::LogCapture log(0);
    try {
      BodySettings body{wxString(text)};
      ADD_FAILURE() << "parsed: " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("BodySettings exception: ", 0), 0u) << e.what();
      const auto sites = log.Sites();
      ASSERT_EQ(sites.size(), 1u) << text;
      EXPECT_EQ(sites[0].message, e.what());
    }
  }
}

}  // namespace velmora::body_settings_test
