// Rules of the sensor configuration dialogs that need no window: the text an
// info bar message shows, the order in which checked nodes are served, and
// the data-acquisition channel item of a kind.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
struct ZuvoDAQChannelConfig;
}

// The text the info bar shows for a message: one trailing line break
// dropped; none when nothing is left.
std::optional<wxString> InfoMessageText(const wxString& message);

// Checked nodes in list order with every gateway moved behind the other
// nodes, gateways keeping their own order: a gateway is served last, so the
// nodes behind it hear a change before it passes it on.
std::vector<uint32_t> OrderCheckedNodes(const std::vector<uint32_t>& checked,
                                        const std::function<bool(uint32_t node)>& isGateway);

// The item of `kind` (0 to 13) in a channel's items, which are sorted by
// kind; a missing one is made with its defaults and inserted in kind order.
// Empty, with the items unchanged, for an unknown kind or no items.
std::shared_ptr<velmora::ZuvoDAQChannelConfig> GetZuvoChannelConfig(
    std::vector<std::shared_ptr<velmora::ZuvoDAQChannelConfig>>& items, int kind);
