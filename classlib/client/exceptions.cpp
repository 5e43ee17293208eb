#include "classlib/client/exceptions.h"

#include <sstream>

namespace QVO::exceptions {

namespace {

constexpr char kRecordSeparator = '\x1E';
constexpr char kMarker[] = "QVOERR";
// "QVOERR-", six digits and the colon: the blank after the colon stays in
// the decoded message, so a decode/encode round adds one blank each time.
constexpr std::size_t kMarkedHeadLength = 14;

}  // namespace

QVORuntimeException::QVORuntimeException(const std::string& /*method*/, const std::string& text,
                                         const uint32_t& errorCode)
    : std::runtime_error(text), message(text), code(errorCode) {
  preparePrefix();
}

QVORuntimeException::QVORuntimeException(const std::string& text, const uint32_t& errorCode)
    : std::runtime_error(std::string()), code(errorCode) {
  preparePrefix();
  if (!text.empty()) decodeMessage(text);
}

QVORuntimeException::~QVORuntimeException() = default;

const char* QVORuntimeException::what() const noexcept {
  return message.empty() ? "No message available" : message.c_str();
}

void QVORuntimeException::preparePrefix() {
  std::string digits = std::to_string(code);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  prefix = "QVOERR-" + digits + ": ";
}

std::string QVORuntimeException::encodeMessage() const {
  std::string text = prefix + message + kRecordSeparator;
  for (const auto& parameter : parameters) {
    text += parameter;
    text += kRecordSeparator;
  }
  return text;
}

void QVORuntimeException::decodeMessage(const std::string& text) {
  const std::size_t marker = text.find(kMarker);
  if (marker == std::string::npos) {
    message = text;
    return;
  }
  const std::size_t start = marker + kMarkedHeadLength;
  // Throws std::out_of_range when the text is too short, before any change.
  std::string body = text.substr(start);
  const std::size_t separator = text.find(kRecordSeparator);
  if (separator != std::string::npos && separator >= start) body.resize(separator - start);

  std::vector<std::string> values;
  if (separator != std::string::npos) {
    std::size_t field = separator + 1;
    for (;;) {
      const std::size_t end = text.find(kRecordSeparator, field);
      if (end == std::string::npos || end == field) break;
      values.push_back(text.substr(field, end - field));
      field = end + 1;
    }
  }
  message = std::move(body);
  parameters = std::move(values);
}

void QVORuntimeException::appendToStack(const std::string& name) {
  methodStack += '\n';
  methodStack += name;
}

void QVORuntimeException::appendToMessage(const std::string& text) {
  message += ' ';
  message += text;
}

std::string methodName(const std::string& prettyFunction) {
  const std::size_t scope = prettyFunction.find("::");
  const std::string head = prettyFunction.substr(0, scope);
  const std::size_t blank = head.rfind(' ');
  const std::size_t start = blank == std::string::npos ? 0 : blank + 1;
  const std::size_t paren = prettyFunction.rfind('(');
  const std::size_t end = paren == std::string::npos || paren < start ? prettyFunction.size() : paren;
  return prettyFunction.substr(start, end - start) + "()";
}

#define QVO_DEFINE_ROOT_EXCEPTION(Name, errorCode)                                                                 \
  Name::Name(const std::string& method, const std::string& text) : QVORuntimeException(method, text, errorCode) {} \
  Name::~Name() = default;
#define QVO_DEFINE_FAMILY_EXCEPTION(Name, Base)                                          \
  Name::Name(const std::string& method, const std::string& text) : Base(method, text) {} \
  Name::~Name() = default;
QVO_ROOT_EXCEPTIONS(QVO_DEFINE_ROOT_EXCEPTION)
QVO_FAMILY_EXCEPTIONS(QVO_DEFINE_FAMILY_EXCEPTION)
#undef QVO_DEFINE_ROOT_EXCEPTION
#undef QVO_DEFINE_FAMILY_EXCEPTION

QVOOutOfRange::QVOOutOfRange(const std::string& method, const std::string& value)
    : QVORuntimeException(method, value + " is out of range.", 2) {}
QVOOutOfRange::~QVOOutOfRange() = default;

BadParameter::BadParameter(const std::string& method, const std::string& text, const std::string& parameter)
    : QVORuntimeException(method, text, 22), parameterName(parameter) {
  message += "(parameter: " + parameter + ")";
  parameters.push_back(parameter);
}

BadParameter::BadParameter(const std::string& text) : QVORuntimeException(text, 22) {
  if (parameters.empty()) {
    message += " (error decoding parameterName)";
  } else {
    parameterName = parameters.back();
  }
}
BadParameter::~BadParameter() = default;

FileOpenProblem::FileOpenProblem(const std::string& method, const std::string& file)
    : QVORuntimeException(method, std::string(), 1), fileName(file) {}
FileOpenProblem::~FileOpenProblem() = default;

FileNotExists::FileNotExists(const std::string& method, const std::string& file) : FileOpenProblem(method, file) {
  message = "File " + file + " does not exists.";
}
FileNotExists::~FileNotExists() = default;

namespace {
// The column number follows the global locale's digit grouping.
std::string isNullMessage(const std::string& value, int32_t column) {
  std::ostringstream text;
  text << "Value of " << value << " (col num: " << column << ") is null.";
  return text.str();
}
}  // namespace

IsNull::IsNull(const std::string& method, const std::string& value, int32_t column)
    : QVORuntimeException(method, isNullMessage(value, column), 1), valueName(value), columnNumber(column) {}
IsNull::~IsNull() = default;

OwnerNotAvailable::OwnerNotAvailable(const std::string& method, const std::string& owner, const bool& publicOwner)
    : FeatureClassInsertIsInvalid(method, "OwnerNotAvailable"), ownerName(owner), isPublic(publicOwner) {}
OwnerNotAvailable::~OwnerNotAvailable() = default;

FeatureClassInUse::FeatureClassInUse(const std::string& method, const std::string& name)
    : FeatureClassInsertIsInvalid(method, "FeatureClassInUse"), featureClassName(name) {}
FeatureClassInUse::~FeatureClassInUse() = default;

SRSNotAvailable::SRSNotAvailable(const std::string& method, const std::string& text, const std::string& srs)
    : FeatureClassInsertIsInvalid(method, text), srsIdentification(srs) {}
SRSNotAvailable::~SRSNotAvailable() = default;

SourceTableNotAvailable::SourceTableNotAvailable(const std::string& method, const std::string& table,
                                                 const std::string& why)
    : FeatureClassInsertIsInvalid(method, "SourceTableNotAvailable"), sourceTable(table), reason(why) {}
SourceTableNotAvailable::~SourceTableNotAvailable() = default;

SourceColumnNotAvailable::SourceColumnNotAvailable(const std::string& method, const std::string& table,
                                                   const std::string& column, const std::string& why)
    : FeatureClassInsertIsInvalid(method, "SourceColumnNotAvailable"),
      sourceTable(table),
      sourceColumn(column),
      reason(why) {}
SourceColumnNotAvailable::~SourceColumnNotAvailable() = default;

BackendAboveOrEqualRequired::BackendAboveOrEqualRequired(const std::string& method, const std::string& text,
                                                         const Utils::QVOVersion& required)
    : BackendDeprecated(method, text), requiredVersion(required) {}
BackendAboveOrEqualRequired::~BackendAboveOrEqualRequired() = default;

QVOUnsupported::QVOUnsupported(const std::string& text) : QVORuntimeException(text, 16) {}
QVOUnsupported::~QVOUnsupported() = default;

KeyIsNull::KeyIsNull(const std::string& method, const boost::shared_ptr<ClientUtils::TableAttributeVal>& key)
    : QVORuntimeException(method, "KeyIsNull", 1), keyValue(key) {}
KeyIsNull::~KeyIsNull() = default;

// The numbers print without digit grouping, whatever the global locale says.
GeometryTypeUnkown::GeometryTypeUnkown(const std::string& method, Geometry::GeometryTypes type)
    : QVORuntimeException(method, "Geometry type \"" + std::to_string(static_cast<std::int32_t>(type)) + "\" unknown.",
                          1) {}
GeometryTypeUnkown::~GeometryTypeUnkown() = default;

AlignmentTypeUnkown::AlignmentTypeUnkown(const std::string& method, Geometry::PropertyAlignments alignment)
    : QVORuntimeException(
          method, "Alignment type \"" + std::to_string(static_cast<std::int32_t>(alignment)) + "\" unknown.", 1) {}
AlignmentTypeUnkown::~AlignmentTypeUnkown() = default;

SRSStillInUseException::SRSStillInUseException(const std::string& method, const std::string& text,
                                               const std::vector<std::string>& inUse)
    : QVORuntimeException(method, text, 10), names(inUse) {
  parameters.insert(parameters.end(), names.begin(), names.end());
}
SRSStillInUseException::~SRSStillInUseException() = default;

ServerInformationNotFound::ServerInformationNotFound(const std::string& method)
    : QVORuntimeException(method, "Relation server_information not found. Create one!", 1) {}
ServerInformationNotFound::~ServerInformationNotFound() = default;

LinkHasChildren::LinkHasChildren(const std::string& method, const std::string& text,
                                 const boost::shared_ptr<LinkAdjacencyList>& children)
    : QVORuntimeException(method, text, 1), links(children) {}
LinkHasChildren::~LinkHasChildren() = default;

NodeStillLinkedTo::NodeStillLinkedTo(const std::string& method, const std::string& text,
                                     const boost::shared_ptr<LinkAdjacencyList>& linked)
    : QVORuntimeException(method, text, 1), links(linked) {}
NodeStillLinkedTo::~NodeStillLinkedTo() = default;

}  // namespace QVO::exceptions
