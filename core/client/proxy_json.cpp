#include "core/client/proxy_json.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/base/json_reader.h"

namespace qvo::client {
namespace {

using nlohmann::json;

// The JSON as written: a duplicate of a known member must be refused.
using json_reader::Node;

// ---- Reading -------------------------------------------------------------------

Unexpected<ErrorReport> fail(std::string text) { return unexpected(ErrorReport(std::move(text))); }

// How a value is named in "invalid type" texts.
std::string describe(const Node& node) {
  if (node.is_object()) return "map";
  if (node.is_array()) return "sequence";
  const json& v = node.scalar;
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "boolean `" + v.dump() + "`";
  if (v.is_number_float()) return "floating point `" + v.dump() + "`";
  if (v.is_number()) return "integer `" + v.dump() + "`";
  return "string " + v.dump();
}

Unexpected<ErrorReport> invalid_type(const Node& node, std::string_view expected) {
  return fail("invalid type: " + describe(node) + ", expected " + std::string(expected));
}

Outcome<std::string> read_string(const Node& node) {
  if (!node.is_string()) return invalid_type(node, "a string");
  return node.string();
}

Outcome<std::optional<std::string>> read_optional_string(const Node& node) {
  if (node.is_null()) return std::optional<std::string>();
  auto text = read_string(node);
  if (!text) return unexpected(std::move(text).error());
  return std::optional<std::string>(std::move(*text));
}

std::string quoted_list(std::initializer_list<std::string_view> names) {
  std::string out;
  for (auto name : names) {
    if (!out.empty()) out += ", ";
    out += "`" + std::string(name) + "`";
  }
  return out;
}

// A record read from an object (by member name: unknown members ignored, a
// known one twice refused, required ones must be there) or from an array
// (the fields in order, exactly as many as there are).
struct FieldReader {
  std::string_view record;  // "struct variant Proxy::SocksV5", "struct Auth"
  std::vector<std::string_view> fields;
  std::vector<bool> required;

  // Calls read(index, node) for each field given; a field not given is
  // left alone (absent) when optional.
  template <class ReadField>
  Outcome<Ok> run(const Node& node, ReadField&& read) const {
    if (node.is_object()) {
      std::vector<bool> seen(fields.size(), false);
      for (const auto& [name, value] : node.members) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
          if (fields[i] != name) continue;
          if (seen[i]) return fail("duplicate field `" + name + "`");
          seen[i] = true;
          auto done = read(i, value);
          if (!done) return done;
        }
      }
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!seen[i] && required[i]) return fail("missing field `" + std::string(fields[i]) + "`");
      }
      return Ok{};
    }
    if (node.is_array()) {
      const std::size_t given = node.elements.size();
      const std::string count = std::to_string(fields.size()) + (fields.size() == 1 ? " element" : " elements");
      if (given < fields.size()) {
        return fail("invalid length " + std::to_string(given) + ", expected " + std::string(record) + " with " + count);
      }
      if (given > fields.size()) {
        return fail("invalid length " + std::to_string(given) + ", expected " + count + " in sequence");
      }
      for (std::size_t i = 0; i < fields.size(); ++i) {
        auto done = read(i, node.elements[i]);
        if (!done) return done;
      }
      return Ok{};
    }
    return invalid_type(node, record);
  }
};

Outcome<SocksAuth> read_auth(const Node& node) {
  SocksAuth auth;
  const FieldReader reader{"struct Auth", {"user", "password"}, {true, true}};
  auto done = reader.run(node, [&](std::size_t i, const Node& value) -> Outcome<Ok> {
    auto text = read_string(value);
    if (!text) return unexpected(std::move(text).error());
    (i == 0 ? auth.user : auth.password) = std::move(*text);
    return Ok{};
  });
  if (!done) return unexpected(std::move(done).error());
  return auth;
}

struct VariantName {
  std::string_view key;
  std::string_view record;
  Proxy::Kind kind;
};
constexpr std::array<VariantName, 3> kVariants = {{
    {"socksv4", "struct variant Proxy::SocksV4", Proxy::Kind::SocksV4},
    {"socksv5", "struct variant Proxy::SocksV5", Proxy::Kind::SocksV5},
    {"http", "struct variant Proxy::Tunnel", Proxy::Kind::Tunnel},
}};

const VariantName* find_variant(std::string_view key) {
  for (const auto& variant : kVariants) {
    if (variant.key == key) return &variant;
  }
  return nullptr;
}

Unexpected<ErrorReport> unknown_proxy_variant(std::string_view key) {
  return fail("unknown variant `" + std::string(key) + "`, expected one of " +
              quoted_list({"socksv4", "socksv5", "http"}));
}

Outcome<Proxy> read_proxy_variant(const VariantName& variant, const Node& node) {
  Proxy proxy;
  proxy.kind = variant.kind;
  FieldReader reader{variant.record, {"proxy_url"}, {true}};
  if (variant.kind == Proxy::Kind::SocksV5) {
    reader.fields.push_back("authentication");
    reader.required.push_back(false);
  } else if (variant.kind == Proxy::Kind::Tunnel) {
    reader.fields.push_back("authentication_header");
    reader.required.push_back(false);
  }
  auto done = reader.run(node, [&](std::size_t i, const Node& value) -> Outcome<Ok> {
    if (i == 0) {
      auto url = read_string(value);
      if (!url) return unexpected(std::move(url).error());
      proxy.url = std::move(*url);
    } else if (variant.kind == Proxy::Kind::SocksV5) {
      if (value.is_null()) return Ok{};
      auto auth = read_auth(value);
      if (!auth) return unexpected(std::move(auth).error());
      proxy.socks_auth = std::move(*auth);
    } else {
      auto header = read_optional_string(value);
      if (!header) return unexpected(std::move(header).error());
      proxy.tunnel_auth = std::move(*header);
    }
    return Ok{};
  });
  if (!done) return unexpected(std::move(done).error());
  return proxy;
}

// `Proxy` from the members of an object: exactly one, named by the variant.
Outcome<Proxy> read_proxy_members(const std::vector<const json_reader::Member*>& members) {
  if (members.size() != 1) {
    return fail(std::string(members.empty() ? "invalid type" : "invalid value") +
                ": map, expected map with a single key");
  }
  const auto& [key, value] = *members.front();
  const VariantName* variant = find_variant(key);
  if (variant == nullptr) return unknown_proxy_variant(key);
  return read_proxy_variant(*variant, value);
}

Outcome<Proxy> read_proxy(const Node& node) {
  if (node.is_object()) {
    std::vector<const json_reader::Member*> members;
    for (const auto& member : node.members) members.push_back(&member);
    return read_proxy_members(members);
  }
  if (node.is_string()) {
    const auto key = node.string();
    const VariantName* variant = find_variant(key);
    if (variant == nullptr) return unknown_proxy_variant(key);
    return fail("invalid type: unit variant, expected " + std::string(variant->record));
  }
  return invalid_type(node, "enum Proxy");
}

Outcome<ProxyConfig> read_config(const Node& node) {
  static const std::string kExpectedTags = quoted_list({"system", "no_proxy", "proxy"});
  const auto read_tag = [](const Node& tag) -> Outcome<std::string> {
    if (!tag.is_string()) return invalid_type(tag, "variant identifier");
    auto name = tag.string();
    if (name != "system" && name != "no_proxy" && name != "proxy") {
      return fail("unknown variant `" + name + "`, expected one of " + kExpectedTags);
    }
    return name;
  };

  if (node.is_object()) {
    const Node* tag = nullptr;
    std::vector<const json_reader::Member*> rest;
    for (const auto& member : node.members) {
      if (member.key == "type") {
        if (tag != nullptr) return fail("duplicate field `type`");
        tag = &member.value;
      } else {
        rest.push_back(&member);
      }
    }
    if (tag == nullptr) return fail("missing field `type`");
    auto name = read_tag(*tag);
    if (!name) return unexpected(std::move(name).error());
    if (*name == "system") return ProxyConfig{ProxyConfig::System{}};
    if (*name == "no_proxy") return ProxyConfig{ProxyConfig::NoProxy{}};
    auto proxy = read_proxy_members(rest);
    if (!proxy) return unexpected(std::move(proxy).error());
    return ProxyConfig{std::move(*proxy)};
  }
  if (node.is_array()) {
    if (node.elements.empty()) return fail("invalid length 0, expected internally tagged enum ProxyConfig");
    auto name = read_tag(node.elements.front());
    if (!name) return unexpected(std::move(name).error());
    if (*name == "system") return ProxyConfig{ProxyConfig::System{}};
    if (*name == "no_proxy") return ProxyConfig{ProxyConfig::NoProxy{}};
    return fail("invalid type: sequence, expected enum Proxy");
  }
  return invalid_type(node, "internally tagged enum ProxyConfig");
}

template <class T, class Read>
Outcome<T> read_value(const json& value, Read&& read) {
  auto node = json_reader::from_value(value);
  if (!node) return fail(std::move(node).error());
  return read(*node);
}

// ---- Schema ------------------------------------------------------------------

constexpr std::string_view kSystemDescription =
    "Infer the proxy settings from the \"system\"\n"
    "\n"
    "This will check the following environment variables:\n"
    "\n"
    "* `HTTPS_PROXY`\n"
    "* `ALL_PROXY`\n"
    "* `NO_PROXY` -> for disabling proxy\n"
    "\n"
    "For macos and windows it will also check the system settings\n"
    "\n"
    "For windows that specifically means it will check the following registry\n"
    "entry: `Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Internet Settings`\n"
    "\n"
    "For macos that specifically means it will check the following settings:\n"
    "\n"
    "* kSCPropNetProxiesHTTPSEnable\n"
    "* kSCPropNetProxiesHTTPSProxy\n"
    "* kSCPropNetProxiesHTTPSPort";

json tag_alternative(std::string_view tag, std::string_view description) {
  return json{{"description", description},
              {"type", "object"},
              {"required", json::array({"type"})},
              {"properties", {{"type", {{"type", "string"}, {"const", tag}}}}}};
}

json auth_schema() {
  return json{{"description", "Authentication for the proxy"},
              {"type", "object"},
              {"required", json::array({"user", "password"})},
              {"properties",
               {{"user", {{"description", "user name"}, {"type", "string"}}},
                {"password", {{"description", "password"}, {"type", "string"}}}}}};
}

json proxy_schema(const ProxySchemaOptions& options) {
  const auto variant = [](std::string_view key, std::string_view description, json fields) {
    return json{{"description", description},
                {"type", "object"},
                {"required", json::array({key})},
                {"properties", {{key, std::move(fields)}}},
                {"additionalProperties", false}};
  };
  const json proxy_url = {{"description", "proxy url"}, {"type", "string"}};
  const json auth_ref = options.inline_definitions ? auth_schema() : json{{"$ref", "#/definitions/Auth"}};

  json socks4 = {
      {"type", "object"}, {"required", json::array({"proxy_url"})}, {"properties", {{"proxy_url", proxy_url}}}};
  json socks5 = {
      {"type", "object"},
      {"required", options.for_writing ? json::array({"proxy_url", "authentication"}) : json::array({"proxy_url"})},
      {"properties",
       {{"proxy_url", proxy_url},
        {"authentication",
         {{"description", "optional authentication information"},
          {"anyOf", json::array({auth_ref, {{"type", "null"}}})}}}}}};
  json http = {{"type", "object"},
               {"required",
                options.for_writing ? json::array({"proxy_url", "authentication_header"}) : json::array({"proxy_url"})},
               {"properties",
                {{"proxy_url", proxy_url},
                 {"authentication_header",
                  {{"description", "optional header value for the `Authentication` header"},
                   {"type", json::array({"string", "null"})}}}}}};
  return json{{"description", "A proxy definition"},
              {"oneOf", json::array({variant("socksv4", "A socks4 proxy", std::move(socks4)),
                                     variant("socksv5", "A socks5 proxy", std::move(socks5)),
                                     variant("http", "A HTTP proxy", std::move(http))})}};
}

}  // namespace

Outcome<ProxyConfig> parse_proxy_config(std::string_view json_text) {
  auto node = json_reader::read(json_text);
  if (!node) return fail(std::move(node).error());
  return read_config(*node);
}

Outcome<ProxyConfig> proxy_config_from_json(const json& value) { return read_value<ProxyConfig>(value, read_config); }

Outcome<Proxy> proxy_from_json(const json& value) { return read_value<Proxy>(value, read_proxy); }

Outcome<SocksAuth> socks_auth_from_json(const json& value) { return read_value<SocksAuth>(value, read_auth); }

json to_json(const SocksAuth& auth) { return json{{"user", auth.user}, {"password", auth.password}}; }

json to_json(const Proxy& proxy) {
  switch (proxy.kind) {
    case Proxy::Kind::SocksV4:
      return json{{"socksv4", {{"proxy_url", proxy.url}}}};
    case Proxy::Kind::SocksV5:
      return json{{"socksv5",
                   {{"proxy_url", proxy.url},
                    {"authentication", proxy.socks_auth ? to_json(*proxy.socks_auth) : json(nullptr)}}}};
    case Proxy::Kind::Tunnel:
      return json{{"http",
                   {{"proxy_url", proxy.url},
                    {"authentication_header", proxy.tunnel_auth ? json(*proxy.tunnel_auth) : json(nullptr)}}}};
  }
  return json::object();
}

json to_json(const ProxyConfig& config) {
  if (std::holds_alternative<ProxyConfig::System>(config.value)) return json{{"type", "system"}};
  if (std::holds_alternative<ProxyConfig::NoProxy>(config.value)) return json{{"type", "no_proxy"}};
  json out = to_json(std::get<Proxy>(config.value));
  out["type"] = "proxy";
  return out;
}

json proxy_config_schema(const ProxySchemaOptions& options) {
  json proxy = tag_alternative("proxy", "Explicitly configure a specific proxy");
  proxy["allOf"] =
      json::array({options.inline_definitions ? proxy_schema(options) : json{{"$ref", "#/definitions/Proxy"}}});
  json schema = {
      {"$schema", "http://json-schema.org/draft-07/schema#"},
      {"title", "ProxyConfig"},
      {"description", "Configuration for using a proxy to connect to QVO server"},
      {"oneOf", json::array({tag_alternative("system", kSystemDescription),
                             tag_alternative("no_proxy", "Explicitly disable using a proxy"), std::move(proxy)})}};
  if (!options.inline_definitions) {
    schema["definitions"] = {{"Proxy", proxy_schema(options)}, {"Auth", auth_schema()}};
  }
  return schema;
}

}  // namespace qvo::client
