// The modeless About dialog: its Info page shows the product, the version
// with the source revision, the build date, the copyright line, the splash
// picture and a link to the maker's web site; its Licenses page the licence
// texts of the components the program ships ("licenses-gui.txt",
// "licenses-sdk.txt" of the resources). A page toolbar switches the two.
//
// It is also the home of the update check: it holds the update document
// (read from "updateInformation" at construction, replaced whole by each
// response that reads), runs the weekly automatic check the main window's
// start-up queues (setting "autoUpdate") and the user's checks from the Help
// menu, and tells what is newer through the status list and one prompt
// (Prompter). The decisions are UpdateRules'; the request is a WebRequest to
// the "webHost" setting's update-check address, whose events arrive on the
// GUI thread through this window's queue. At most one request at a time; the
// destructor cancels and joins it.
//
// The layout object "About" (about_layout) gives the window; the main window
// makes it at start-up and keeps it (closing only hides it). GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "wx/AboutDialog.h"
#include "wx/about/WebRequest.h"

class AboutFrame;
class ControlLookup;
class VelmoraStudio;
class wxAuiToolBar;
struct UpdateInformation;

class AboutWindow : public wxDialog, public AboutDialog {
public:
  explicit AboutWindow(std::unique_ptr<AboutFrame> frame);
  explicit AboutWindow(VelmoraStudio* window);
  ~AboutWindow() override;

  wxString GetFirmwareUpdateText(const wxString& port, const velmora::DeviceInfo& info) override;
  void OpenManual() override;
  void CheckForUpdates(bool automatic) override;
  void OpenDownloadSite() override;

  // Whether an update request is under way.
  bool IsRequestPending() const { return request_ != nullptr; }

  // What the window takes from outside the program, which tests replace.
  struct Outside {
    std::function<int64_t()> now;                   // seconds since 1970; empty: the system clock
    std::function<void(const wxString& url)> open;  // a web page; empty: the default browser
    std::string certificateAuthorities;             // PEM file to trust; empty: the system's
  };
  // Replaces what the windows made from now on and the running ones use;
  // returns the previous one.
  static Outside SetOutside(Outside outside);

private:
  ControlLookup Lookup();
  void InitToolbar();
  void OnToolbar(wxCommandEvent& event);
  void LoadLicense();
  // A file of the resources: the archive's member, else the resource
  // folder's file; empty when neither exists.
  static wxString ReadResourceText(const wxString& name);
  void OnClose(wxCloseEvent& event);

  bool StartUpdateRequest(const std::string& address);
  void OnWebRequestState(const WebRequest::Event& event);
  void ParseUpdateFile(const std::string& text);
  void ShowUpdateResult();

  static Outside& CurrentOutside();
  static int64_t Now();

  std::unique_ptr<AboutFrame> frame_;
  wxAuiToolBar* toolbar_ = nullptr;
  bool automaticCheck_ = false;
  std::shared_ptr<const UpdateInformation> updateInfo_;
  std::unique_ptr<WebRequest> request_;
};
