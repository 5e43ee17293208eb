// The JSON form of the proxy configuration, and its JSON schema.
//
//   {"type": "system"}   {"type": "no_proxy"}
//   {"type": "proxy", "socksv4": {"proxy_url": "socks4a://proxy:1080"}}
//   {"type": "proxy", "socksv5": {"proxy_url": "...", "authentication": {"user": "u", "password": "p"}}}
//   {"type": "proxy", "http": {"proxy_url": "http://proxy:3128", "authentication_header": "Basic ..."}}
//
// Failure texts follow the usual JSON mapping wording ("missing field
// `type`", "unknown variant `x`, expected one of ...", "duplicate field
// `proxy_url`", "invalid type: integer `1`, expected a string", ...).
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

#include "core/client/proxy.h"

namespace qvo::client {

// Reads JSON text; also refuses a member given twice in one object, which
// an already parsed value can no longer show.
Outcome<ProxyConfig> parse_proxy_config(std::string_view json_text);

// Reads an already parsed value.
Outcome<ProxyConfig> proxy_config_from_json(const nlohmann::json& value);
Outcome<Proxy> proxy_from_json(const nlohmann::json& value);
Outcome<SocksAuth> socks_auth_from_json(const nlohmann::json& value);

nlohmann::json to_json(const ProxyConfig& config);
nlohmann::json to_json(const Proxy& proxy);
nlohmann::json to_json(const SocksAuth& auth);

struct ProxySchemaOptions {
  // Describe what is written (the optional members always present, so
  // required) rather than what is read.
  bool for_writing = false;
  // Put the definitions of "Proxy" and "Auth" in place instead of
  // referring to them under "definitions".
  bool inline_definitions = false;
};

// The JSON schema (draft 07) of ProxyConfig: title "ProxyConfig", with the
// definitions "Proxy" and "Auth" under "definitions" unless inlined. A
// schema that embeds it moves those definitions into its own.
nlohmann::json proxy_config_schema(const ProxySchemaOptions& options = {});

}  // namespace qvo::client
