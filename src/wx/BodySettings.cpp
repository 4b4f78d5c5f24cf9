/*
 * Turns a body part's settings into a line of command-line style options and back. The text
 * constructor splits the line at blanks and hands the tokens to the token constructor, which
 * parses them against one shared option table and copies the values into the fields. ToString
 * writes the same option names, so a change to a name there or in the table has to be made in
 * both.
 */
#include "wx/BodySettings.h"

#include <boost/program_options.hpp>

#include <stdexcept>
#include <string>

#include "data/OptionSet.h"
#include "data/ParserError.h"
#include "data/TextEscape.h"
#include "dll/DebugLog.h"

namespace {

namespace po = boost::program_options;

const po::options_description& BodySettingsOptions() {
  // Built on the first call and kept for the life of the process, so later parses share one table.
  static const po::options_description options = [] {
    po::options_description d("Allowed bodySettings options", 80, 40);
    auto number = [](uint32_t def) {
      // The option description takes ownership of this raw pointer, so nothing here deletes it.
      auto* value = new velmora::text::ClassicValue<uint32_t>();
      value->default_value(def, "0");
      return value;
    };
    // The name has no default, so a text without it fails; "--name" without
    // a value is the empty name, which no quoted value can carry through the
    // tokenizer (it drops an empty quoted value).
    d.add_options()("name", po::wvalue<std::wstring>()->implicit_value(L"", ""), "body part name")(
        "nodeID", number(0), "Node ID of node on the body part")("length", number(0),
                                                                 "length of body part in tracker")(
        "width", number(0), "width of body part in tracker")("depth", number(0),
                                                             "depth of body part in tracker")(
        "orientation", number(0),
        "orientation of body part (0 = none , 1 = 180 degrees around X-axis, 2 = 180 degrees "
        "around Y-axis , 3 = 180 degrees around Z-axis)");
    return d;
  }();
  return options;
}

}  // namespace

BodySettings::BodySettings(const wxString& bodyName, uint32_t bodyNodeID, uint32_t bodyLength,
                           uint32_t bodyWidth, uint32_t bodyDepth, uint32_t bodyOrientation)
    : name(bodyName),
      nodeID(bodyNodeID),
      length(bodyLength),
      width(bodyWidth),
      depth(bodyDepth),
      orientation(bodyOrientation) {}

BodySettings::BodySettings(const wxString& text)
    : BodySettings(velmora::utils::splitCommandLine(text.ToStdWstring(), L' ')) {}

BodySettings::BodySettings(const std::vector<std::wstring>& tokens) {
  try {
    po::variables_map vm;
    try {
      // Unknown options pass through unread, and a word without dashes, such as the record's
      // leading one, has no option name and is skipped by store.
      po::store(po::wcommand_line_parser(tokens)
                    .options(BodySettingsOptions())
                    .allow_unregistered()
                    .run(),
                vm);
      po::notify(vm);
    } catch (const po::error& e) {
      // The parser's own message may loop on placeholders in outside text.
      throw velmora::text::ParserError(velmora::text::ParserMessage(e));
    }
    // Only the name needs this check: the five numbers have defaults, so they are in the map even
    // when the text omits them.
    if (vm.count("name") == 0) throw std::runtime_error("the option '--name' is missing");
    name = vm["name"].as<std::wstring>();
    nodeID = vm["nodeID"].as<uint32_t>();
    length = vm["length"].as<uint32_t>();
    width = vm["width"].as<uint32_t>();
    depth = vm["depth"].as<uint32_t>();
    orientation = vm["orientation"].as<uint32_t>();
  } catch (const std::exception& e) {
    const std::string message = std::string("BodySettings exception: ") + e.what();
    VM_LOG(0, velmora::utils::textForLog(message));
    // The missing-name error thrown above also passes through here, so it is logged and gets the
    // same prefix.
    throw std::runtime_error(message);
  }
}

wxString BodySettings::ToString() const {
  wxString text = "BodySettings";
  text += name.empty() ? wxString(" --name")
                       : " --name=" + wxString(velmora::utils::escapeVmString(name.ToStdWstring()));
  text += wxString::Format(" --nodeID=%u --length=%u --width=%u --depth=%u --orientation=%u",
                           nodeID, length, width, depth, orientation);
  return text;
}
