#include "classlib/client/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace QVO::exceptions {
namespace {

const std::string RS(1, '\x1E');

// ---- Root class and its text form --------------------------------------

TEST(QVORuntimeException, WhatOfEmptyMessageAndAppendToMessage) {
  QVORuntimeException e("m()", "", 1);
  EXPECT_STREQ(e.what(), "No message available");
  e.appendToMessage("x");
  EXPECT_EQ(e.message, " x");
  EXPECT_STREQ(e.what(), " x");
}

TEST(QVORuntimeException, PrefixPadsCodeToSixDigits) {
  struct Case {
    uint32_t code;
    const char* prefix;
  };
  for (const Case& c : {Case{0, "QVOERR-000000: "}, Case{23, "QVOERR-000023: "}, Case{999999, "QVOERR-999999: "},
                        Case{1234567, "QVOERR-1234567: "}}) {
    EXPECT_EQ(QVORuntimeException("m()", "x", c.code).prefix, c.prefix) << c.code;
  }
}

TEST(QVORuntimeException, MessageIsStoredUndecoded) {
  QVORuntimeException e("m()", "QVOERR-000005: abc" + RS + "p" + RS, 1);
  EXPECT_EQ(e.message, "QVOERR-000005: abc" + RS + "p" + RS);
  EXPECT_TRUE(e.parameters.empty());
  EXPECT_TRUE(e.methodStack.empty());
}

TEST(QVORuntimeException, EncodeMessage) {
  QVORuntimeException e("m()", "abc", 1);
  EXPECT_EQ(e.encodeMessage(), "QVOERR-000001: abc" + RS);
  e.parameters = {"p1", "p2"};
  EXPECT_EQ(e.encodeMessage(), "QVOERR-000001: abc" + RS + "p1" + RS + "p2" + RS);
}

TEST(QVORuntimeException, DecodeTable) {
  struct Case {
    std::string text;
    std::string message;
    std::vector<std::string> parameters;
  };
  const std::vector<Case> cases = {
      {"QVOERR-000001: abc" + RS + "p1" + RS, " abc", {"p1"}},
      {"xyQVOERR-000005:abc", "abc", {}},
      {"QVOERR-000001:", "", {}},
      {"QVOERR-000001: a" + RS + RS + "b" + RS, " a", {}},
      {"QVOERR-000001: a" + RS + "p1" + RS + "tail", " a", {"p1"}},
      // A separator before the marker: the message runs to the end.
      {"z" + RS + "QVOERR-000001: a" + RS, " a" + RS, {"QVOERR-000001: a"}},
  };
  for (const Case& c : cases) {
    QVORuntimeException e("m()", "old", 7);
    e.parameters = {"old"};
    e.decodeMessage(c.text);
    EXPECT_EQ(e.message, c.message) << c.text;
    EXPECT_EQ(e.parameters, c.parameters) << c.text;
    EXPECT_EQ(e.code, 7u);
    EXPECT_EQ(e.prefix, "QVOERR-000007: ");
  }
}

TEST(QVORuntimeException, DecodeWithoutMarkerKeepsParameters) {
  QVORuntimeException e("m()", "old", 1);
  e.parameters = {"p"};
  e.decodeMessage("plain" + RS + "q" + RS);
  EXPECT_EQ(e.message, "plain" + RS + "q" + RS);
  EXPECT_EQ(e.parameters, std::vector<std::string>{"p"});
}

TEST(QVORuntimeException, ShortMarkedTextFailsAndLeavesObject) {
  QVORuntimeException e("m()", "old", 1);
  e.parameters = {"p"};
  EXPECT_THROW(e.decodeMessage("QVOERR-000001"), std::out_of_range);
  EXPECT_EQ(e.message, "old");
  EXPECT_EQ(e.parameters, std::vector<std::string>{"p"});
  EXPECT_THROW(QVORuntimeException("QVOERR-000001", 1), std::out_of_range);
}

TEST(QVORuntimeException, RoundTripAddsBlank) {
  QVORuntimeException first("m()", "abc", 1);
  first.parameters = {"p1"};
  QVORuntimeException second(first.encodeMessage(), 1);
  EXPECT_EQ(second.message, " abc");
  EXPECT_EQ(second.parameters, std::vector<std::string>{"p1"});
  EXPECT_EQ(second.encodeMessage(), "QVOERR-000001:  abc" + RS + "p1" + RS);
  EXPECT_STREQ(QVORuntimeException("", 3).what(), "No message available");
  EXPECT_EQ(QVORuntimeException("plain", 3).message, "plain");
}

TEST(QVORuntimeException, AppendToStackLeavesTextForm) {
  QVORuntimeException e("m()", "abc", 1);
  const std::string before = e.encodeMessage();
  e.appendToStack("A");
  e.appendToStack("B");
  EXPECT_EQ(e.methodStack, "\nA\nB");
  EXPECT_EQ(e.encodeMessage(), before);
}

TEST(MethodName, Table) {
  struct Case {
    const char* pretty;
    const char* name;
  };
  for (const Case& c : {
           Case{"virtual void QVO::ClientUtils::GRPCAccess::connect()", "QVO::ClientUtils::GRPCAccess::connect()"},
           Case{"T QVO::ClientUtils::TableAttributeVal::getAs() const [with T = int]",
                "QVO::ClientUtils::TableAttributeVal::getAs()"},
           Case{"QVO::Geometry::GeometryTypes QVO::Geometry::StringToGeometryType(const std::string&)",
                "QVO::Geometry::GeometryTypes QVO::Geometry::StringToGeometryType()"},
           Case{"static int QVO::A::f(int)", "QVO::A::f()"},
           Case{"main", "main()"},
           Case{"void f(int)", "f()"},
           Case{"T QVO::A::g(int) [with T = std::vector<int>(int)]", "QVO::A::g(int) [with T = std::vector<int>()"},
           Case{"", "()"},
       }) {
    EXPECT_EQ(methodName(c.pretty), c.name) << c.pretty;
  }
}

// ---- Subclasses --------------------------------------------------------

// A family is checked by catching through its base type.
template <typename Family>
bool caughtAs(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const Family&) {
    return true;
  } catch (...) {
  }
  return false;
}

struct ClassCase {
  const char* name;
  std::function<void()> raise;
  uint32_t code;
  std::string message;
  std::function<bool(const std::function<void()>&)> inFamily;
};

#define RAISE(...) [] { throw __VA_ARGS__; }
#define FAMILY(Base) &caughtAs<Base>

std::vector<ClassCase> classCases() {
  const std::string m = "X::f()";
  return {
      {"QVOInvalidType", RAISE(QVOInvalidType("X::f()", "t")), 13, "t", FAMILY(QVORuntimeException)},
      {"QVOInvalidArgument", RAISE(QVOInvalidArgument("X::f()", "a")), 11, "a", FAMILY(QVORuntimeException)},
      {"IntersectionConfigJsonError", RAISE(IntersectionConfigJsonError("X::f()", "j")), 1, "j",
       FAMILY(QVORuntimeException)},
      {"ShapeOutputConfigError", RAISE(ShapeOutputConfigError("X::f()", "s")), 1, "s", FAMILY(QVORuntimeException)},
      {"QVOOutOfRange", RAISE(QVOOutOfRange("X::f()", "7")), 2, "7 is out of range.", FAMILY(QVORuntimeException)},
      {"BadParameter", RAISE(BadParameter("X::f()", "Bad value", "lvl")), 22, "Bad value(parameter: lvl)",
       FAMILY(QVORuntimeException)},
      {"FileOpenProblem", RAISE(FileOpenProblem("X::f()", "a.txt")), 1, "", FAMILY(QVORuntimeException)},
      {"FileNotExists", RAISE(FileNotExists("X::f()", "a.txt")), 1, "File a.txt does not exists.",
       FAMILY(FileOpenProblem)},
      {"NotFound", RAISE(NotFound("X::f()", "n")), 1, "n", FAMILY(QVORuntimeException)},
      {"QVOFormatError", RAISE(QVOFormatError("X::f()", "f")), 19, "f", FAMILY(QVORuntimeException)},
      {"ShapefileParserException", RAISE(ShapefileParserException("X::f()", "s")), 1, "s", FAMILY(QVORuntimeException)},
      {"ShapefileParserDbfException", RAISE(ShapefileParserDbfException("X::f()", "d")), 1, "d",
       FAMILY(ShapefileParserException)},
      {"IsNull", RAISE(IsNull("X::f()", "depth", -3)), 1, "Value of depth (col num: -3) is null.",
       FAMILY(QVORuntimeException)},
      {"BadCast", RAISE(BadCast("X::f()", "c")), 1, "c", FAMILY(QVORuntimeException)},
      {"FeatureClassInsertIsInvalid", RAISE(FeatureClassInsertIsInvalid("X::f()", "i")), 1, "i",
       FAMILY(QVORuntimeException)},
      {"OwnerNotAvailable", RAISE(OwnerNotAvailable("X::f()", "o", true)), 1, "OwnerNotAvailable",
       FAMILY(FeatureClassInsertIsInvalid)},
      {"FeatureClassInUse", RAISE(FeatureClassInUse("X::f()", "fc")), 1, "FeatureClassInUse",
       FAMILY(FeatureClassInsertIsInvalid)},
      {"SRSNotAvailable", RAISE(SRSNotAvailable("X::f()", "srs missing", "EPSG:1")), 1, "srs missing",
       FAMILY(FeatureClassInsertIsInvalid)},
      {"SourceTableNotAvailable", RAISE(SourceTableNotAvailable("X::f()", "t", "r")), 1, "SourceTableNotAvailable",
       FAMILY(FeatureClassInsertIsInvalid)},
      {"SourceColumnNotAvailable", RAISE(SourceColumnNotAvailable("X::f()", "t", "c", "r")), 1,
       "SourceColumnNotAvailable", FAMILY(FeatureClassInsertIsInvalid)},
      {"ClientDeprecated", RAISE(ClientDeprecated("X::f()", "c")), 1, "c", FAMILY(QVORuntimeException)},
      {"BackendDeprecated", RAISE(BackendDeprecated("X::f()", "b")), 1, "b", FAMILY(QVORuntimeException)},
      {"BackendAboveOrEqualRequired",
       RAISE(BackendAboveOrEqualRequired("X::f()", "newer", Utils::QVOVersion(3, 17, 2))), 1, "newer",
       FAMILY(BackendDeprecated)},
      {"ViolateConvention", RAISE(ViolateConvention("X::f()", "v")), 1, "v", FAMILY(QVORuntimeException)},
      {"QVOUnsupported", RAISE(QVOUnsupported("u")), 16, "u", FAMILY(QVORuntimeException)},
      {"KeyIsNull", RAISE(KeyIsNull("X::f()", nullptr)), 1, "KeyIsNull", FAMILY(QVORuntimeException)},
      {"GeometryTypeUnkown", RAISE(GeometryTypeUnkown("X::f()", static_cast<Geometry::GeometryTypes>(12))), 1,
       "Geometry type \"12\" unknown.", FAMILY(QVORuntimeException)},
      {"GeometryTypeUnkown negative", RAISE(GeometryTypeUnkown("X::f()", static_cast<Geometry::GeometryTypes>(-1))), 1,
       "Geometry type \"-1\" unknown.", FAMILY(QVORuntimeException)},
      {"GeometryTypeUnkown named", RAISE(GeometryTypeUnkown("X::f()", Geometry::GEOMETRY_SEGY3D)), 1,
       "Geometry type \"11\" unknown.", FAMILY(QVORuntimeException)},
      {"AlignmentTypeUnkown", RAISE(AlignmentTypeUnkown("X::f()", Geometry::ALIGNMENT_UNKNOWN)), 1,
       "Alignment type \"2\" unknown.", FAMILY(QVORuntimeException)},
      {"AlignmentTypeUnkown large",
       RAISE(AlignmentTypeUnkown("X::f()", static_cast<Geometry::PropertyAlignments>(1234567))), 1,
       "Alignment type \"1234567\" unknown.", FAMILY(QVORuntimeException)},
      {"SRSStillInUseException", RAISE(SRSStillInUseException("X::f()", "in use", {"a"})), 10, "in use",
       FAMILY(QVORuntimeException)},
      {"QVONoGeometry", RAISE(QVONoGeometry("X::f()", "g")), 17, "g", FAMILY(QVORuntimeException)},
      {"GeometryIsLocked", RAISE(GeometryIsLocked("X::f()", "l")), 23, "l", FAMILY(QVORuntimeException)},
      {"GeometryIsLockedInArea", RAISE(GeometryIsLockedInArea("X::f()", "l")), 29, "l", FAMILY(QVORuntimeException)},
      {"BorderConstraintViolated", RAISE(BorderConstraintViolated("X::f()", "b")), 30, "b",
       FAMILY(QVORuntimeException)},
      {"IntersectionNoResult", RAISE(IntersectionNoResult("X::f()", "i")), 32, "i", FAMILY(QVORuntimeException)},
      {"GeometryRejectedByAreaLimiter", RAISE(GeometryRejectedByAreaLimiter("X::f()", "r")), 1, "r",
       FAMILY(QVORuntimeException)},
      {"NoConnection", RAISE(NoConnection("X::f()", "n")), 1, "n", FAMILY(QVORuntimeException)},
      {"NoAdminConnection", RAISE(NoAdminConnection("X::f()", "n")), 1, "n", FAMILY(NoConnection)},
      {"ServerInformationNotFound", RAISE(ServerInformationNotFound("X::f()")), 1,
       "Relation server_information not found. Create one!", FAMILY(QVORuntimeException)},
      {"InsertFailed", RAISE(InsertFailed("X::f()", "i")), 1, "i", FAMILY(QVORuntimeException)},
      {"DuplicateName", RAISE(DuplicateName("X::f()", "d")), 1, "d", FAMILY(QVORuntimeException)},
      {"LinkHasChildren", RAISE(LinkHasChildren("X::f()", "l", nullptr)), 1, "l", FAMILY(QVORuntimeException)},
      {"NodeStillLinkedTo", RAISE(NodeStillLinkedTo("X::f()", "n", nullptr)), 1, "n", FAMILY(QVORuntimeException)},
  };
}

TEST(ExceptionClasses, CodeMessageAndFamily) {
  for (const ClassCase& c : classCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.inFamily(c.raise));
    try {
      c.raise();
      ADD_FAILURE() << "nothing thrown";
    } catch (const QVORuntimeException& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.message, c.message);
      std::string digits = std::to_string(c.code);
      EXPECT_EQ(e.prefix, "QVOERR-" + std::string(6 - digits.size(), '0') + digits + ": ");
    }
  }
}

TEST(ExceptionClasses, IntermediateBasesDoNotCatchSiblings) {
  EXPECT_FALSE(caughtAs<NoConnection>(RAISE(NotFound("X::f()", "n"))));
  EXPECT_FALSE(caughtAs<FeatureClassInsertIsInvalid>(RAISE(BadCast("X::f()", "c"))));
  EXPECT_TRUE(caughtAs<std::runtime_error>(RAISE(NoAdminConnection("X::f()", "n"))));
}

TEST(ExceptionClasses, BadParameterTextForm) {
  BadParameter e("X::f()", "Bad value", "lvl");
  EXPECT_EQ(e.parameterName, "lvl");
  const std::string text = e.encodeMessage();
  EXPECT_EQ(text, "QVOERR-000022: Bad value(parameter: lvl)" + RS + "lvl" + RS);
  BadParameter decoded(text);
  EXPECT_EQ(decoded.parameterName, "lvl");
  EXPECT_EQ(decoded.message, " Bad value(parameter: lvl)");
  EXPECT_EQ(decoded.parameters, std::vector<std::string>{"lvl"});
  EXPECT_EQ(decoded.code, 22u);

  BadParameter plain("Cannot use type binary as simplex property");
  EXPECT_EQ(plain.message, "Cannot use type binary as simplex property (error decoding parameterName)");
  EXPECT_EQ(plain.parameterName, "");
  EXPECT_EQ(plain.code, 22u);
}

TEST(ExceptionClasses, ExtraFields) {
  SRSStillInUseException srs("X::f()", "m", {"a", "b"});
  EXPECT_EQ(srs.encodeMessage(), "QVOERR-000010: m" + RS + "a" + RS + "b" + RS);
  EXPECT_EQ(srs.names, (std::vector<std::string>{"a", "b"}));

  SourceColumnNotAvailable column("X::f()", "t", "c", "r");
  EXPECT_EQ(column.sourceTable, "t");
  EXPECT_EQ(column.sourceColumn, "c");
  EXPECT_EQ(column.reason, "r");
  EXPECT_EQ(column.encodeMessage(), "QVOERR-000001: SourceColumnNotAvailable" + RS);

  OwnerNotAvailable owner("X::f()", "o", true);
  EXPECT_EQ(owner.ownerName, "o");
  EXPECT_TRUE(owner.isPublic);

  IsNull isNull("X::f()", "depth", -3);
  EXPECT_EQ(isNull.valueName, "depth");
  EXPECT_EQ(isNull.columnNumber, -3);

  FileNotExists file("X::f()", "a.txt");
  EXPECT_EQ(file.fileName, "a.txt");

  auto links = boost::shared_ptr<LinkAdjacencyList>(new LinkAdjacencyList(2));
  LinkHasChildren children("X::f()", "l", links);
  EXPECT_EQ(children.links, links);
  EXPECT_EQ(children.encodeMessage(), "QVOERR-000001: l" + RS);

  BackendAboveOrEqualRequired backend("X::f()", "b", Utils::QVOVersion(3, 17, 2));
  EXPECT_TRUE(backend.requiredVersion == Utils::QVOVersion(3, 17, 2));
  EXPECT_EQ(backend.encodeMessage(), "QVOERR-000001: b" + RS);

  GeometryTypeUnkown geometry("X::f()", Geometry::GEOMETRY_NONE);
  EXPECT_EQ(geometry.encodeMessage(), "QVOERR-000001: Geometry type \"0\" unknown." + RS);
  EXPECT_TRUE(geometry.parameters.empty());

  QVOUnsupported decoded("QVOERR-000001: u" + RS + "p" + RS);
  EXPECT_EQ(decoded.message, " u");
  EXPECT_EQ(decoded.code, 16u);
}

TEST(ExceptionClasses, CopiedWholeWhenThrown) {
  try {
    try {
      throw SRSStillInUseException("X::f()", "m", {"a"});
    } catch (QVORuntimeException& e) {
      e.appendToStack("Y::g()");
      throw;
    }
  } catch (const SRSStillInUseException& e) {
    EXPECT_EQ(e.methodStack, "\nY::g()");
    EXPECT_EQ(e.names, std::vector<std::string>{"a"});
  }
}

}  // namespace
}  // namespace QVO::exceptions
