// A throw-away PKI for the tests: a fresh certificate authority and a server
// certificate signed by it, made at run time with OpenSSL. Nothing of it is
// committed; private keys stay in memory.
#pragma once

#include <filesystem>
#include <string>

namespace qvo::test {

struct Pki {
  std::string ca_pem;           // the CA certificate: what a client trusts
  std::string server_cert_pem;  // the server certificate, signed by the CA
  std::string server_key_pem;   // its private key (PKCS#8 PEM)
  // ca_pem written to a file in a private temporary directory (mkdtemp),
  // for code that takes a CA certificate file; removed at process exit.
  std::filesystem::path ca_file;

  // A new CA (EC P-256) and a server certificate (EC P-256, serverAuth)
  // for `subject_alt_names`, in OpenSSL's notation. The default names
  // every address the stand-in server can be reached by.
  static Pki generate(const std::string& subject_alt_names = "DNS:localhost,IP:127.0.0.1");

  // One PKI for the whole process, generated on first use.
  static const Pki& shared();
};

// Throws std::runtime_error with `what` and OpenSSL's oldest queued error,
// if there is one.
[[noreturn]] void throw_openssl_error(const std::string& what);

}  // namespace qvo::test
