// The About dialog's layout contract: the controls it looks up in the layout
// object "About" of "VelmoraStudio.xrc"; the book's first page is the Info
// page, its second the Licenses page.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace about_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "About";

inline constexpr XrcControl kDialog{"About", "wxDialog", ""};
inline constexpr XrcControl kToolbarPanel{"about_toolbar_panel", "wxPanel", "About", true};
inline constexpr XrcControl kBook{"about_book", "wxSimplebook", "About"};
inline constexpr XrcControl kClose{"about_dialog_close", "wxButton", "About"};

// The Info page.
inline constexpr XrcControl kInfoPage{"about_info_page", "wxPanel", "about_book"};
inline constexpr XrcControl kProduct{"about_product", "wxStaticText", "about_info_page"};
inline constexpr XrcControl kVersion{"about_version", "wxTextCtrl", "about_info_page"};
inline constexpr XrcControl kDate{"about_date", "wxStaticText", "about_info_page"};
inline constexpr XrcControl kCopyright{"about_copyright", "wxStaticText", "about_info_page"};
inline constexpr XrcControl kBitmap{"about_bitmap", "wxStaticBitmap", "about_info_page"};
inline constexpr XrcControl kWebsite{"about_website", "wxHyperlinkCtrl", "about_info_page"};

// The Licenses page.
inline constexpr XrcControl kLicensePage{"about_license_page", "wxPanel", "about_book"};
inline constexpr XrcControl kLicenseText{"about_license_text", "wxTextCtrl", "about_license_page"};

inline constexpr std::array kControls{kDialog,  kToolbarPanel, kBook,       kClose,     kInfoPage,
                                      kProduct, kVersion,      kDate,       kCopyright, kBitmap,
                                      kWebsite, kLicensePage,  kLicenseText};
// The book's pages in order, as the toolbar's tools select them.
inline constexpr std::array kBookPages{kInfoPage.name, kLicensePage.name};

// The texts the Licenses page shows, first to last, three line breaks apart.
inline constexpr std::array kLicenseFiles{"licenses-gui.txt", "licenses-sdk.txt"};

}  // namespace about_layout
