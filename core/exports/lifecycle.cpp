// The life cycle of the flat interface: connect, free, logging, and the
// release of result buffers. Nothing here lets an exception reach C.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/log.h"
#include "core/base/utf8.h"
#include "core/client/connect.h"
#include "core/client/logging.h"
#include "core/client/proxy.h"
#include "core/client/qvo_client.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/runtime_handle.h"
#include "core/conversions/serializable_error.h"
#include "core/exports/c_handles.h"
#include "core/exports/entry_frame.h"
#include "core/exports/qvo_api.h"

namespace qvo::exports {
namespace {

constexpr std::string_view kTarget = "qvo3_api::common::ffi";

// A malloc'ed NUL-terminated copy, released by qvor_free_qvo_string. A text
// with a NUL inside cannot cross as a C string, so a fixed text stands in.
char* c_text(std::string_view text) noexcept {
  if (text.find('\0') != std::string_view::npos) {
    text = "Tried to convert a string containing \\0 to a c string";
  }
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// Logging must not turn a failed connect into a fault of its own.
template <class... F>
void log_error(std::string_view message, F&&... fields) noexcept {
  try {
    QVO_ERROR(kTarget, message, std::forward<F>(fields)...);
  } catch (...) {
  }
}

std::string report_for_log(const ErrorReport& report) {
  std::string text;
  for (const auto& part : report.chain()) {
    if (!text.empty()) text += ": ";
    text += part;
  }
  return text;
}

// A C text argument as UTF-8; the fault's description otherwise.
Outcome<std::string> utf8_argument(const char* text) {
  std::string value(text);
  if (auto fault = find_utf8_fault(value)) return unexpected(ErrorReport(fault->text()));
  return value;
}

template <class Client>
Outcome<Client> connect_with(const char* host, std::uint16_t port, const char* user, const char* password,
                             const char* ca_cert_path, const char* proxy_url, bool no_proxy) {
  client::ConnectArguments arguments;
  auto host_text = utf8_argument(host);
  if (!host_text) return unexpected(std::move(host_text).error());
  auto user_text = utf8_argument(user);
  if (!user_text) return unexpected(std::move(user_text).error());
  auto password_text = utf8_argument(password);
  if (!password_text) return unexpected(std::move(password_text).error());
  if (ca_cert_path != nullptr) {
    auto ca = utf8_argument(ca_cert_path);
    if (!ca) return unexpected(std::move(ca).error());
    arguments.ca_path = std::move(*ca);
  }
  // The URL must be text even when the no-proxy flag makes it unused.
  std::optional<std::string> url;
  if (proxy_url != nullptr) {
    auto text = utf8_argument(proxy_url);
    if (!text) return unexpected(std::move(text).error());
    url = std::move(*text);
  }
  auto proxy = client::proxy_config_from_arguments(url, no_proxy);
  if (!proxy) return unexpected(std::move(proxy).error());

  // The connect blocks the calling thread on a runtime of its own; a thread
  // that already drives a call of this library (a callback of an operation
  // calling back in) would block inside its own call.
  if (client::Handle::inside_blocking_call()) {
    return unexpected(
        ErrorReport("Cannot connect from a thread that is running a call of the library: connect from another thread"));
  }

  arguments.host = std::move(*host_text);
  arguments.user_name = std::move(*user_text);
  arguments.password = std::move(*password_text);
  arguments.port = port;
  arguments.proxy = std::move(*proxy);
  arguments.setup_logging = true;
  return client::connect_owned<Client>(std::move(arguments));
}

// Both connect functions: they differ only in the object they make.
template <class Client>
Client* intern_connect(const char* host, std::uint16_t port, const char* user, const char* password,
                       const char* ca_cert_path, const char* proxy_url, std::uint8_t no_proxy, char** error) noexcept {
  if (error == nullptr) {
    log_error("Got a null error pointer, cannot return a proper error message");
    return nullptr;
  }
  if (host == nullptr) {
    *error = c_text("host is null");
    return nullptr;
  }
  if (user == nullptr) {
    *error = c_text("user is null");
    return nullptr;
  }
  if (password == nullptr) {
    *error = c_text("password is null");
    return nullptr;
  }
  try {
    auto connected = connect_with<Client>(host, port, user, password, ca_cert_path, proxy_url, no_proxy != 0);
    if (!connected) {
      const ErrorReport& report = connected.error();
      log_error("Failed to connect to server", log::field("e", log::shown(report_for_log(report))));
      *error = c_text(report.message());
      return nullptr;
    }
    auto* made = new Client(std::move(*connected));
    *error = nullptr;
    return made;
  } catch (...) {
    try {
      const auto fault = client::SerializableError::from_panic(std::current_exception());
      log_error("Panic while connecting", log::field("e", log::shown(fault.message)));
      *error = c_text(fault.message);
    } catch (...) {
      *error = c_text("Panic: ''");
    }
    return nullptr;
  }
}

}  // namespace
}  // namespace qvo::exports

using qvo::exports::from_c;
using qvo::exports::to_c;

extern "C" {

QvoClient* qvor_connect(const char* host, uint16_t port, const char* user, const char* password,
                        const char* ca_cert_path, const char* proxy_url, uint8_t no_proxy, char** error) noexcept {
  return to_c(qvo::exports::intern_connect<qvo::client::QvoClient>(host, port, user, password, ca_cert_path, proxy_url,
                                                                   no_proxy, error));
}

QvoStableClient* qvor_stable_connect(const char* host, uint16_t port, const char* user, const char* password,
                                     const char* ca_cert_path, const char* proxy_url, uint8_t no_proxy,
                                     char** error) noexcept {
  return to_c(qvo::exports::intern_connect<qvo::client::QvoStableClient>(host, port, user, password, ca_cert_path,
                                                                         proxy_url, no_proxy, error));
}

// The connection objects' destructors do not throw.
void qvor_free_qvo_client(QvoClient* client) noexcept { delete from_c(client); }

void qvor_free_qvo_stable_client(QvoStableClient* client) noexcept { delete from_c(client); }

void qvor_free_qvo_string(char* text) noexcept { std::free(text); }

void qvor_enable_logging(void) noexcept { qvo::client::enable_logging(); }

void ziruz_free_byte_buffer(uint8_t* buffer, uint64_t length) noexcept { qvo::exports::release_result(buffer, length); }

}  // extern "C"
