// Every item list (power, I/O and data-acquisition settings and capabilities)
// takes its option set, its text parse and its ToString from one declaration
// of its name, caption and key. Each row pins what a list says of itself and
// reads a text of two items back to the same text.

#include <gtest/gtest.h>

#include <boost/program_options/options_description.hpp>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "data/Utils.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQSettings.h"

namespace velmora {
namespace item_list_text_test {

struct Row {
  const char* name;
  const char* caption;
  const char* key;
  const boost::program_options::options_description& options;
  std::function<std::wstring(const std::wstring&)> readAndPrint;
  const wchar_t* twoItems;  // in the order the list keeps them
};

template <class List>
std::wstring ReadAndPrint(const std::wstring& text) {
  return List(text).ToString();
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(ItemListText, EachListStatesItsNameCaptionAndKeyOnce) {
  const Row rows[] = {
      {"PowerManagementSettings", "Power Management Settings", "powerConfig",
       PowerManagementSettings::GetOptionDescription(), ReadAndPrint<PowerManagementSettings>,
       L"--powerConfig=\"C --descrID=0 --outputVoltage=3.5\" --powerConfig=\"C --descrID=2 "
       L"--chargeCurrentLimit=9\""},
      {"PowerManagementCapabilities", "Power Management Capabilities", "powerCapability",
       PowerManagementCapabilities::GetOptionDescription(),
       ReadAndPrint<PowerManagementCapabilities>,
       L"--powerCapability=\"C --descrID=1 --hardwareID=3\" --powerCapability=\"C --descrID=0\""},
      {"IOConfiguration", "I/O Configuration Options", "ioConfig",
       IOConfiguration::GetOptionDescription(), ReadAndPrint<IOConfiguration>,
       L"--ioConfig=\"S --ioID=2\" --ioConfig=\"S --ioID=1\""},
      {"IOCapability", "I/O Capability Options", "ioCapability",
       IOCapability::GetOptionDescription(), ReadAndPrint<IOCapability>,
       L"--ioCapability=\"C --ioID=1 --capDAC=true\" --ioCapability=\"C --ioID=0\""},
      {"ZuvoDAQSettings", "ZuvoDAQ Channel Settings", "channelConfig",
       ZuvoDAQSettings::GetOptionDescription(), ReadAndPrint<ZuvoDAQSettings>,
       L"--channelConfig=\"C --descrID=0 --selectACDC=true\" --channelConfig=\"C --descrID=4 "
       L"--gain=7\""},
      {"ZuvoDAQCapabilities", "ZuvoDAQ Channel Capabilities", "channelCapability",
       ZuvoDAQCapabilities::GetOptionDescription(), ReadAndPrint<ZuvoDAQCapabilities>,
       L"--channelCapability=\"C --descrID=4 --gainBits=3\" --channelCapability=\"C "
       L"--descrID=8 --maxBitRate=2\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::ostringstream help;
    help << row.options;
    EXPECT_EQ(help.str().rfind(std::string(row.caption) + ":\n  --" + row.key + " ", 0), 0u)
        << help.str();
    ASSERT_EQ(row.options.options().size(), 1u);
    EXPECT_EQ(row.options.options().front()->long_name(), row.key);

    // An empty list prints its name alone.
    EXPECT_EQ(row.readAndPrint(L"X"), Wide(row.name));

    // Two items print under the list's name, one quoted entry each under the
    // key, and read back to the same text.
    const std::wstring text = row.readAndPrint(std::wstring(L"X ") + row.twoItems);
    const std::wstring entry = L" --" + Wide(row.key) + L"=\"";
    EXPECT_EQ(text.rfind(Wide(row.name) + entry, 0), 0u) << utils::wstr2str(text);
    size_t entries = 0;
    for (size_t at = text.find(entry); at != std::wstring::npos; at = text.find(entry, at + 1)) {
      ++entries;
    }
    EXPECT_EQ(entries, 2u) << utils::wstr2str(text);
    EXPECT_EQ(row.readAndPrint(text), text);

    // A text that does not parse is refused under the list's own name.
    try {
      row.readAndPrint(L"X --" + Wide(row.key));
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(std::string(row.name) + " exception: ", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace item_list_text_test
}  // namespace velmora
