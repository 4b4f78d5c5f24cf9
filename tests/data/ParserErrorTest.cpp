// Outside text holding one of the option library's message placeholders must
// end in the ordinary parse error, the text echoed as it stands. The library's
// own formatting replaces a placeholder that an echoed value holds into itself
// for ever; a regression here hangs, and the test program's time limit fails it.

#include "data/ParserError.h"

#include <gtest/gtest.h>

#include <boost/program_options.hpp>
#include <string>
#include <vector>

#include "data/DBF.h"
#include "data/RecordText.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/AccelConfig.h"
#include "dll/SerialSettings.h"
#include "support/LogCapture.h"

namespace velmora {
namespace parser_error_test {

namespace po = boost::program_options;

// Every placeholder name the option library substitutes in its messages.
const char* const kPlaceholders[] = {"%value%",          "%canonical_option%", "%option%",
                                     "%original_token%", "%prefix%",           "%invalid_line%"};

const po::options_description& Options() {
  static const po::options_description desc = [] {
    text::OptionSet set("Test allowed options");
    set.Add<uint32_t>("count", 1, "a number");
    set.Add<uint32_t>("countdown", 2, "a number sharing the first letters of another");
    set.Add<bool>("flag", false, "a flag");
    set.Add("name", L"", "a text");
    set.AddRequiredText("must", "a text the text must give");
    return set.Description();
  }();
  return desc;
}

// The message that text::Parse throws for `text` ("" when it parses).
std::string ParseMessage(const std::wstring& text) {
  try {
    text::Parse(text, Options());
  } catch (const text::ParserError& e) {
    return e.what();
  }
  return {};
}

std::wstring Wide(const std::string& s) { return utils::str2wstr(s); }

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) {
    s.replace(p, from.size(), to);
  }
}

TEST(ParserMessage, IsTheLibrarysOwnMessageForTextWithoutPlaceholders) {
  // Each kind of error the command-line parser and the value checks raise.
  const std::vector<std::vector<std::wstring>> inputs = {
      {L"--must=m", L"--count=abc"},            // a value that is not a number
      {L"--must=m", L"--flag=maybe"},           // a value that is not a boolean
      {L"--must=m", L"--name=a", L"--name=b"},  // a single option given twice
      {L"--must=m", L"--count"},                // an option without its value
      {L"--must=m", L"--count="},               // an empty value
      {L"--must=m", L"--coun=3"},               // an abbreviation of two options
      {L"--count=3"},                           // a required option missing
  };
  for (const auto& tokens : inputs) {
    SCOPED_TRACE(utils::wstr2str(tokens.back()));
    try {
      po::variables_map vm;
      po::store(po::wcommand_line_parser(tokens).options(Options()).allow_unregistered().run(), vm);
      po::notify(vm);
      ADD_FAILURE() << "parsed";
    } catch (const po::error& e) {
      const std::string rebuilt = text::ParserMessage(e);
      EXPECT_EQ(rebuilt, e.what());
      EXPECT_FALSE(rebuilt.empty());
    }
  }
}

TEST(ParserMessage, EchoesEveryPlaceholderAsItStandsInEveryEchoedPlace) {
  // Each form echoes the outside text somewhere else in the library's message:
  // the value of a number, the value of a boolean, the whole token of an
  // ambiguous abbreviation.
  const std::string forms[] = {"--must=m --count=", "--must=m --flag=", "--must=m --coun="};
  for (const std::string& form : forms) {
    const std::string plain = ParseMessage(Wide(form + "mark"));
    ASSERT_NE(plain.find("mark"), std::string::npos) << plain;
    for (const char* placeholder : kPlaceholders) {
      SCOPED_TRACE(form + placeholder);
      std::string expected = plain;
      ReplaceAll(expected, "mark", placeholder);
      EXPECT_EQ(ParseMessage(Wide(form + placeholder)), expected);
    }
  }
  // Placeholders around and inside a longer value, and a lone percent sign.
  EXPECT_EQ(ParseMessage(L"--must=m --count=a%value%b%canonical_option%"),
            "the argument ('a%value%b%canonical_option%') for option '--count' is invalid");
  EXPECT_EQ(ParseMessage(L"--must=m --count=50%"),
            "the argument ('50%') for option '--count' is invalid");
}

TEST(ParserMessage, TextValuesKeepTheirPercentSigns) {
  for (const char* placeholder : kPlaceholders) {
    const text::ParsedText parsed =
        text::Parse(Wide(std::string("--must=m --name=") + placeholder), Options());
    EXPECT_EQ(parsed.Get<std::wstring>("name"), Wide(placeholder));
  }
}

TEST(ParserMessage, ParserErrorsStayOptionLibraryErrors) {
  // Callers that catch the library's errors keep catching them.
  EXPECT_THROW(text::Parse(L"--must=m --count=%value%", Options()), po::error);
  EXPECT_THROW(text::Parse(L"--count=1", Options()), po::error);
}

// One text constructor of each family: its error text for a placeholder
// value, and the same text in the log.
struct ConstructorRow {
  const char* what;
  std::wstring (*build)(const std::wstring& value);
  std::string expected;  // with VALUE standing for the value
};

template <class T>
std::wstring Build(const std::wstring& text) {
  return T(text).ToString();
}

TEST(ParserMessage, TextConstructorsEndInTheirParseErrorForEveryPlaceholder) {
  const ConstructorRow rows[] = {
      {"record",
       [](const std::wstring& v) { return Build<AccelConfig>(L"AccelConfig --hardwareType=" + v); },
       "AccelConfig exception: the argument ('VALUE') for option '--hardwareType' is invalid"},
      {"bit field", [](const std::wstring& v) { return Build<DBF>(L"DBF --firstLen=" + v); },
       "DBF exception: the argument ('VALUE') for option '--firstLen' is invalid"},
      {"setting",
       [](const std::wstring& v) {
         return Build<SerialSettings>(L"SerialSettings --baudrate=" + v);
       },
       "SerialSettings exception: the argument ('VALUE') for option '--baudrate' is invalid"},
      {"command container",
       [](const std::wstring& v) {
         return Build<VelmoraCommands>(L"VelmoraCommands --group=" + v);
       },
       "VelmoraCommands exception: the argument ('VALUE') for option '--group' is invalid"},
      {"command",
       [](const std::wstring& v) {
         return Build<ServiceSetOperatingModeRequest>(
             L"ServiceSetOperatingModeRequest --operatingMode=" + v);
       },
       "ServiceSetOperatingModeRequest exception: the argument ('VALUE') for option "
       "'--operatingMode' is invalid"},
      {"command inside the container",
       [](const std::wstring& v) {
         return Build<VelmoraCommands>(
             L"VelmoraCommands --group=1 --type=11 --command=\"ServiceSetOperatingModeRequest "
             L"--operatingMode=" +
             v + L"\"");
       },
       "VelmoraCommands exception: ServiceSetOperatingModeRequest exception: the argument "
       "('VALUE') for option '--operatingMode' is invalid"},
  };
  for (const ConstructorRow& row : rows) {
    for (const char* placeholder : kPlaceholders) {
      SCOPED_TRACE(std::string(row.what) + " " + placeholder);
      std::string expected = row.expected;
      ReplaceAll(expected, "VALUE", placeholder);
      test::LogCapture log(0);
      try {
        row.build(Wide(placeholder));
        ADD_FAILURE() << "parsed";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), expected);
      }
      EXPECT_TRUE(log.Contains(expected)) << "not logged";
    }
  }
}

}  // namespace parser_error_test
}  // namespace velmora
