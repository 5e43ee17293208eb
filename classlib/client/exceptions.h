// The class library's exception family. Every failure it reports derives
// from QVORuntimeException, which can write itself as one text and be
// rebuilt from it, so an exception survives a layer that only passes strings.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "classlib/client/api.h"
#include "classlib/client/version.h"
#include "classlib/geometry/geometry_types.h"

namespace QVO::ClientUtils {
class TableAttributeVal;
class LinkAdjacency;
}  // namespace QVO::ClientUtils

namespace QVO::exceptions {

class QVO_API QVORuntimeException : public std::runtime_error {
 public:
  // The method text names the throw site for the caller's benefit only; it
  // is not kept.
  QVORuntimeException(const std::string& method, const std::string& text, const uint32_t& errorCode);
  // Reads a text form (see decodeMessage); a plain text becomes the message.
  QVORuntimeException(const std::string& text, const uint32_t& errorCode);
  ~QVORuntimeException() override;

  const char* what() const noexcept override;
  virtual std::string encodeMessage() const;
  // Throws std::out_of_range, leaving the object unchanged, when fewer than
  // 14 characters follow from the start of the "QVOERR" marker.
  virtual void decodeMessage(const std::string& text);
  virtual void appendToStack(const std::string& name);
  virtual void appendToMessage(const std::string& text);

  void preparePrefix();

  std::string message;
  uint32_t code;
  std::string prefix;
  std::string methodStack;
  std::vector<std::string> parameters;
};

// The qualified name of the method that a __PRETTY_FUNCTION__ text
// describes, followed by "()".
QVO_API std::string methodName(const std::string& prettyFunction);

// Classes whose constructor is (method text, message) and which add nothing.
// Children of the root: name and code.
#define QVO_ROOT_EXCEPTIONS(X)        \
  X(QVOInvalidType, 13)               \
  X(QVOInvalidArgument, 11)           \
  X(IntersectionConfigJsonError, 1)   \
  X(ShapeOutputConfigError, 1)        \
  X(NotFound, 1)                      \
  X(QVOFormatError, 19)               \
  X(ShapefileParserException, 1)      \
  X(BadCast, 1)                       \
  X(FeatureClassInsertIsInvalid, 1)   \
  X(ClientDeprecated, 1)              \
  X(BackendDeprecated, 1)             \
  X(ViolateConvention, 1)             \
  X(QVONoGeometry, 17)                \
  X(GeometryIsLocked, 23)             \
  X(GeometryIsLockedInArea, 29)       \
  X(BorderConstraintViolated, 30)     \
  X(IntersectionNoResult, 32)         \
  X(GeometryRejectedByAreaLimiter, 1) \
  X(NoConnection, 1)                  \
  X(InsertFailed, 1)                  \
  X(DuplicateName, 1)

// Children of an intermediate base; they share its code.
#define QVO_FAMILY_EXCEPTIONS(X)                           \
  X(ShapefileParserDbfException, ShapefileParserException) \
  X(NoAdminConnection, NoConnection)

#define QVO_DECLARE_ROOT_EXCEPTION(Name, errorCode)           \
  class QVO_API Name : public QVORuntimeException {           \
   public:                                                    \
    Name(const std::string& method, const std::string& text); \
    ~Name() override;                                         \
  };
#define QVO_DECLARE_FAMILY_EXCEPTION(Name, Base)              \
  class QVO_API Name : public Base {                          \
   public:                                                    \
    Name(const std::string& method, const std::string& text); \
    ~Name() override;                                         \
  };
QVO_ROOT_EXCEPTIONS(QVO_DECLARE_ROOT_EXCEPTION)
QVO_FAMILY_EXCEPTIONS(QVO_DECLARE_FAMILY_EXCEPTION)
#undef QVO_DECLARE_ROOT_EXCEPTION
#undef QVO_DECLARE_FAMILY_EXCEPTION

class QVO_API QVOOutOfRange : public QVORuntimeException {
 public:
  QVOOutOfRange(const std::string& method, const std::string& value);
  ~QVOOutOfRange() override;
};

class QVO_API BadParameter : public QVORuntimeException {
 public:
  BadParameter(const std::string& method, const std::string& text, const std::string& parameter);
  // Rebuilds from a text form; the parameter name is its last extra value.
  explicit BadParameter(const std::string& text);
  ~BadParameter() override;
  std::string parameterName;
};

class QVO_API FileOpenProblem : public QVORuntimeException {
 public:
  FileOpenProblem(const std::string& method, const std::string& file);
  ~FileOpenProblem() override;
  std::string fileName;
};

class QVO_API FileNotExists : public FileOpenProblem {
 public:
  FileNotExists(const std::string& method, const std::string& file);
  ~FileNotExists() override;
};

class QVO_API IsNull : public QVORuntimeException {
 public:
  IsNull(const std::string& method, const std::string& value, int32_t column);
  ~IsNull() override;
  std::string valueName;
  int32_t columnNumber;
};

class QVO_API OwnerNotAvailable : public FeatureClassInsertIsInvalid {
 public:
  OwnerNotAvailable(const std::string& method, const std::string& owner, const bool& publicOwner);
  ~OwnerNotAvailable() override;
  std::string ownerName;
  bool isPublic;
};

class QVO_API FeatureClassInUse : public FeatureClassInsertIsInvalid {
 public:
  FeatureClassInUse(const std::string& method, const std::string& name);
  ~FeatureClassInUse() override;
  std::string featureClassName;
};

class QVO_API SRSNotAvailable : public FeatureClassInsertIsInvalid {
 public:
  SRSNotAvailable(const std::string& method, const std::string& text, const std::string& srs);
  ~SRSNotAvailable() override;
  std::string srsIdentification;
};

class QVO_API SourceTableNotAvailable : public FeatureClassInsertIsInvalid {
 public:
  SourceTableNotAvailable(const std::string& method, const std::string& table, const std::string& why);
  ~SourceTableNotAvailable() override;
  std::string sourceTable;
  std::string reason;
};

class QVO_API SourceColumnNotAvailable : public FeatureClassInsertIsInvalid {
 public:
  SourceColumnNotAvailable(const std::string& method, const std::string& table, const std::string& column,
                           const std::string& why);
  ~SourceColumnNotAvailable() override;
  std::string sourceTable;
  std::string sourceColumn;
  std::string reason;
};

class QVO_API BackendAboveOrEqualRequired : public BackendDeprecated {
 public:
  BackendAboveOrEqualRequired(const std::string& method, const std::string& text, const Utils::QVOVersion& required);
  ~BackendAboveOrEqualRequired() override;
  Utils::QVOVersion requiredVersion;
};

class QVO_API QVOUnsupported : public QVORuntimeException {
 public:
  explicit QVOUnsupported(const std::string& text);
  ~QVOUnsupported() override;
};

class QVO_API KeyIsNull : public QVORuntimeException {
 public:
  KeyIsNull(const std::string& method, const boost::shared_ptr<ClientUtils::TableAttributeVal>& key);
  ~KeyIsNull() override;
  boost::shared_ptr<ClientUtils::TableAttributeVal> keyValue;
};

// The value is named by its number: "Geometry type \"12\" unknown."
class QVO_API GeometryTypeUnkown : public QVORuntimeException {
 public:
  GeometryTypeUnkown(const std::string& method, Geometry::GeometryTypes type);
  ~GeometryTypeUnkown() override;
};

// The value is named by its number: "Alignment type \"2\" unknown."
class QVO_API AlignmentTypeUnkown : public QVORuntimeException {
 public:
  AlignmentTypeUnkown(const std::string& method, Geometry::PropertyAlignments alignment);
  ~AlignmentTypeUnkown() override;
};

class QVO_API SRSStillInUseException : public QVORuntimeException {
 public:
  // The names also travel in the text form, as extra values.
  SRSStillInUseException(const std::string& method, const std::string& text, const std::vector<std::string>& inUse);
  ~SRSStillInUseException() override;
  std::vector<std::string> names;
};

class QVO_API ServerInformationNotFound : public QVORuntimeException {
 public:
  explicit ServerInformationNotFound(const std::string& method);
  ~ServerInformationNotFound() override;
};

using LinkAdjacencyList = std::vector<boost::shared_ptr<ClientUtils::LinkAdjacency>>;

class QVO_API LinkHasChildren : public QVORuntimeException {
 public:
  LinkHasChildren(const std::string& method, const std::string& text,
                  const boost::shared_ptr<LinkAdjacencyList>& children);
  ~LinkHasChildren() override;
  boost::shared_ptr<LinkAdjacencyList> links;
};

class QVO_API NodeStillLinkedTo : public QVORuntimeException {
 public:
  NodeStillLinkedTo(const std::string& method, const std::string& text,
                    const boost::shared_ptr<LinkAdjacencyList>& linked);
  ~NodeStillLinkedTo() override;
  boost::shared_ptr<LinkAdjacencyList> links;
};

}  // namespace QVO::exceptions
