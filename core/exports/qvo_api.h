/* libqvo_api-3: the flat C interface of the QVO Storage client.
 *
 * Life cycle: qvor_connect / qvor_stable_connect make a connection object
 * that lives until it is passed to qvor_free_qvo_client /
 * qvor_free_qvo_stable_client. A failed connect returns NULL and hands out
 * an error text, which the caller releases with qvor_free_qvo_string.
 *
 * Operations: every ziruz_ function takes, in this order, the connection
 * (for operations that need a server), one (address, length) pair per
 * argument, each argument alone in its buffer in the bridge encoding, and
 * the address of a pointer that receives the result buffer. It returns the
 * result buffer's length. The result is a record: a 4-byte little-endian
 * index, 0 followed by the value or 1 followed by the error record. The
 * caller releases it exactly once with ziruz_free_byte_buffer, with the
 * address and length it got. A NULL argument address is an empty buffer.
 *
 * No function of this interface lets an exception or any other failure
 * unwind into its caller; every failure is a value.
 */
#ifndef QVO_API_H
#define QVO_API_H

#include <stdint.h>

#if defined(__GNUC__)
#define QVO_API_EXPORT __attribute__((visibility("default")))
#else
#define QVO_API_EXPORT
#endif

#if defined(__cplusplus)
#define QVO_API_NOEXCEPT noexcept
extern "C" {
#else
#define QVO_API_NOEXCEPT
#endif

/* The connection objects; only their addresses cross this interface. */
typedef struct QvoClient QvoClient;
typedef struct QvoStableClient QvoStableClient;

/* --- Life cycle ---------------------------------------------------------- */

/* Connects to the server at host:port over TLS with user name and password
 * and checks that the server's version is supported. `ca_cert_path` names a
 * PEM file of trusted certificates (NULL: the system's store). The proxy:
 * none at all when `no_proxy` is non-zero, else `proxy_url` (HTTP, SOCKS4
 * or SOCKS5), else the proxy settings of the environment. Texts are
 * NUL-terminated UTF-8 and are only read during the call.
 * On success returns the connection and stores NULL into *error; on
 * failure returns NULL and stores an error text into *error (when `error`
 * is not NULL). */
QVO_API_EXPORT QvoClient* qvor_connect(const char* host, uint16_t port, const char* user, const char* password,
                                       const char* ca_cert_path, const char* proxy_url, uint8_t no_proxy,
                                       char** error) QVO_API_NOEXCEPT;

/* As qvor_connect, for the stable connection; it sends nothing while
 * connecting. */
QVO_API_EXPORT QvoStableClient* qvor_stable_connect(const char* host, uint16_t port, const char* user,
                                                    const char* password, const char* ca_cert_path,
                                                    const char* proxy_url, uint8_t no_proxy,
                                                    char** error) QVO_API_NOEXCEPT;

/* Destroy a connection; NULL is ignored. No call may still be running on
 * it. */
QVO_API_EXPORT void qvor_free_qvo_client(QvoClient* client) QVO_API_NOEXCEPT;
QVO_API_EXPORT void qvor_free_qvo_stable_client(QvoStableClient* client) QVO_API_NOEXCEPT;

/* Releases an error text of a connect function, unchanged; NULL is
 * ignored. */
QVO_API_EXPORT void qvor_free_qvo_string(char* text) QVO_API_NOEXCEPT;

/* Switches on the library's logging (the LOGGING environment variable is
 * the filter) once per process; later calls do nothing. */
QVO_API_EXPORT void qvor_enable_logging(void) QVO_API_NOEXCEPT;

/* Releases a result buffer of a ziruz_ function; does nothing for a NULL
 * address or a length of 0. */
QVO_API_EXPORT void ziruz_free_byte_buffer(uint8_t* buffer, uint64_t length) QVO_API_NOEXCEPT;

/* --- Version ------------------------------------------------------------- */

/* Ok: text, the client API version ("3.17.2"). Needs no connection. */
QVO_API_EXPORT uint64_t ziruz_get_api_version2(uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: text, the server's version. */
QVO_API_EXPORT uint64_t ziruz_get_server_version2(QvoClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: text, the server's and the client's version and source revision. */
QVO_API_EXPORT uint64_t ziruz_get_buildinfo2(QvoClient* client, uint8_t** out) QVO_API_NOEXCEPT;

/* --- Stable features, attribute values, locks, SFS ------------------------ */
/* --- (end of stable features) */

/* --- Stable feature classes and data tables ------------------------------ */
/* --- (end of stable feature classes) */

/* --- Stable commits, model tree and users -------------------------------- */
/* --- (end of stable model tree) */

/* --- Stable colour maps, colour scales, query filters, spatial references - */
/* --- (end of stable colours) */

#if defined(__cplusplus)
}
#endif

#endif /* QVO_API_H */
