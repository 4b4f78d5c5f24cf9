/*
 * Appends fixed paths to one host name; the default host comes from a macro the build can set.
 */
#include "wx/shell/WebAddresses.h"

#ifndef VELMORA_WEB_HOST
#define VELMORA_WEB_HOST ""
#endif

WebAddresses WebAddresses::ForHost(const std::string& host) {
  if (host.empty()) return {};
  const std::string base = "https://" + host;
  return {host, base + "/", base + "/downloads/", base + "/checkforupdate2"};
}

std::string WebAddresses::BuiltInHost() { return VELMORA_WEB_HOST; }
