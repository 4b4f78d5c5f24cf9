// The lost-sample filling window's layout contract: the controls it looks up
// in the layout objects "FillLoss" and "FillLossPopup" of
// "VelmoraStudio.xrc". The options and the details sit in collapsible panes;
// the pieces bar is made in the progress panel's sizer.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace fill_loss_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "FillLoss";
// A second top-level object in the same layout file, with its own control list, kPopupControls.
inline constexpr const char* kPopupObject = "FillLossPopup";

// The third field is empty because the dialog is top-level; for the other controls it names the
// object they sit in.
inline constexpr XrcControl kDialog{"FillLoss", "wxDialog", ""};
// This name is also the third field of the option controls below, from kSource to kFlashDiff, so
// renaming the pane means changing each of them.
inline constexpr XrcControl kCollapseManual{"fill_loss_collapse_manual", "wxCollapsiblePane",
                                            "FillLoss"};
// The editable source field inside the options pane; kSourceLabel is a separate static text placed
// directly in the dialog.
inline constexpr XrcControl kSource{"fill_loss_expert_source", "wxTextCtrl",
                                    "fill_loss_collapse_manual"};
inline constexpr XrcControl kSourceButton{"fill_loss_expert_source_button", "wxButton",
                                          "fill_loss_collapse_manual"};
// A choice, not a text field: its entries stand for connections, whose descriptions come from
// FillLossFrame::PortDescription.
inline constexpr XrcControl kPort{"fill_loss_expert_port", "wxChoice", "fill_loss_collapse_manual"};
// Goes with kConvertSettings below, which sits in the same pane; the conversion itself belongs to
// the dialog FillLossFrame::Convert returns.
inline constexpr XrcControl kConvert{"fill_loss_expert_convert", "wxCheckBox",
                                     "fill_loss_collapse_manual"};
// A button with an image left of its label.
inline constexpr XrcControl kConvertSettings{"fill_loss_expert_convert_settings", "wxButton",
                                             "fill_loss_collapse_manual"};
inline constexpr XrcControl kBackup{"fill_loss_expert_backup", "wxCheckBox",
                                    "fill_loss_collapse_manual"};
// Like kFlashDiff, a plain text control, so the layout type does not limit what can be typed and a
// number has to be parsed from it.
inline constexpr XrcControl kSlots{"fill_loss_expert_slots", "wxTextCtrl",
                                   "fill_loss_collapse_manual"};
inline constexpr XrcControl kFlashDiff{"fill_loss_expert_flash_diff", "wxTextCtrl",
                                       "fill_loss_collapse_manual"};
// Start, stop and close hang on the dialog itself, not on a pane, so collapsing the options or the
// details does not hide them.
inline constexpr XrcControl kStart{"fill_loss_start", "wxButton", "FillLoss"};
inline constexpr XrcControl kStop{"fill_loss_stop", "wxButton", "FillLoss"};
inline constexpr XrcControl kClose{"fill_loss_close", "wxButton", "FillLoss"};
inline constexpr XrcControl kSourceLabel{"fill_loss_source", "wxStaticText", "FillLoss"};
inline constexpr XrcControl kStatus{"fill_loss_status", "wxStaticText", "FillLoss"};
// The one control here that sets the fourth field of XrcControl; the others leave it at its
// default. The pieces bar is added to this panel's sizer at run time, so it has no entry of its
// own.
inline constexpr XrcControl kProgressPanel{"fill_loss_progressbar_panel", "wxScrolledWindow",
                                           "FillLoss", true};
// Second pane, with the same tie as the first: its name is repeated as the third field of the four
// status controls below.
inline constexpr XrcControl kCollapseDetails{"fill_loss_collapse_details", "wxCollapsiblePane",
                                             "FillLoss"};
// The list control that the scroll, copy and clear controls beside it go with; kStatus is a single
// static text outside the pane.
inline constexpr XrcControl kStatusList{"fill_loss_status_list", "wxListCtrl",
                                        "fill_loss_collapse_details"};
inline constexpr XrcControl kStatusScroll{"fill_loss_status_scroll", "wxCheckBox",
                                          "fill_loss_collapse_details"};
inline constexpr XrcControl kStatusCopy{"fill_loss_status_copy", "wxButton",
                                        "fill_loss_collapse_details"};
inline constexpr XrcControl kStatusClear{"fill_loss_status_clear", "wxButton",
                                         "fill_loss_collapse_details"};

// Each pane comes before the controls inside it. The size is deduced, so a new control must be
// added here as well as declared above. The popup's controls are left out because they belong to
// another layout object.
inline constexpr std::array kControls{kDialog,
                                      kCollapseManual,
                                      kSource,
                                      kSourceButton,
                                      kPort,
                                      kConvert,
                                      kConvertSettings,
                                      kBackup,
                                      kSlots,
                                      kFlashDiff,
                                      kStart,
                                      kStop,
                                      kClose,
                                      kSourceLabel,
                                      kStatus,
                                      kProgressPanel,
                                      kCollapseDetails,
                                      kStatusList,
                                      kStatusScroll,
                                      kStatusCopy,
                                      kStatusClear};

// The question before filling a file just recorded.
inline constexpr XrcControl kPopup{"FillLossPopup", "wxDialog", ""};
// The popup's controls name "FillLossPopup" as their third field, so they are found under that
// object and not under "FillLoss".
inline constexpr XrcControl kPopupIcon{"fill_loss_popup_icon", "wxStaticBitmap", "FillLossPopup"};
inline constexpr XrcControl kPopupContinue{"fill_loss_popup_continue", "wxButton", "FillLossPopup"};
inline constexpr XrcControl kPopupCancel{"fill_loss_popup_cancel", "wxButton", "FillLossPopup"};

// Kept apart from kControls so that the popup can be handled without the main window's controls,
// and the other way round.
inline constexpr std::array kPopupControls{kPopup, kPopupIcon, kPopupContinue, kPopupCancel};

}  // namespace fill_loss_layout
