// The connection dialog's layout contract: the controls it looks up in the
// layout object "Serial" of "VelmoraStudio.xrc", the items its code relies
// on, and the pages of the advanced settings' book.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace connection_dialog_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
// The same text is kDialog's name and the parent of the dialog's direct children, so a renamed
// layout object has to be changed in all of them.
inline constexpr const char* kObject = "Serial";

inline constexpr XrcControl kDialog{"Serial", "wxDialog", ""};
// The one entry with hasSizer set: the layout must give this panel a sizer, because the code adds
// children to it.
inline constexpr XrcControl kListPanel{"config_serial_list_panel", "wxPanel", "Serial", true};
inline constexpr XrcControl kAdvancedCollapse{"config_serial_advanced_collapse",
                                              "wxCollapsiblePane", "Serial"};
// A wxSimplebook has no tabs, so the code chooses the page by its index: AdvancedControls::page is
// 0 for kPageSerial, 1 for kPageEthernet and 2 for kPageBle. Pages reordered in the layout would
// show a port the wrong settings.
inline constexpr XrcControl kAdvancedBook{"config_serial_advanced_book", "wxSimplebook",
                                          "config_serial_advanced_collapse"};
inline constexpr XrcControl kPageSerial{"config_serial_page_serial", "wxPanel",
                                        "config_serial_advanced_book"};
inline constexpr XrcControl kPageEthernet{"config_serial_page_ethernet", "wxPanel",
                                          "config_serial_advanced_book"};
inline constexpr XrcControl kPageBle{"config_serial_page_ble", "wxPanel",
                                     "config_serial_advanced_book"};
// The buttons hang on the dialog itself, not on the collapsible pane, so folding the advanced
// settings does not hide them.
inline constexpr XrcControl kAvailable{"config_serial_available", "wxButton", "Serial"};
inline constexpr XrcControl kAdd{"config_serial_add", "wxButton", "Serial"};
inline constexpr XrcControl kRemove{"config_serial_remove", "wxButton", "Serial"};
inline constexpr XrcControl kConnect{"config_serial_connect", "wxButton", "Serial"};
inline constexpr XrcControl kShow{"config_serial_show", "wxButton", "Serial"};
inline constexpr XrcControl kClose{"config_serial_close", "wxButton", "Serial"};
// The rate travels as the selected item's text, not its index, so rewording an item changes the
// value while reordering the items does not.
inline constexpr XrcControl kRate{"config_serial_rate", "wxChoice", "config_serial_page_serial"};
// Here the index is what counts, so the layout must keep the order of kFlowControlItems;
// AdvancedControls starts at 1, "hardware".
inline constexpr XrcControl kFlowControl{"config_serial_flow_control", "wxChoice",
                                         "config_serial_page_serial"};
// The index is not the version number: item 1 forces version 3 and item 2 version 4, so an item
// inserted between them would shift the meaning.
inline constexpr XrcControl kForcePVersion{"config_serial_force_pversion", "wxChoice",
                                           "config_serial_page_serial"};
// Free text whose prefix decides the base: "0x10" is 16, "10" is 10, and "BABE", which fails as
// decimal, is read as hexadecimal 47806.
inline constexpr XrcControl kProtocolID{"config_serial_ethernet_protocol_id", "wxTextCtrl",
                                        "config_serial_page_ethernet"};
inline constexpr XrcControl kGatewayID{"config_serial_ethernet_gateway_id", "wxTextCtrl",
                                       "config_serial_page_ethernet"};
inline constexpr XrcControl kBlePayload{"config_serial_ble_payload", "wxTextCtrl",
                                        "config_serial_page_ble"};
// This control and the three after it sit on the collapsible pane but outside the book, so they
// apply whichever page is shown.
inline constexpr XrcControl kUseLogThread{"config_serial_use_log_thread", "wxCheckBox",
                                          "config_serial_advanced_collapse"};
inline constexpr XrcControl kReliableUnrouted{"config_serial_reliable_unrouted", "wxCheckBox",
                                              "config_serial_advanced_collapse"};
inline constexpr XrcControl kReconnect{"config_serial_reconnect", "wxTextCtrl",
                                       "config_serial_advanced_collapse"};
inline constexpr XrcControl kKeepAlive{"config_serial_keep_alive", "wxTextCtrl",
                                       "config_serial_advanced_collapse"};

// The array's size is deduced, so a control added above without an entry here still compiles, but
// whatever reads this table will not see it.
inline constexpr std::array kControls{
    kDialog,        kListPanel,    kAdvancedCollapse,
    kAdvancedBook,  kPageSerial,   kPageEthernet,
    kPageBle,       kAvailable,    kAdd,
    kRemove,        kConnect,      kShow,
    kClose,         kRate,         kFlowControl,
    kForcePVersion, kProtocolID,   kGatewayID,
    kBlePayload,    kUseLogThread, kReliableUnrouted,
    kReconnect,     kKeepAlive,
};

// The book's pages in order: serial, Ethernet, Bluetooth LE.
inline constexpr int kBookPages = 3;
// The flow-control items: the index is the setting's value.
inline constexpr std::array<std::string_view, 2> kFlowControlItems{"none", "hardware"};
// The protocol-version items: none forced, version 3, version 4.
inline constexpr int kProtocolVersionItems = 3;
// The rate the library uses by default, which the rate choice must offer.
inline constexpr std::string_view kDefaultRateItem = "460800";

}  // namespace connection_dialog_layout
