// The service dialog's requests: which command pings every node, the payload
// an "Assign Address" answer gives, and the requests of one Send for each
// version choice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/service/ServiceRequests.h"

namespace velmora::service_request_rules_test {

TEST(ServiceRequests, OnlyThePingGoesToEveryNodeAndTwoCommandsAsk) {
  const auto& table = ServiceCommandTable();
  // The default is an index into the table, so moving rows without changing the constant would
  // preselect another command.
  EXPECT_STREQ(table[kServiceDefaultCommand].item, "Get Version Info");
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].item);
    // Exactly the first row may broadcast; a command inserted before it would break this.
    EXPECT_EQ(table[i].broadcast, i == 0);
    const bool asks = std::string(table[i].item) == "Assign Address" ||
                      std::string(table[i].item) == "List Connectors";
    EXPECT_EQ(table[i].payload != ServicePayload::None, asks);
  }
  // Outside the table: a ping of the chosen node.
  for (const int index : {-1, 15, 99}) {
    // The fallback row has broadcast off, so a bad index reaches the chosen node only and not
    // every node.
    const ServiceCommandRow row = ServiceCommandAt(index);
    EXPECT_EQ(row.group, ServiceGroup::General) << index;
    EXPECT_EQ(row.type, 0) << index;
    EXPECT_FALSE(row.broadcast) << index;
    EXPECT_EQ(row.payload, ServicePayload::None) << index;
  }
}

TEST(ServiceRequests, AnAssignAddressAnswerGivesExactlyTenBytes) {
  const std::vector<uint8_t> zeros(10, 0);
  // The ten bytes all accepted spellings below must give. Spaces may stand between any groups and
  // at both ends, and hex digits count in either case. Nine or eleven bytes give no payload: the
  // answer is neither filled up nor cut.
  const std::vector<uint8_t> typed{0x12, 0x34, 0, 1, 2, 3, 4, 5, 6, 0xAB};
  const struct {
    const char* answer;
    std::optional<std::vector<uint8_t>> payload;
  } cases[] = {
      {kServiceDefaultAddressPayload, zeros},
      {"1234 00010203 040506ab", typed},
      {"1234000102030405 06AB", typed},
      {"  1234  00010203 040506AB  ", typed},
      {"0000 00000000 000000", std::nullopt},       // nine
      {"0000 00000000 00000000 00", std::nullopt},  // eleven
      {"", std::nullopt},
      {"zz", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(AssignAddressPayload(c.answer), c.payload) << c.answer;
}

TEST(ServiceRequests, BothVersionsSendTwoRequestsVersionZeroFirst) {
  // Found by its index, so the name is checked first; if the table is reordered, the test stops
  // here and not with confusing mismatches below.
  const ServiceCommandRow connectors = ServiceCommandAt(8);
  ASSERT_STREQ(connectors.item, "List Connectors");
  // Selection 2 stands for both versions. A selection outside 0 to 2 sends nothing and doesn't
  // fall back to a version.
  const struct {
    int selection;
    std::vector<ServiceVersion> versions;
  } cases[] = {
      {0, {ServiceVersion::V0}},
      {1, {ServiceVersion::V1}},
      {2, {ServiceVersion::V0, ServiceVersion::V1}},
      {-1, {}},
      {3, {}},
  };
  for (const auto& c : cases) {
    const auto requests = ServiceRequestsOf(connectors, {44}, c.selection);
    // Has to stop the test on a mismatch, since the loop indexes the expected versions by the
    // number of requests. Each request carries the whole payload, so with both versions the byte
    // 44 is sent twice.
    ASSERT_EQ(requests.size(), c.versions.size()) << c.selection;
    for (size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].version, c.versions[i]);
      EXPECT_EQ(requests[i].group, ServiceGroup::ConnectorList);
      EXPECT_EQ(requests[i].type, 0);
      EXPECT_EQ(requests[i].payload, std::vector<uint8_t>{44});
    }
  }
}

}  // namespace velmora::service_request_rules_test
