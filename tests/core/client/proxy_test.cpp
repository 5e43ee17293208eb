// Proxy configuration: the system's settings, proxy URLs, the proxy's
// address and the log text.
#include "core/client/proxy.h"

#include <gtest/gtest.h>

#include <map>

#include "core/client/uri.h"

namespace qvo::client {
namespace {

using Env = std::map<std::string, std::string>;

EnvLookup lookup(const Env& env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

Proxy tunnel(std::string url, std::optional<std::string> auth = std::nullopt) {
  return Proxy{Proxy::Kind::Tunnel, std::move(url), std::move(auth), std::nullopt};
}
Proxy socks4(std::string url) { return Proxy{Proxy::Kind::SocksV4, std::move(url), std::nullopt, std::nullopt}; }
Proxy socks5(std::string url, std::optional<SocksAuth> auth = std::nullopt) {
  return Proxy{Proxy::Kind::SocksV5, std::move(url), std::nullopt, std::move(auth)};
}

std::string show(const std::optional<Proxy>& proxy) { return proxy ? describe_for_log(*proxy) : "no proxy"; }

// ---- System settings -----------------------------------------------------------

struct SystemCase {
  const char* name;
  Env env;
  std::string destination;
  std::optional<Proxy> expected;
};

TEST(ProxySystemSettings, FollowTheEnvironmentRules) {
  const std::string server = "https://qvo.example.com:443";
  const Proxy https_proxy = tunnel("http://proxy:3128/");
  const std::vector<SystemCase> cases = {
      {"nothing set", {}, server, std::nullopt},
      {"HTTPS_PROXY", {{"HTTPS_PROXY", "http://proxy:3128"}}, server, https_proxy},
      {"https_proxy", {{"https_proxy", "http://proxy:3128"}}, server, https_proxy},
      {"upper case first",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"https_proxy", "http://other:1"}},
       server,
       https_proxy},
      {"an empty HTTPS_PROXY hides https_proxy, ALL_PROXY serves",
       {{"HTTPS_PROXY", ""}, {"https_proxy", "http://other:1"}, {"ALL_PROXY", "socks5://s:1080"}},
       server,
       socks5("socks5://s:1080/")},
      {"a value that is not UTF-8 counts as unset",
       {{"HTTPS_PROXY", "http://\xff:1"}, {"https_proxy", "http://proxy:3128"}},
       server,
       https_proxy},
      {"HTTP_PROXY alone does not serve https", {{"HTTP_PROXY", "http://proxy:3128"}}, server, std::nullopt},
      {"ALL_PROXY with credentials",
       {{"ALL_PROXY", "socks5h://us%20er:p%40ss@s:1080"}},
       server,
       socks5("socks5h://s:1080/", SocksAuth{"us er", "p@ss"})},
      {"all_proxy", {{"all_proxy", "socks4a://s:1080"}}, server, socks4("socks4a://s:1080/")},
      {"an unusable HTTPS_PROXY falls back to ALL_PROXY",
       {{"HTTPS_PROXY", "ftp://proxy:21"}, {"ALL_PROXY", "socks4://s:1080"}},
       server,
       socks4("socks4://s:1080/")},
      {"a user without a password has an empty one",
       {{"HTTPS_PROXY", "http://user@proxy:3128"}},
       server,
       tunnel("http://proxy:3128/", "Basic dXNlcjo=")},
      {"no scheme means http", {{"HTTPS_PROXY", "proxy:3128"}}, server, https_proxy},
      {"credentials become a basic header",
       {{"HTTPS_PROXY", "http://us%20er:p%40ss@proxy:3128"}},
       server,
       tunnel("http://proxy:3128/", "Basic dXMgZXI6cEBzcw==")},
      {"REQUEST_METHOD: no proxy at all",
       {{"REQUEST_METHOD", "GET"}, {"HTTPS_PROXY", "http://proxy:3128"}, {"ALL_PROXY", "socks5://s:1"}},
       server,
       std::nullopt},
      {"REQUEST_METHOD set but empty",
       {{"REQUEST_METHOD", ""}, {"HTTPS_PROXY", "http://proxy:3128"}},
       server,
       std::nullopt},
      {"NO_PROXY names the server",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", "qvo.example.com"}},
       server,
       std::nullopt},
      {"NO_PROXY names its domain",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", "example.com"}},
       server,
       std::nullopt},
      {"NO_PROXY with a leading dot, the domain itself",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", ".example.com"}},
       "https://example.com:443",
       std::nullopt},
      {"NO_PROXY with a leading dot, a host below",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", ".example.com"}},
       server,
       std::nullopt},
      {"NO_PROXY matches after a dot only",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", "example.com"}},
       "https://notexample.com:443",
       https_proxy},
      {"NO_PROXY entries trimmed, empty ones skipped, case ignored",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", " other.org , ,EXAMPLE.COM "}},
       "https://Qvo.Example.Com:443",
       std::nullopt},
      {"NO_PROXY * exempts names", {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", "*"}}, server, std::nullopt},
      {"NO_PROXY * does not exempt addresses",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", "*"}},
       "https://10.1.2.3:443",
       https_proxy},
      {"NO_PROXY network contains the address",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", "10.0.0.0/8"}},
       "https://10.1.2.3:443",
       std::nullopt},
      {"NO_PROXY network does not",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", "10.0.0.0/8"}},
       "https://11.1.2.3:443",
       https_proxy},
      {"NO_PROXY address entries do not exempt names",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", "127.0.0.1"}},
       "https://localhost:443",
       https_proxy},
      {"NO_PROXY IPv6 against a bracketed host",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", "::1"}},
       "https://[::1]:443",
       std::nullopt},
      {"no_proxy when NO_PROXY is unset",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"no_proxy", "example.com"}},
       server,
       std::nullopt},
      {"an empty NO_PROXY hides no_proxy",
       {{"HTTPS_PROXY", "http://proxy:3128"}, {"NO_PROXY", ""}, {"no_proxy", "example.com"}},
       server,
       https_proxy},
      {"destination that does not parse", {{"HTTPS_PROXY", "http://proxy:3128"}}, "https://bad host:443", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = into_proxy(ProxyConfig{ProxyConfig::System{}}, c.destination, lookup(c.env));
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(*got, c.expected) << c.name << ": got " << show(*got) << ", expected " << show(c.expected);
  }
}

TEST(ProxySystemSettings, ExplicitConfigurationsIgnoreTheEnvironment) {
  const Env env = {{"HTTPS_PROXY", "http://proxy:3128"}};
  auto direct = into_proxy(ProxyConfig{ProxyConfig::NoProxy{}}, "https://qvo:443", lookup(env));
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(*direct, std::nullopt);
  const Proxy mine = socks5("socks5://mine:1080", SocksAuth{"u", "p"});
  auto chosen = into_proxy(ProxyConfig{mine}, "https://qvo:443", lookup(env));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, mine);
}

// ---- Proxy URLs -----------------------------------------------------------------

TEST(ProxyUrl, GivesTheProxyOfItsScheme) {
  const std::vector<std::pair<std::string, Proxy>> cases = {
      {"socks5h://us%65r:p%3Ass@proxy.example:1080",
       socks5("socks5h://proxy.example:1080/", SocksAuth{"user", "p:ss"})},
      {"socks5://proxy:1080", socks5("socks5://proxy:1080/")},
      {"socks4a://u:p@proxy:1080", socks4("socks4a://proxy:1080/")},
      {"socks4://proxy:1080", socks4("socks4://proxy:1080/")},
      // A user name alone: the password is empty.
      {"http://user@127.0.0.1:3128", tunnel("http://127.0.0.1:3128/", "Basic dXNlcjo=")},
      {"http://user:@127.0.0.1:3128", tunnel("http://127.0.0.1:3128/", "Basic dXNlcjo=")},
      {"user@proxy:3128", tunnel("http://proxy:3128/", "Basic dXNlcjo=")},
      // Split before decoding: an encoded colon belongs to the user name.
      {"https://us%3Aer@proxy:443", tunnel("https://proxy:443/", "Basic dXM6ZXI6")},
      {"socks5://us%40er@proxy:1080", socks5("socks5://proxy:1080/", SocksAuth{"us@er", ""})},
      {"socks5h://user@proxy:1080", socks5("socks5h://proxy:1080/", SocksAuth{"user", ""})},
      {"socks4://user@proxy:1080", socks4("socks4://proxy:1080/")},
      // The first colon splits; the password keeps any later one.
      {"socks5://u:p:q@proxy:1080", socks5("socks5://proxy:1080/", SocksAuth{"u", "p:q"})},
      {"proxy:3128", tunnel("http://proxy:3128/")},
      {"user:pw@proxy:3128", tunnel("http://proxy:3128/", "Basic dXNlcjpwdw==")},
      {"https://proxy:443", tunnel("https://proxy:443/")},
      {"HTTP://Proxy:3128/some/path?x=1", tunnel("http://Proxy:3128/")},
      {"http://[::1]:3128", tunnel("http://[::1]:3128/")},
      {"http://proxy", tunnel("http://proxy/")},
      // Invalid UTF-8 after decoding becomes U+FFFD.
      {"socks5://u%FF:p@proxy:1", socks5("socks5://proxy:1/", SocksAuth{"u\xEF\xBF\xBD", "p"})},
  };
  for (const auto& [url, expected] : cases) {
    auto config = proxy_config_from_url(url);
    ASSERT_TRUE(config.has_value()) << url << ": " << config.error().message();
    EXPECT_EQ(*config, ProxyConfig{expected}) << url;
  }
}

TEST(ProxyUrl, RefusesWhatIsNoProxy) {
  for (const std::string url : {"ftp://proxy:21", "SOCKS5://proxy:1080", "", "http://", "http://bad host:1",
                                "http://proxy:99999", "/just/a/path", "http://user@"}) {
    auto config = proxy_config_from_url(url);
    ASSERT_FALSE(config.has_value()) << url;
    EXPECT_EQ(config.error().message(),
              "Invalid proxy configuration. Only Socks4, Socks5 and HTTP proxies are supported")
        << url;
  }
}

TEST(ProxyUrl, ConnectArgumentsChooseTheConfiguration) {
  EXPECT_EQ(*proxy_config_from_arguments(std::string("socks5://p:1"), true), ProxyConfig{ProxyConfig::NoProxy{}});
  EXPECT_EQ(*proxy_config_from_arguments(std::nullopt, true), ProxyConfig{ProxyConfig::NoProxy{}});
  EXPECT_EQ(*proxy_config_from_arguments(std::nullopt, false), ProxyConfig{ProxyConfig::System{}});
  EXPECT_EQ(*proxy_config_from_arguments(std::string("socks5://p:1"), false), ProxyConfig{socks5("socks5://p:1/")});
  EXPECT_FALSE(proxy_config_from_arguments(std::string("ftp://p:1"), false).has_value());
}

// ---- Address of the proxy --------------------------------------------------------

TEST(ProxyAddress, ComesFromTheUrl) {
  struct Case {
    Proxy proxy;
    std::string host;
    std::uint16_t port;
  };
  const std::vector<Case> cases = {
      {tunnel("http://proxy:3128/"), "proxy", 3128},
      {tunnel("http://proxy"), "proxy", 80},
      {tunnel("https://proxy/"), "proxy", 443},
      {tunnel("proxy:8080"), "proxy", 8080},
      // The variant decides the protocol, the URL only the address.
      {socks4("http://proxy:1080"), "proxy", 1080},
      {socks4("socks4a://proxy/"), "proxy", 1080},
      {socks5("socks5://[::1]:1080/"), "::1", 1080},
      {tunnel("http://proxy:3128", "Basic\tabc"), "proxy", 3128},
  };
  for (const auto& c : cases) {
    auto address = proxy_address(c.proxy);
    ASSERT_TRUE(address.has_value()) << c.proxy.url << ": " << address.error().message();
    EXPECT_EQ(address->host, c.host) << c.proxy.url;
    EXPECT_EQ(address->port, c.port) << c.proxy.url;
  }
}

TEST(ProxyAddress, RefusesBadUrlsAndHeaderValuesBeforeConnecting) {
  const std::vector<std::pair<Proxy, std::string>> cases = {
      {tunnel(""), "empty string"},
      {tunnel("http://bad host:1"), "invalid uri character"},
      {socks5("socks5://proxy:99999"), "invalid port number"},
      {socks4("socks4://a@b@proxy:1"), "invalid authority"},
      {tunnel("/path"), "invalid URL, missing host"},
      {tunnel("http://proxy:3128", "Basic a\nb"), "failed to parse header value"},
      {tunnel("http://proxy:3128", std::string("Basic \x7f")), "failed to parse header value"},
      // The URL is checked first.
      {tunnel("http://bad host:1", "a\rb"), "invalid uri character"},
  };
  for (const auto& [proxy, text] : cases) {
    auto address = proxy_address(proxy);
    ASSERT_FALSE(address.has_value()) << proxy.url;
    EXPECT_EQ(address.error().message(), text) << proxy.url;
  }
  // Only a tunnel sends a header.
  EXPECT_TRUE(proxy_address(socks5("socks5://p:1", SocksAuth{"u\n", "p\n"})).has_value());
}

TEST(ProxyAddress, ConnectionFailureNamesTheKind) {
  auto tunnel_failure = proxy_connection_failed(tunnel("http://p:1"), ErrorReport("Connection refused"));
  EXPECT_EQ(tunnel_failure.message(), "tunnel error: failed to create underlying connection");
  EXPECT_EQ(tunnel_failure.root_message(), "Connection refused");
  EXPECT_EQ(proxy_connection_failed(socks4("socks4://p:1"), ErrorReport("x")).message(),
            "SOCKS error: failed to create underlying connection");
}

// ---- Log text ----------------------------------------------------------------------

TEST(ProxyLogText, ShowsKindUrlAndUserButNoSecret) {
  const std::vector<std::pair<Proxy, std::string>> cases = {
      {tunnel("http://proxy:3128/", "Basic YWxpY2U6czNjcmV0"),
       R"(Tunnel { dst: "http://proxy:3128/", auth: Some(***) })"},
      {tunnel("http://proxy:3128/"), R"(Tunnel { dst: "http://proxy:3128/", auth: None })"},
      {socks4("socks4a://proxy:1080/"), R"(SocksV4 { dst: "socks4a://proxy:1080/" })"},
      {socks5("socks5://proxy:1080/", SocksAuth{"alice", "s3cret"}),
       R"(SocksV5 { dst: "socks5://proxy:1080/", auth: Some(Auth { user: "alice", password: *** }) })"},
      {socks5("socks5://proxy:1080/"), R"(SocksV5 { dst: "socks5://proxy:1080/", auth: None })"},
      // A URL written with user information loses it.
      {tunnel("http://alice:s3cret@proxy:3128/"), R"(Tunnel { dst: "http://proxy:3128/", auth: None })"},
      {socks5("alice:s3cret@proxy:1080"), R"(SocksV5 { dst: "proxy:1080", auth: None })"},
      {socks5("socks5://alice:s3cret@proxy:1080", SocksAuth{"al\"ice\n", "s3cret"}),
       R"(SocksV5 { dst: "socks5://proxy:1080", auth: Some(Auth { user: "al\"ice\x0a", password: *** }) })"},
  };
  for (const auto& [proxy, text] : cases) {
    const std::string shown = describe_for_log(proxy);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("YWxpY2U6czNjcmV0"), std::string::npos) << shown;
  }
}

// ---- URIs --------------------------------------------------------------------------

TEST(Uri, ParsesAbsoluteAndAuthorityForms) {
  auto uri = parse_uri("HTTPS://user:pw@Host.Example:8443/a/b?c#frag");
  ASSERT_TRUE(uri.has_value()) << uri.error();
  EXPECT_EQ(uri->scheme, "https");
  EXPECT_EQ(uri->user_info, "user:pw");
  EXPECT_EQ(uri->host_port, "Host.Example:8443");
  EXPECT_EQ(uri->host, "Host.Example");
  EXPECT_EQ(uri->port, 8443);
  EXPECT_EQ(uri->path_and_query, "/a/b?c");

  auto bare = parse_uri("[::1]:1080");
  ASSERT_TRUE(bare.has_value()) << bare.error();
  EXPECT_EQ(bare->scheme, "");
  EXPECT_EQ(bare->host, "[::1]");
  EXPECT_EQ(unbracketed_host(bare->host), "::1");
  EXPECT_EQ(bare->port, 1080);

  const std::vector<std::pair<std::string, std::string>> failures = {
      {"", "empty string"},
      {"https://qvo host:443", "invalid uri character"},
      {"https://qvo:443/a b", "invalid uri character"},
      {"https://qvo:65536", "invalid port number"},
      {"https://qvo:44x", "invalid port number"},
      {"https://a:1:2", "invalid authority"},
      {"https://[::1:443", "invalid authority"},
      {"https://qv%41o:1", "invalid authority"},
      {"https://", "invalid format"},
      {"qvo:443/path", "invalid format"},
      {"1http://qvo", "invalid scheme"},
  };
  for (const auto& [text, error] : failures) {
    auto failed = parse_uri(text);
    ASSERT_FALSE(failed.has_value()) << text;
    EXPECT_EQ(failed.error(), error) << text;
  }
}

}  // namespace
}  // namespace qvo::client
