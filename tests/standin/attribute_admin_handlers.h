// The full client's attribute administration on the stand-in server, served
// from the feature classes and tables of a StableFeatureClassesService:
// attribute and property aliases (QvoFeatureClassApi's alias methods), an
// attribute found by owner, class and attribute name, the constraint of an
// attribute set or removed, and the columns of the service's tables
// (QvoConstrainedAttributesService).
//
//   StableFeatureClassesService classes;
//   classes.install(*server);
//   install_attribute_admin(*server, classes);
//
// Every attribute and property is its own alias (its name), Public; the
// alias of a constrained attribute is marked as a constraint. An attribute
// is named by id (own or of a sub-feature kind) or by name within a class
// (the sub-feature kind's list when one is given); properties by id or by
// name among the class's own. Unknown names and ids fail as the real server
// fails them: NotFound statuses carrying the server's error record.
#pragma once

namespace qvo::test {

class StandinServer;
class StableFeatureClassesService;

// Registers the handlers; `classes` must outlive the server's calls.
void install_attribute_admin(StandinServer& server, StableFeatureClassesService& classes);

}  // namespace qvo::test
