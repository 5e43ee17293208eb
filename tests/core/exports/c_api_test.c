/* A C program that uses libqvo_api-3 as any outside caller would: only the
 * public header and the shared library. Started by c_api_launcher with the
 * stand-in server's address, its CA file and a port nobody listens on.
 *
 *   c_api_test HOST PORT CA_FILE DEAD_PORT
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qvo_api.h"

static int passed = 0;
static int failed = 0;

static void check(int ok, const char* what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    fprintf(stderr, "FAILED: %s\n", what);
  }
}

static void check_text(const char* got, const char* want, const char* what) {
  const int ok = got != NULL && strcmp(got, want) == 0;
  if (!ok) fprintf(stderr, "  got \"%s\", want \"%s\"\n", got ? got : "(null)", want);
  check(ok, what);
}

static uint64_t read_u64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

/* A result record that holds Ok with a text: index 0, length, bytes. */
static int ok_text(const uint8_t* buffer, uint64_t length, const char* want) {
  const uint64_t n = want ? (uint64_t)strlen(want) : 0;
  if (length < 12 || buffer[0] != 0 || buffer[1] != 0 || buffer[2] != 0 || buffer[3] != 0) return 0;
  if (want == NULL) return length == 12 + read_u64(buffer + 4);
  return length == 12 + n && read_u64(buffer + 4) == n && memcmp(buffer + 12, want, n) == 0;
}

/* A result record that holds Err with `message` and kind Internal. */
static int err_message(const uint8_t* buffer, uint64_t length, const char* message) {
  const uint64_t n = (uint64_t)strlen(message);
  if (length != 4 + 8 + n + 4 + 1 + 1) return 0;
  if (buffer[0] != 1 || buffer[1] != 0 || buffer[2] != 0 || buffer[3] != 0) return 0;
  if (read_u64(buffer + 4) != n || memcmp(buffer + 12, message, n) != 0) return 0;
  const uint8_t* rest = buffer + 12 + n;
  return rest[0] == 0 && rest[1] == 0 && rest[2] == 0 && rest[3] == 0 && rest[4] == 0 && rest[5] == 0;
}

static void connect_failures(const char* host, uint16_t port, const char* ca, uint16_t dead_port) {
  char* error = NULL;

  check(qvor_connect(NULL, port, NULL, NULL, ca, NULL, 1, &error) == NULL, "all null: no client");
  check_text(error, "host is null", "all null: host is reported first");
  qvor_free_qvo_string(error);

  error = NULL;
  check(qvor_stable_connect(host, port, "ada", NULL, ca, NULL, 1, &error) == NULL, "no password: no client");
  check_text(error, "password is null", "no password");
  qvor_free_qvo_string(error);

  error = NULL;
  check(qvor_connect(host, port, "ada", "pw", ca, "ftp://proxy.invalid:21", 0, &error) == NULL,
        "unsupported proxy: no client");
  check_text(error, "Invalid proxy configuration. Only Socks4, Socks5 and HTTP proxies are supported",
             "unsupported proxy");
  qvor_free_qvo_string(error);

  error = NULL;
  check(qvor_connect(host, port, "ada", "pw", ca, "\xff", 1, &error) == NULL, "proxy URL not UTF-8: no client");
  check_text(error, "invalid utf-8 sequence of 1 bytes from index 0", "proxy URL not UTF-8, though unused");
  qvor_free_qvo_string(error);

  error = NULL;
  check(qvor_connect(host, dead_port, "ada", "pw", ca, NULL, 1, &error) == NULL, "no listener: no client");
  check_text(error, "transport error", "no listener");
  qvor_free_qvo_string(error);

  /* Nowhere to put the text: nothing but a log line. */
  check(qvor_connect(NULL, port, NULL, NULL, NULL, NULL, 0, NULL) == NULL, "null error address");
}

static void full_client(const char* host, uint16_t port, const char* ca) {
  char* error = (char*)"untouched";
  QvoClient* client = qvor_connect(host, port, "ada", "pw", ca, NULL, 1, &error);
  check(client != NULL, "connect succeeds");
  check(error == NULL, "a successful connect stores NULL as its error text");
  if (client == NULL) {
    if (error) fprintf(stderr, "  connect: %s\n", error);
    return;
  }

  uint8_t* buffer = NULL;
  uint64_t length = ziruz_get_server_version2(client, &buffer);
  check(ok_text(buffer, length, "3.17.2"), "server version");
  ziruz_free_byte_buffer(buffer, length);

  buffer = NULL;
  length = ziruz_get_buildinfo2(client, &buffer);
  check(ok_text(buffer, length, NULL), "build information");
  ziruz_free_byte_buffer(buffer, length);

  qvor_free_qvo_client(client);
}

static void stable_client(const char* host, uint16_t port, const char* ca) {
  char* error = NULL;
  QvoStableClient* client = qvor_stable_connect(host, port, "ada", "pw", ca, NULL, 1, &error);
  check(client != NULL && error == NULL, "stable connect succeeds");
  qvor_free_qvo_stable_client(client);
}

static void without_connection(void) {
  uint8_t* buffer = NULL;
  uint64_t length = ziruz_get_api_version2(&buffer);
  check(ok_text(buffer, length, "3.17.2"), "API version");
  ziruz_free_byte_buffer(buffer, length);

  buffer = NULL;
  length = ziruz_get_server_version2(NULL, &buffer);
  check(err_message(buffer, length, "This pointer is null"), "null connection");
  ziruz_free_byte_buffer(buffer, length);

  check(ziruz_get_server_version2(NULL, NULL) == 0, "null connection and null out-parameter");
  check(ziruz_get_api_version2(NULL) == 0, "null out-parameter");

  /* Releases that do nothing. */
  ziruz_free_byte_buffer(NULL, 12);
  ziruz_free_byte_buffer((uint8_t*)"not ours", 0);
  qvor_free_qvo_client(NULL);
  qvor_free_qvo_stable_client(NULL);
  qvor_free_qvo_string(NULL);

  qvor_enable_logging();
  qvor_enable_logging();
  check(1, "logging enabled twice");
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s HOST PORT CA_FILE DEAD_PORT\n", argv[0]);
    return 2;
  }
  const char* host = argv[1];
  const uint16_t port = (uint16_t)atoi(argv[2]);
  const char* ca = argv[3];
  const uint16_t dead_port = (uint16_t)atoi(argv[4]);

  without_connection();
  connect_failures(host, port, ca, dead_port);
  full_client(host, port, ca);
  stable_client(host, port, ca);

  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
