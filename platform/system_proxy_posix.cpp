// The Linux stand-in for the WinINet proxy list: the conventional proxy
// environment variables, turned into the same scheme-tagged text so that one
// parser serves both systems. Pure apart from reading the environment;
// callable from any thread that does not change the environment meanwhile.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_posix.h"

namespace FB::posix {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The lower-case variable decides whenever it is present, even when empty
// (an empty http_proxy switches a proxy in HTTP_PROXY off); otherwise the
// upper-case one.
std::optional<std::string> variable(const char* lowerName, const char* upperName) {
  if (const char* value = std::getenv(lowerName)) return std::string(value);
  if (const char* value = std::getenv(upperName)) return std::string(value);
  return std::nullopt;
}

// "scheme://user:password@host:port/" -> "host:port". Empty when nothing
// usable is left or the value holds blanks, which would split the entry.
std::string proxyAddress(std::string_view value) {
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  if (auto scheme = value.find("://"); scheme != std::string_view::npos) value.remove_prefix(scheme + 3);
  if (auto path = value.find('/'); path != std::string_view::npos) value = value.substr(0, path);
  if (auto userinfo = value.rfind('@'); userinfo != std::string_view::npos) value.remove_prefix(userinfo + 1);
  for (char c : value) {
    if (isBlank(c)) return {};
  }
  return std::string(value);
}

struct ProxyVariable {
  const char* tag;
  const char* lowerName;
  const char* upperName;
};

constexpr ProxyVariable kVariables[] = {
    {"http", "http_proxy", "HTTP_PROXY"},
    {"https", "https_proxy", "HTTPS_PROXY"},
    {"ftp", "ftp_proxy", "FTP_PROXY"},
    {"socks", "all_proxy", "ALL_PROXY"},
};

}  // namespace

SystemProxyList proxyListFromEnvironment() {
  SystemProxyList list;
  for (const ProxyVariable& v : kVariables) {
    std::optional<std::string> value = variable(v.lowerName, v.upperName);
    if (!value) continue;
    std::string address = proxyAddress(*value);
    if (address.empty()) continue;
    if (!list.proxies.empty()) list.proxies += ' ';
    list.proxies += v.tag;
    list.proxies += '=';
    list.proxies += address;
  }
  list.access = list.proxies.empty() ? ProxyAccess::Direct : ProxyAccess::NamedProxy;
  return list;
}

}  // namespace FB::posix
