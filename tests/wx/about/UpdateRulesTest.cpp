/*
 * Checks the decisions of an update check, from its start to the user's answer, with plain values
 * in place of a clock, a network and dialogs. The rules are tried in the order a check meets them:
 * whether to send a request, what the request's state means, what a response does to the held and
 * stored document, which nodes have newer firmware, what is shown and what the answer stores. What
 * one step returns is input for a later one: the stored text is read at the next start, and the
 * version answered with No comes back as the ignored version. Most cases stand in tables whose
 * first column names the row in a failure.
 */
#include "wx/about/UpdateRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "wx/about/UpdateDocument.h"

namespace velmora::update_rules_test {

using UpdateRules::CheckResult;
using UpdateRules::CheckStart;
using Show = CheckResult::Show;

// Seven days in seconds, 7 * 86400, the least time between two automatic checks.
constexpr int64_t kWeek = 604800;
// A fixed present, so that no result depends on the clock of the machine.
constexpr int64_t kNow = 1800000000;
const std::string kAddress = "https://updates.example.test/checkforupdate2";

// The rows also fix which reason wins. For an automatic check the time comes first: too early
// gives Skip even while a request is pending, and only a check that is due gets Refuse for it. A
// missing address refuses a manual check but merely skips an automatic one. The limit itself
// counts as due: at kNow - kWeek the check is sent, one second later than that it is not.
TEST(UpdateRules, WhenACheckSendsARequest) {
  const struct {
    const char* what;
    bool automatic;
    int64_t lastCheck;
    std::string address;
    bool pending;
    CheckStart start;
  } cases[] = {
      {"a week less a second after the last", true, kNow - kWeek + 1, kAddress, false,
       CheckStart::Skip},
      {"a week after the last", true, kNow - kWeek, kAddress, false, CheckStart::Send},
      {"never checked", true, 0, kAddress, false, CheckStart::Send},
      {"a stored time in the future", true, kNow + 10, kAddress, false, CheckStart::Skip},
      {"a week after a future time", true, kNow - kWeek, kAddress, false, CheckStart::Send},
      {"manual, whatever the time", false, kNow, kAddress, false, CheckStart::Send},
      {"manual, future time", false, kNow + kWeek, kAddress, false, CheckStart::Send},
      {"manual while one is pending", false, 0, kAddress, true, CheckStart::Refuse},
      {"automatic while one is pending", true, 0, kAddress, true, CheckStart::Refuse},
      {"automatic, too early, pending", true, kNow, kAddress, true, CheckStart::Skip},
      {"manual without a web host", false, 0, "", false, CheckStart::Refuse},
      {"automatic without a web host", true, 0, "", false, CheckStart::Skip},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateRules::StartOfCheck(c.automatic, kNow, c.lastCheck, c.address, c.pending),
              c.start)
        << c.what;
  }
  // A future time holds checks back until a week after it.
  EXPECT_EQ(UpdateRules::StartOfCheck(true, kNow + kWeek - 1, kNow, kAddress, false),
            CheckStart::Skip);
}

TEST(UpdateRules, WhatARequestsStateDoes) {
  using UpdateRules::RequestEnd;
  using State = WebRequest::State;
  // Of the six states only Completed leads on to the body. Cancelled and Idle are dropped and so
  // kept apart from the two that count as a failed retrieval.
  const struct {
    State state;
    RequestEnd end;
  } cases[] = {
      {State::Active, RequestEnd::Pending},
      // A 404 ends failed (WebRequestConcurrent), as do other errors.
      {State::Failed, RequestEnd::RetrievalFailure},
      {State::Unauthorized, RequestEnd::RetrievalFailure},
      {State::Completed, RequestEnd::ReadBody},
      {State::Cancelled, RequestEnd::Drop},
      {State::Idle, RequestEnd::Drop},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateRules::EndOfRequest(c.state), c.end) << static_cast<int>(c.state);
  }
}

// Builds a document from JSON through the real reader, so a mistake in a test's text throws here
// and does not pass as an empty document. The result is shared and constant because ReadResponse
// takes the held document this way and may hand the same one back.
std::shared_ptr<const UpdateInformation> Document(const std::string& json) {
  return std::make_shared<const UpdateInformation>(UpdateDocument::Read(json));
}

TEST(UpdateRules, ResponsesReplaceOrKeepTheDocument) {
  const auto held = Document(R"({"software":[{"name":"VelmoraStudio","version":"3.7.0"}]})");
  const std::string newer =
      R"({"software":[{"name":"VelmoraStudio","version":"3.8.0","url":"https://x.test/\u00e9"}]})";

  // Has to exist before the first read: the message count further down covers the good reads as
  // well as the refused one.
  test::LogCapture log(-2);
  auto read = UpdateRules::ReadResponse(newer, held, true, kNow);
  ASSERT_TRUE(read.held);
  EXPECT_EQ(read.held->software.at(0).version, L"3.8.0");
  ASSERT_TRUE(read.storedDocument);
  EXPECT_EQ(*read.storedDocument,
            wxString::FromUTF8("{\"firmware\":[],\"software\":[{\"name\":\"VelmoraStudio\","
                               "\"url\":\"https://x.test/\xc3\xa9\",\"version\":\"3.8.0\"}]}"));
  // The time is optional; this comparison fails for an empty one too.
  EXPECT_EQ(read.lastCheck, kNow);
  // The stored text reads back at the next start into the same entries.
  const auto restored = UpdateRules::ReadStoredDocument(*read.storedDocument);
  ASSERT_TRUE(restored);
  // Compares the entries, as the restored document is an object of its own.
  EXPECT_EQ(*restored, *read.held);
  EXPECT_FALSE(log.Contains("Error parsing"));

  // A manual check never stamps the time.
  EXPECT_FALSE(UpdateRules::ReadResponse(newer, held, false, kNow).lastCheck);

  // "software" as an object: the held document stays and is stored again,
  // an automatic check still stamps the time, and the text is logged
  // escaped on one line.
  const std::string bad = "{\"software\":{\"name\":\"VelmoraStudio\"},\n\t\"x\":1}";
  auto kept = UpdateRules::ReadResponse(bad, held, true, kNow);
  // Compares pointers: after a refused response the very same document stays held, not an equal
  // copy.
  EXPECT_EQ(kept.held, held);
  ASSERT_TRUE(kept.storedDocument);
  // The held document was given without a url, so the expected text comes from Write, which adds
  // the empty members.
  EXPECT_EQ(*kept.storedDocument, wxString::FromUTF8(UpdateDocument::Write(*held)));
  EXPECT_EQ(kept.lastCheck, kNow);
  const std::vector<std::string> messages = log.Messages();
  // Exactly one message also shows that the good responses and the stored text above logged
  // nothing.
  ASSERT_EQ(messages.size(), 1u);
  // rfind from position 0 can match only at the start, so this tests the prefix without searching
  // the rest.
  EXPECT_EQ(messages[0].rfind("Error parsing update info: error=", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("type must be array, but is object"), std::string::npos);
  // The line break and the tab of the response must appear as the two-character forms \n and \t.
  EXPECT_NE(messages[0].find("; updateInfo={\"software\":{\"name\":\"VelmoraStudio\"},\\n\\t"
                             "\"x\":1}"),
            std::string::npos)
      << messages[0];

  // Nothing held and nothing read: nothing is stored.
  auto none = UpdateRules::ReadResponse("<html>", nullptr, false, kNow);
  EXPECT_FALSE(none.held);
  EXPECT_FALSE(none.storedDocument);
  EXPECT_FALSE(none.lastCheck);

  // A very long unreadable answer is logged capped.
  log.Clear();
  // The log was cleared first, since the refusals above would otherwise count as well. Of 100000
  // characters fewer than 2000 may reach the log, with "..." as the sign of the cut.
  UpdateRules::ReadResponse(std::string(100000, 'x'), nullptr, false, kNow);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_LT(log.Messages()[0].size(), 2000u);
  EXPECT_NE(log.Messages()[0].find("..."), std::string::npos);
}

TEST(UpdateRules, StoredDocumentAtStartUp) {
  test::LogCapture log(-2);
  // An empty text means that nothing was stored yet, so it gives no document and, unlike an
  // unreadable text, no message.
  EXPECT_FALSE(UpdateRules::ReadStoredDocument(""));
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_FALSE(UpdateRules::ReadStoredDocument("{\"firmware\":[{\"hwID\":-1}]}"));
  ASSERT_EQ(log.Messages().size(), 1u);
  // A stored text is logged between single quotes; the text of a response is logged without them.
  EXPECT_NE(log.Messages()[0].find("; updateInfo='{\"firmware\":[{\"hwID\":-1}]}'"),
            std::string::npos)
      << log.Messages()[0];
  const auto document = UpdateRules::ReadStoredDocument(
      wxString::FromUTF8("{\"software\":[{\"name\":\"\xc3\xa9\",\"version\":\"1\"}]}"));
  ASSERT_TRUE(document);
  EXPECT_EQ(document->software.at(0).name, L"\u00e9");
}

// A node of hardware type 6, firmware identifier 3, revision id `revision`,
// running v1.2.3 with the build `build` of its application entry.
DeviceInfo Node(uint32_t address, uint8_t revision, const std::wstring& build = L"") {
  // The hardware type is fixed and only the revision varies, as the firmware entries of the tests
  // differ mainly in the revisions they cover.
  ServiceResponseGetVersion version(ServiceHardwareTypeID::Tarsyn3D,
                                    static_cast<ServiceRevisionTypeID>(revision));
  version.firmwareID = 3;
  version.version = {1, 2, 3};
  // Without a build no extended entry is added, and the node counts as plain v1.2.3, older than an
  // offered 1.2.3+8.
  if (!build.empty()) {
    ServiceResponseGetVersionExtended application;
    // Type 0 marks the application's entry, the one whose text carries the build. For build 7 the
    // text is "7-g0a1b2c", of which the number before the dash counts.
    application.type = 0;
    application.versionInfo = build + L"-g0a1b2c";
    version.extended.push_back(application);
  }
  return DeviceInfo(address, DeviceConnection::Routed, version, ServiceResponseGetSerialNr());
}

// The naming function handed to FirmwareLine and FirmwareText. It puts both the port and the
// address into the name, so an expected line shows that the right pair was passed.
wxString NameOf(const wxString& port, uint32_t address) {
  return wxString::Format("Node %u on %s", address, port);
}

TEST(UpdateRules, FirmwareLineOfANode) {
  const auto document =
      Document(R"({"firmware":[{"hwID":6,"fwID":3,"hwRev":4,"fwVersion":"1.2.3+8"},)"
               R"({"hwID":6,"fwID":3,"hwRev":1,"fwVersion":"1.2.3"},)"
               R"({"hwID":6,"fwID":3,"hwRev":8,"fwVersion":"1.2.2"},)"
               R"({"hwID":6,"fwID":3,"hwRev":8,"fwVersion":"9.0.0"},)"
               R"({"hwID":6,"fwID":4,"hwRev":255,"fwVersion":"9.0.0"}]})");
  // Taken from a node instead of being spelled out. It is made with revision 0 and serves for the
  // rows of revision 2 too, so the text must not depend on the revision.
  const wxString hardware = Node(1, 0).GetHardwareString();
  // hwRev is a set of bits, one for each revision id: 4 is bit 2, 1 is bit 0 and 8 is bit 3.
  // Revision 1 would need the value 2 and revision 6 the value 64, which no entry for firmware 3
  // has. The entry with hwRev 255 covers revisions 0 to 7 but is for firmware 4, so it must not
  // match here. For revision 3 the entry with 1.2.2 comes first and hides the later 9.0.0.
  const struct {
    const char* what;
    DeviceInfo info;
    wxString line;
  } cases[] = {
      // hwRev 4 fits revision id 2 and no other.
      {"revision 2 at +7, offered +8", Node(9, 2, L"7"),
       "Node 9 on COM3 (" + hardware + "): v1.2.3+8"},
      {"revision 2 at +8", Node(9, 2, L"8"), ""},
      {"revision 2 at v1.2.3", Node(9, 2), "Node 9 on COM3 (" + hardware + "): v1.2.3+8"},
      {"revision 1 (rev A): not in hwRev 4", Node(9, 1, L"7"), ""},
      {"revision 6 (bit 6): no entry", Node(9, 6), ""},
      // Revision 0 matches an entry offering 1.2.3: not newer than +7.
      {"revision 0 at +7, offered v1.2.3", Node(9, 0, L"7"), ""},
      // The first match counts even when it is not newer.
      {"revision 3: first match older", Node(9, 3), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateRules::FirmwareLine(document.get(), "COM3", c.info, NameOf), c.line) << c.what;
  }
  EXPECT_EQ(UpdateRules::FirmwareLine(nullptr, "COM3", Node(9, 2, L"7"), NameOf), "");
  // Hardware type and revision still fit the first entry; only the firmware identifier differs,
  // and that alone must rule it out.
  DeviceInfo otherFirmware = Node(9, 2);
  otherFirmware.firmwareID = 5;
  EXPECT_EQ(UpdateRules::FirmwareLine(document.get(), "COM3", otherFirmware, NameOf), "");
}

TEST(UpdateRules, FirmwareTextOfOpenPorts) {
  const auto document =
      Document(R"({"firmware":[{"hwID":6,"fwID":3,"hwRev":4294967295,"fwVersion":"2.0"}]})");
  // Only nodes on a named, open port count, state 2 in the second column; a replayed log has that
  // state as well and is left out by its name. The rows stand out of order on purpose: the text
  // must come sorted by port and then by address, node 5 before node 7 on COM1 and COM9 last. The
  // entry's hwRev has all 32 bits set, so the revision excludes none of them.
  std::vector<UpdateRules::PortNode> nodes = {
      {"COM9", 2, 20, Node(20, 0)},
      {"COM1", 2, 7, Node(7, 0)},
      {"COM1", 2, 5, Node(5, 0)},
      {"COM2", 0, 1, Node(1, 0)},              // closed
      {"COM4", 3, 1, Node(1, 0)},              // connecting
      {"log:/tmp/a.vmlog", 2, 2, Node(2, 0)},  // a replayed log
      {"", 2, 3, Node(3, 0)},
  };
  const wxString hardware = Node(1, 0).GetHardwareString();
  EXPECT_EQ(UpdateRules::FirmwareText(document.get(), nodes, NameOf),
            "Node 5 on COM1 (" + hardware + "): v2.0.0\nNode 7 on COM1 (" + hardware +
                "): v2.0.0\nNode 20 on COM9 (" + hardware + "): v2.0.0\n");
  // Without a document there is nothing to compare with, so even open ports give an empty text.
  EXPECT_EQ(UpdateRules::FirmwareText(nullptr, nodes, NameOf), "");
}

// The library's version text of this table's build. The branch's digits
// once joined the build number (3.7.1.0113).
const std::wstring kInstalled = L"3.7.1.0 (i113w-0a1b2c3d)";
// A software message is this heading, one line for each product and then the question. The rows
// wrap it in wxString because two plain C strings cannot be joined with +.
constexpr const char* kAskSoftware = "A software update is available\n\n";
// The leading line break leaves a blank line before the question, as the list above it already
// ends with one.
constexpr const char* kVisit = "\nVisit download site?";

TEST(UpdateRules, WhatACheckShows) {
  const std::string gui380 = R"({"name":"VelmoraStudio","version":"3.8.0"})";
  const std::string gui381 = R"({"name":"VelmoraStudio","version":"3.8.1"})";
  const std::string driver = R"({"name":"VelmoraDriver","version":"2.12.36.5"})";
  // Wraps entries into a document. With "" it gives a document that is held but lists nothing,
  // which a manual check answers with "No updates available."; no document at all shows nothing.
  const auto software = [](const std::string& entries) {
    return R"({"software":[)" + entries + "]}";
  };
  const wxString firmware = "Node 5 (Tarsyn): v2.0.0\n";
  // Software goes before firmware: when both have updates, the message lists only the software.
  // Firmware alone is shown by a manual check but not by an automatic one.
  const struct {
    const char* what;
    std::string document;  // empty: none held
    uint32_t driverVersion;
    wxString firmwareText;
    bool automatic;
    // The version the user declined, in the same digit pairs: 3080000 is 3.8.0. An automatic check
    // leaves that version out but shows 3.8.1, which is 3080100. It concerns the GUI alone, so a
    // driver update is still shown, and a manual check disregards it.
    uint32_t ignored;
    Show show;
    // One line for each update that is listed, the GUI before the driver. The row "both" has the
    // driver first in its document to show that the order is not taken from there.
    std::vector<wxString> status;
    wxString message;
    // Cancel is offered only with the software prompt of an automatic check, where it differs from
    // No: it leaves the version to be asked about again.
    bool withCancel;
  } cases[] = {
      {"no document", "", 0, firmware, false, 0, Show::Nothing, {}, "", false},
      {"manual, all current",
       software(""),
       0,
       "",
       false,
       0,
       Show::NoUpdates,
       {},
       "No updates available.",
       false},
      {"automatic, all current", software(""), 0, "", true, 0, Show::Nothing, {}, "", false},
      {"manual, firmware only",
       software(""),
       0,
       firmware,
       false,
       0,
       Show::FirmwarePrompt,
       {},
       "Firmware updates available\n\n" + firmware + kVisit,
       false},
      {"automatic, firmware only",
       software(""),
       0,
       firmware,
       true,
       0,
       Show::Nothing,
       {},
       "",
       false},
      {"the same version",
       software(R"({"name":"VelmoraStudio","version":"3.7.1"})"),
       0,
       "",
       false,
       0,
       Show::NoUpdates,
       {},
       "No updates available.",
       false},
      {"a newer build",
       software(R"({"name":"VelmoraStudio","version":"3.7.1.5"})"),
       0,
       "",
       false,
       0,
       Show::SoftwarePrompt,
       {"A new version of Velmora Studio is available: v3.7.1.5"},
       wxString(kAskSoftware) + "Velmora Studio: v3.7.1.5\n" + kVisit,
       false},
      {"an older version",
       software(R"({"name":"VelmoraStudio","version":"3.6.9.9"})"),
       0,
       "",
       false,
       0,
       Show::NoUpdates,
       {},
       "No updates available.",
       false},
      {"an entry without version",
       software(R"({"name":"VelmoraStudio"})"),
       0,
       "",
       false,
       0,
       Show::NoUpdates,
       {},
       "No updates available.",
       false},
      {"a name of other case",
       software(R"({"name":"velmorastudio","version":"9.0"})"),
       0,
       "",
       false,
       0,
       Show::NoUpdates,
       {},
       "No updates available.",
       false},
      {"automatic, GUI 3.8.0 new",
       software(gui380),
       0,
       firmware,
       true,
       0,
       Show::SoftwarePrompt,
       {"A new version of Velmora Studio is available: v3.8.0"},
       wxString(kAskSoftware) + "Velmora Studio: v3.8.0\n" + kVisit,
       true},
      {"manual, GUI 3.8.0 new",
       software(gui380),
       0,
       "",
       false,
       0,
       Show::SoftwarePrompt,
       {"A new version of Velmora Studio is available: v3.8.0"},
       wxString(kAskSoftware) + "Velmora Studio: v3.8.0\n" + kVisit,
       false},
      {"automatic, 3.8.0 ignored",
       software(gui380),
       0,
       firmware,
       true,
       3080000,
       Show::Nothing,
       {},
       "",
       false},
      {"automatic, 3.8.1 past the ignored 3.8.0",
       software(gui381),
       0,
       "",
       true,
       3080000,
       Show::SoftwarePrompt,
       {"A new version of Velmora Studio is available: v3.8.1"},
       wxString(kAskSoftware) + "Velmora Studio: v3.8.1\n" + kVisit,
       true},
      {"manual lists the ignored version",
       software(gui380),
       0,
       "",
       false,
       3080000,
       Show::SoftwarePrompt,
       {"A new version of Velmora Studio is available: v3.8.0"},
       wxString(kAskSoftware) + "Velmora Studio: v3.8.0\n" + kVisit,
       false},
      {"automatic, 3.8.0 ignored, a driver update",
       software(gui380 + "," + driver),
       2123604,
       "",
       true,
       3080000,
       Show::SoftwarePrompt,
       {"A driver update is available: v2.12.36.5"},
       wxString(kAskSoftware) + "Velmora Driver: v2.12.36.5\n" + kVisit,
       true},
      {"manual, driver update only",
       software(driver),
       2123604,
       firmware,
       false,
       0,
       Show::SoftwarePrompt,
       {"A driver update is available: v2.12.36.5"},
       wxString(kAskSoftware) + "Velmora Driver: v2.12.36.5\n" + kVisit,
       false},
      {"both",
       software(driver + "," + gui380),
       2123604,
       "",
       false,
       0,
       Show::SoftwarePrompt,
       {"A new version of Velmora Studio is available: v3.8.0",
        "A driver update is available: v2.12.36.5"},
       wxString(kAskSoftware) + "Velmora Studio: v3.8.0\nVelmora Driver: v2.12.36.5\n" + kVisit,
       false},
      {"no driver installed",
       software(driver),
       0,
       "",
       false,
       0,
       Show::NoUpdates,
       {},
       "No updates available.",
       false},
      {"driver current",
       software(driver),
       2123605,
       "",
       false,
       0,
       Show::NoUpdates,
       {},
       "No updates available.",
       false},
      {"a driver but no driver entry",
       software(""),
       2123604,
       "",
       false,
       0,
       Show::NoUpdates,
       {},
       "No updates available.",
       false},
  };
  for (const auto& c : cases) {
    // Keeps the document alive for the whole pass, because the inputs below hold only a plain
    // pointer to it.
    const auto document = c.document.empty() ? nullptr : Document(c.document);
    UpdateRules::CheckInputs in;
    in.document = document.get();
    // The same installed version, 3.7.1 with build 0, in every row; a row varies what is offered,
    // not what is installed.
    in.libraryVersion = kInstalled;
    in.driverVersion = c.driverVersion;
    in.firmwareText = c.firmwareText;
    in.automatic = c.automatic;
    in.ignoredVersion = c.ignored;
    const CheckResult result = UpdateRules::ResultOfCheck(in);
    EXPECT_EQ(result.show, c.show) << c.what;
    EXPECT_EQ(result.statusLines, c.status) << c.what;
    EXPECT_EQ(result.message, c.message) << c.what;
    EXPECT_EQ(result.withCancel, c.withCancel) << c.what;
  }
}

TEST(UpdateRules, WhatAnAnswerStores) {
  UpdateRules::CheckInputs in;
  // Has to live to the end of the test: the inputs point to it and are used again after the table.
  const auto document = Document(R"({"software":[{"name":"VelmoraStudio","version":"3.8.0"}]})");
  in.document = document.get();
  in.libraryVersion = kInstalled;
  in.automatic = true;
  const CheckResult software = UpdateRules::ResultOfCheck(in);
  ASSERT_EQ(software.show, Show::SoftwarePrompt);
  // The version that an answer will store: 3.8.0 as digit pairs, 3 * 1000000 + 8 * 10000.
  EXPECT_EQ(software.answeredVersion, 3080000u);

  // These two results are made by hand with only the kind set, as the firmware and "no updates"
  // rows turn on nothing else.
  CheckResult firmware;
  firmware.show = Show::FirmwarePrompt;
  CheckResult none;
  none.show = Show::NoUpdates;
  using UpdateRules::Answer;
  // Yes and No both store the version of a software prompt, so neither leads to the same question
  // again; Cancel stores nothing. A firmware prompt can open the page but has no version to
  // ignore. The OK of the "no updates" message arrives as Yes and must not open the page.
  const struct {
    const char* what;
    // A reference, so the three results must be declared before the table and outlive it.
    const CheckResult& result;
    Answer answer;
    bool download;
    // Empty means that the stored value stays as it is, which is not the same as storing 0.
    std::optional<uint32_t> ignored;
  } cases[] = {
      {"software, Yes", software, Answer::Yes, true, 3080000},
      {"software, No", software, Answer::No, false, 3080000},
      {"software, Cancel", software, Answer::Cancel, false, std::nullopt},
      {"firmware, Yes", firmware, Answer::Yes, true, std::nullopt},
      {"firmware, No", firmware, Answer::No, false, std::nullopt},
      {"no updates, OK", none, Answer::Yes, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto outcome = UpdateRules::OutcomeOfAnswer(c.result, c.answer);
    EXPECT_EQ(outcome.openDownloadPage, c.download) << c.what;
    EXPECT_EQ(outcome.ignoredVersion, c.ignored) << c.what;
  }

  // No stores 3080000: the next automatic check shows nothing for 3.8.0;
  // after Cancel (nothing stored) the prompt comes back.
  in.ignoredVersion = *UpdateRules::OutcomeOfAnswer(software, Answer::No).ignoredVersion;
  EXPECT_EQ(UpdateRules::ResultOfCheck(in).show, Show::Nothing);
  // 0 stands for no ignored version, the state a check finds when the prompt was cancelled and
  // none had been stored before.
  in.ignoredVersion = 0;
  EXPECT_EQ(UpdateRules::ResultOfCheck(in).show, Show::SoftwarePrompt);
}

}  // namespace velmora::update_rules_test
