// The JSON form of the proxy configuration and its schema.
#include "core/client/proxy_json.h"

#include <gtest/gtest.h>

namespace qvo::client {
namespace {

using nlohmann::json;

ProxyConfig config_of(Proxy proxy) { return ProxyConfig{std::move(proxy)}; }

TEST(ProxyJson, ReadsEveryForm) {
  const std::vector<std::pair<std::string, ProxyConfig>> cases = {
      {R"({"type": "system"})", ProxyConfig{ProxyConfig::System{}}},
      {R"({"type": "no_proxy", "comment": "x"})", ProxyConfig{ProxyConfig::NoProxy{}}},
      {R"({"comment": 1, "type": "system", "http": {}})", ProxyConfig{ProxyConfig::System{}}},
      {R"(["system", 1, 2])", ProxyConfig{ProxyConfig::System{}}},
      {R"(["no_proxy"])", ProxyConfig{ProxyConfig::NoProxy{}}},
      {R"({"type": "proxy", "socksv4": {"proxy_url": "socks4a://p:1080", "note": [1]}})",
       config_of({Proxy::Kind::SocksV4, "socks4a://p:1080", {}, {}})},
      {R"({"socksv5": {"proxy_url": "socks5://p:1080", "authentication": null}, "type": "proxy"})",
       config_of({Proxy::Kind::SocksV5, "socks5://p:1080", {}, {}})},
      {R"({"type": "proxy", "socksv5": {"proxy_url": "socks5://p:1080"}})",
       config_of({Proxy::Kind::SocksV5, "socks5://p:1080", {}, {}})},
      {R"({"type": "proxy", "socksv5": {"proxy_url": "s", "authentication": {"user": "u", "password": "p"}}})",
       config_of({Proxy::Kind::SocksV5, "s", {}, SocksAuth{"u", "p"}})},
      {R"({"type": "proxy", "socksv5": ["s", ["u", "p"]]})",
       config_of({Proxy::Kind::SocksV5, "s", {}, SocksAuth{"u", "p"}})},
      {R"({"type": "proxy", "http": {"proxy_url": "http://p:3128", "authentication_header": "Basic eA=="}})",
       config_of({Proxy::Kind::Tunnel, "http://p:3128", std::string("Basic eA=="), {}})},
      {R"({"type": "proxy", "http": {"proxy_url": "http://p:3128", "authentication_header": null}})",
       config_of({Proxy::Kind::Tunnel, "http://p:3128", {}, {}})},
      {R"({"type": "proxy", "http": ["http://p:3128", null]})",
       config_of({Proxy::Kind::Tunnel, "http://p:3128", {}, {}})},
      {R"({"type": "proxy", "socksv4": ["socks4://p:1"]})", config_of({Proxy::Kind::SocksV4, "socks4://p:1", {}, {}})},
  };
  for (const auto& [text, expected] : cases) {
    auto from_text = parse_proxy_config(text);
    ASSERT_TRUE(from_text.has_value()) << text << ": " << from_text.error().message();
    EXPECT_EQ(*from_text, expected) << text;
    auto from_value = proxy_config_from_json(json::parse(text));
    ASSERT_TRUE(from_value.has_value()) << text << ": " << from_value.error().message();
    EXPECT_EQ(*from_value, expected) << text;
  }
}

TEST(ProxyJson, RefusesWithTheOffendingName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"kind": "system"})", "missing field `type`"},
      {R"({"type": "system", "type": "no_proxy"})", "duplicate field `type`"},
      {R"({"type": "direct"})", "unknown variant `direct`, expected one of `system`, `no_proxy`, `proxy`"},
      {R"({"type": 3})", "invalid type: integer `3`, expected variant identifier"},
      {R"("system")", "invalid type: string \"system\", expected internally tagged enum ProxyConfig"},
      {R"(null)", "invalid type: null, expected internally tagged enum ProxyConfig"},
      {R"([])", "invalid length 0, expected internally tagged enum ProxyConfig"},
      {R"(["proxy", {"socksv4": {"proxy_url": "x"}}])", "invalid type: sequence, expected enum Proxy"},
      {R"({"type": "proxy"})", "invalid type: map, expected map with a single key"},
      {R"({"type": "proxy", "socksv4": {"proxy_url": "x"}, "comment": "x"})",
       "invalid value: map, expected map with a single key"},
      {R"({"type": "proxy", "socks": {"proxy_url": "x"}})",
       "unknown variant `socks`, expected one of `socksv4`, `socksv5`, `http`"},
      {R"({"type": "proxy", "http": {}})", "missing field `proxy_url`"},
      {R"({"type": "proxy", "http": {"proxy_url": "a", "proxy_url": "b"}})", "duplicate field `proxy_url`"},
      {R"({"type": "proxy", "http": {"proxy_url": 1}})", "invalid type: integer `1`, expected a string"},
      {R"({"type": "proxy", "http": {"proxy_url": "a", "authentication_header": false}})",
       "invalid type: boolean `false`, expected a string"},
      {R"({"type": "proxy", "http": "a"})", "invalid type: string \"a\", expected struct variant Proxy::Tunnel"},
      {R"({"type": "proxy", "socksv5": {"proxy_url": "a", "authentication": {"user": "u"}}})",
       "missing field `password`"},
      {R"({"type": "proxy", "socksv5": {"proxy_url": "a", "authentication": {"user": "u", "password": 1.5}}})",
       "invalid type: floating point `1.5`, expected a string"},
      {R"({"type": "proxy", "socksv5": ["a"]})",
       "invalid length 1, expected struct variant Proxy::SocksV5 with 2 elements"},
      {R"({"type": "proxy", "socksv4": ["a", null]})", "invalid length 2, expected 1 element in sequence"},
  };
  for (const auto& [text, error] : cases) {
    auto read = parse_proxy_config(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error().message(), error) << text;
  }
  // A duplicate of an ignored member is no error.
  EXPECT_TRUE(parse_proxy_config(R"({"type": "proxy", "http": {"proxy_url": "a", "x": 1, "x": 2}})").has_value());
  // Text that is no JSON, and nesting without end.
  EXPECT_FALSE(parse_proxy_config(R"({"type": )").has_value());
  auto deep = parse_proxy_config(std::string(100000, '[') + std::string(100000, ']'));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().message(), "recursion limit exceeded");
}

TEST(ProxyJson, WritesWhatItReads) {
  EXPECT_EQ(to_json(ProxyConfig{ProxyConfig::System{}}), json::parse(R"({"type": "system"})"));
  EXPECT_EQ(to_json(ProxyConfig{ProxyConfig::NoProxy{}}), json::parse(R"({"type": "no_proxy"})"));
  EXPECT_EQ(to_json(config_of({Proxy::Kind::SocksV4, "socks4://p:1", std::string("ignored"), SocksAuth{"a", "b"}})),
            json::parse(R"({"type": "proxy", "socksv4": {"proxy_url": "socks4://p:1"}})"));
  EXPECT_EQ(to_json(config_of({Proxy::Kind::Tunnel, "http://p:1", {}, {}})),
            json::parse(R"({"type": "proxy", "http": {"proxy_url": "http://p:1", "authentication_header": null}})"));
  EXPECT_EQ(to_json(config_of({Proxy::Kind::SocksV5, "s", {}, SocksAuth{"u", "p"}})), json::parse(R"({"type": "proxy",
                            "socksv5": {"proxy_url": "s", "authentication": {"user": "u", "password": "p"}}})"));
  for (const ProxyConfig& config : {ProxyConfig{ProxyConfig::System{}}, config_of({Proxy::Kind::SocksV5, "s", {}, {}}),
                                    config_of({Proxy::Kind::Tunnel, "h", std::string("Basic x"), {}})}) {
    auto back = parse_proxy_config(to_json(config).dump());
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, config);
  }
}

TEST(ProxyJson, SchemaHasTheFixedStructure) {
  const json schema = proxy_config_schema();
  EXPECT_EQ(schema["title"], "ProxyConfig");
  EXPECT_EQ(schema["description"], "Configuration for using a proxy to connect to QVO server");
  const json& alternatives = schema["oneOf"];
  ASSERT_EQ(alternatives.size(), 3u);

  const std::string system = alternatives[0]["description"];
  EXPECT_EQ(system.size(), 536u);
  EXPECT_EQ(std::count(system.begin(), system.end(), '\n'), 17);
  EXPECT_EQ(system.substr(0, 42), "Infer the proxy settings from the \"system\"");
  EXPECT_NE(system.find("entry: `Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Internet Settings`\n"),
            std::string::npos);
  EXPECT_NE(system.back(), '\n');
  const std::vector<std::string> tags = {"system", "no_proxy", "proxy"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(alternatives[i]["properties"]["type"], json::parse(R"({"type": "string", "const": ")" + tags[i] + "\"}"));
    EXPECT_EQ(alternatives[i]["required"], json::array({"type"}));
  }
  EXPECT_EQ(alternatives[1]["description"], "Explicitly disable using a proxy");
  EXPECT_EQ(alternatives[2]["description"], "Explicitly configure a specific proxy");
  EXPECT_EQ(alternatives[2]["allOf"], json::parse(R"([{"$ref": "#/definitions/Proxy"}])"));

  const json& proxy = schema["definitions"]["Proxy"];
  EXPECT_EQ(proxy["description"], "A proxy definition");
  const std::vector<std::pair<std::string, std::string>> variants = {
      {"socksv4", "A socks4 proxy"}, {"socksv5", "A socks5 proxy"}, {"http", "A HTTP proxy"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const json& variant = proxy["oneOf"][i];
    EXPECT_EQ(variant["description"], variants[i].second);
    EXPECT_EQ(variant["required"], json::array({variants[i].first}));
    EXPECT_EQ(variant["additionalProperties"], false);
    EXPECT_EQ(variant["properties"].size(), 1u);
    EXPECT_EQ(variant["properties"][variants[i].first]["required"], json::array({"proxy_url"}));
  }
  EXPECT_EQ(proxy["oneOf"][1]["properties"]["socksv5"]["properties"]["authentication"],
            json::parse(R"({"description": "optional authentication information",
                            "anyOf": [{"$ref": "#/definitions/Auth"}, {"type": "null"}]})"));
  EXPECT_EQ(proxy["oneOf"][2]["properties"]["http"]["properties"]["authentication_header"],
            json::parse(R"({"description": "optional header value for the `Authentication` header",
                            "type": ["string", "null"]})"));
  EXPECT_EQ(schema["definitions"]["Auth"],
            json::parse(R"({"description": "Authentication for the proxy", "type": "object",
                            "required": ["user", "password"],
                            "properties": {"user": {"description": "user name", "type": "string"},
                                           "password": {"description": "password", "type": "string"}}})"));

  // Written JSON always has the optional members; inlined, no reference stays.
  const json written = proxy_config_schema({.for_writing = true, .inline_definitions = true});
  EXPECT_FALSE(written.contains("definitions"));
  EXPECT_EQ(written.dump().find("$ref"), std::string::npos);
  EXPECT_EQ(written["oneOf"][2]["allOf"][0]["oneOf"][1]["properties"]["socksv5"]["required"],
            json::array({"proxy_url", "authentication"}));
  EXPECT_EQ(written["oneOf"][2]["allOf"][0]["oneOf"][2]["properties"]["http"]["required"],
            json::array({"proxy_url", "authentication_header"}));
}

}  // namespace
}  // namespace qvo::client
