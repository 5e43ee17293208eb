// protoc plugin: for a file with services it writes one header per service,
// "stubs/<service in snake case>.stubs.h" beside the file, holding that service's
// client class and including only the records its methods send and receive,
// so a unit that talks to one service compiles only that service's records.
// Each method becomes a member named in lower snake case that forwards to the
// call layer with the method's fixed path, so the service definitions stay
// the single source of paths, kinds and message types. Two shared headers
// come with them: "<file>.methods.h", the table of every method with its kind
// (no records), and "<file>.stubs.h", which includes every service's header
// and gives the file's descriptor, for code that needs all of them.
#include <cctype>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/compiler/plugin.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/printer.h>
#include <google/protobuf/io/zero_copy_stream.h>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::MethodDescriptor;
using google::protobuf::ServiceDescriptor;

// "ListZiviPropertyValues" -> "list_zivi_property_values",
// "propertySgridSurfaceSection" -> "property_sgrid_surface_section";
// names already in snake case stay as they are. The build derives the names
// of the per-service headers by the same rule (core/network/CMakeLists.txt).
std::string snake_case(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (std::isupper(c)) {
      const bool after_lower = i > 0 && (std::islower(static_cast<unsigned char>(name[i - 1])) ||
                                         std::isdigit(static_cast<unsigned char>(name[i - 1])));
      const bool acronym_end = i > 0 && std::isupper(static_cast<unsigned char>(name[i - 1])) && i + 1 < name.size() &&
                               std::islower(static_cast<unsigned char>(name[i + 1]));
      if ((after_lower || acronym_end) && !out.empty() && out.back() != '_') out += '_';
      out += static_cast<char>(std::tolower(c));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string cpp_type(const Descriptor* type) {
  std::string name = type->full_name();
  const std::string package = type->file()->package();
  std::string local = package.empty() ? name : name.substr(package.size() + 1);
  for (auto& c : local) {
    if (c == '.') c = '_';  // nested messages are Outer_Inner in generated code
  }
  std::string ns;
  for (char c : package) ns += c == '.' ? std::string("::") : std::string(1, c);
  return "::" + (ns.empty() ? std::string() : ns + "::") + local;
}

// The symbol protoc gives a file's descriptor table: every character that is
// not a letter or a digit becomes "_" and its two hex digits.
std::string descriptor_table_of(const FileDescriptor* file) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "descriptor_table_";
  for (unsigned char c : file->name()) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '_';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string header_of(const FileDescriptor* file) {
  std::string name = file->name();
  return name.substr(0, name.size() - 6) + ".pb.h";  // strip ".proto"
}

std::string stub_header_of(const FileDescriptor* file, const ServiceDescriptor* service) {
  const std::string& name = file->name();
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  return folder + "stubs/" + snake_case(service->name()) + ".stubs.h";
}

const char* kind_of(const MethodDescriptor* method) {
  return method->client_streaming() ? "ClientStreaming" : method->server_streaming() ? "ServerStreaming" : "Unary";
}

class StubGenerator final : public google::protobuf::compiler::CodeGenerator {
 public:
  uint64_t GetSupportedFeatures() const override { return FEATURE_PROTO3_OPTIONAL; }

  bool Generate(const FileDescriptor* file, const std::string& /*parameter*/,
                google::protobuf::compiler::GeneratorContext* context, std::string* error) const override {
    if (file->service_count() == 0) return true;
    const std::string base = file->name().substr(0, file->name().size() - 6);
    for (int s = 0; s < file->service_count(); ++s) {
      if (!write_service(file, file->service(s), context, error)) return false;
    }
    write_methods(file, base, context);
    write_umbrella(file, base, context);
    return true;
  }

 private:
  // One service's client class. It includes the call layer and the headers
  // of the files that define its request and response types, nothing more.
  static bool write_service(const FileDescriptor* file, const ServiceDescriptor* service,
                            google::protobuf::compiler::GeneratorContext* context, std::string* error) {
    std::set<std::string> records;
    for (int m = 0; m < service->method_count(); ++m) {
      const MethodDescriptor* method = service->method(m);
      if (method->client_streaming() && method->server_streaming()) {
        *error = "bidirectional streaming is not supported: " + method->full_name();
        return false;
      }
      records.insert(header_of(method->input_type()->file()));
      records.insert(header_of(method->output_type()->file()));
    }

    std::unique_ptr<google::protobuf::io::ZeroCopyOutputStream> output(context->Open(stub_header_of(file, service)));
    google::protobuf::io::Printer p(output.get(), '$');
    p.Print("// Generated from $file$ (service $service$); do not edit.\n#pragma once\n\n", "file", file->name(),
            "service", service->name());
    p.Print("#include \"core/network/call_layer.h\"\n");
    for (const std::string& h : records) p.Print("#include \"$h$\"\n", "h", h);
    p.Print("\nnamespace qvo::net {\n\n");
    p.Print("class $name$Client {\n public:\n", "name", service->name());
    p.Print("  explicit $name$Client(CallLayer& layer) : layer_(&layer) {}\n\n", "name", service->name());
    for (int m = 0; m < service->method_count(); ++m) {
      const MethodDescriptor* method = service->method(m);
      const std::string path = "/" + service->name() + "/" + method->name();
      const std::string req = cpp_type(method->input_type());
      const std::string resp = cpp_type(method->output_type());
      const std::string fn = snake_case(method->name());
      if (method->client_streaming()) {
        p.Print(
            "  ClientStream<$req$, $resp$> $fn$(const Metadata& metadata = {}) const {\n"
            "    return layer_->client_streaming<$req$, $resp$>(\"$path$\", metadata);\n  }\n",
            "req", req, "resp", resp, "fn", fn, "path", path);
      } else if (method->server_streaming()) {
        p.Print(
            "  ServerStream<$resp$> $fn$(const $req$& request, const Metadata& metadata = {}) const {\n"
            "    return layer_->server_streaming<$resp$>(\"$path$\", request, metadata);\n  }\n",
            "req", req, "resp", resp, "fn", fn, "path", path);
      } else {
        p.Print(
            "  Result<Response<$resp$>, Status> $fn$(const $req$& request,\n"
            "      const Metadata& metadata = {}) const {\n"
            "    return layer_->unary<$resp$>(\"$path$\", request, metadata);\n  }\n",
            "req", req, "resp", resp, "fn", fn, "path", path);
      }
    }
    p.Print("\n private:\n  CallLayer* layer_;\n};\n\n}  // namespace qvo::net\n");
    return true;
  }

  // The table of every method with its kind: plain names, no records.
  static void write_methods(const FileDescriptor* file, const std::string& base,
                            google::protobuf::compiler::GeneratorContext* context) {
    std::unique_ptr<google::protobuf::io::ZeroCopyOutputStream> output(context->Open(base + ".methods.h"));
    google::protobuf::io::Printer p(output.get(), '$');
    p.Print("// Generated from $file$; do not edit.\n#pragma once\n\n#include <string_view>\n\n", "file", file->name());
    p.Print("namespace qvo::net {\n\n");
    p.Print("enum class MethodKind { Unary, ServerStreaming, ClientStreaming };\n\n");
    p.Print(
        "struct MethodInfo {\n  std::string_view service;\n  std::string_view method;\n"
        "  std::string_view path;\n  MethodKind kind;\n};\n\n");
    int total = 0;
    for (int s = 0; s < file->service_count(); ++s) total += file->service(s)->method_count();
    std::ostringstream count;
    count << total;
    p.Print("// Every method of the protocol, in declaration order.\n");
    p.Print("inline constexpr MethodInfo kMethods[$n$] = {\n", "n", count.str());
    for (int s = 0; s < file->service_count(); ++s) {
      const ServiceDescriptor* service = file->service(s);
      for (int m = 0; m < service->method_count(); ++m) {
        const MethodDescriptor* method = service->method(m);
        p.Print("    {\"$s$\", \"$m$\", \"/$s$/$m$\", MethodKind::$k$},\n", "s", service->name(), "m", method->name(),
                "k", kind_of(method));
      }
    }
    p.Print("};\n\n}  // namespace qvo::net\n");
  }

  // Every service's client, the method table and the services' descriptor,
  // for the few places that need the whole protocol.
  static void write_umbrella(const FileDescriptor* file, const std::string& base,
                             google::protobuf::compiler::GeneratorContext* context) {
    std::unique_ptr<google::protobuf::io::ZeroCopyOutputStream> output(context->Open(base + ".stubs.h"));
    google::protobuf::io::Printer p(output.get(), '$');
    p.Print("// Generated from $file$; do not edit.\n#pragma once\n\n", "file", file->name());
    p.Print("#include <google/protobuf/descriptor.h>\n#include <google/protobuf/generated_message_reflection.h>\n\n");
    p.Print("#include \"$h$\"\n", "h", base + ".methods.h");
    p.Print("#include \"$h$\"\n", "h", header_of(file));
    for (int s = 0; s < file->service_count(); ++s) {
      p.Print("#include \"$h$\"\n", "h", stub_header_of(file, file->service(s)));
    }
    p.Print("\nnamespace qvo::net {\n\n");
    p.Print(
        "// The descriptors of these services. Taking the descriptor table's address\n"
        "// keeps the generated registration linked in.\n"
        "inline const ::google::protobuf::FileDescriptor* services_descriptor() {\n"
        "  ::google::protobuf::internal::AssignDescriptors(&::$table$);\n"
        "  return ::google::protobuf::DescriptorPool::generated_pool()->FindFileByName(\"$file$\");\n}\n\n",
        "table", descriptor_table_of(file), "file", file->name());
    p.Print("}  // namespace qvo::net\n");
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  StubGenerator generator;
  return google::protobuf::compiler::PluginMain(argc, argv, &generator);
}
