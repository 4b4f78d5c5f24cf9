// The addresses of the maker's web service: the About dialog's link, the
// download page and the update check. All come from one host name; an empty
// host gives empty addresses, so there is no link, download page or update
// check until a host is set.
//
// Window-free (wxBase only).
#pragma once

#include <string>

struct WebAddresses {
  std::string WebSiteHostName;
  std::string WebSiteAddress;
  std::string DownloadPageAddress;
  std::string UpdateCheckAddress;

  // The secure addresses of the host ("https://" + host + path).
  static WebAddresses ForHost(const std::string& host);
  // The host the build was configured with (empty unless set).
  static std::string BuiltInHost();
};
