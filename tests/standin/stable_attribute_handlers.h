// The stable attribute and property services on the stand-in server
// (QvoStableFeatureAttributeApi, QvoStableFeaturePropertyApi), served from
// the feature classes of a StableFeatureClassesService and the features of
// a StableFeaturesService:
//
//   StableFeatureClassesService classes;
//   StableFeaturesService features;
//   install_stable_attributes(*server, classes, features);
//
// Attributes and properties are added to, renamed in and deleted from the
// stored classes (an attribute of a sub-feature kind under that kind). A
// name already taken in the same list is made unique as the real server
// makes it: "n" becomes "n_1", then "n_2". Aliases are kept beside the
// classes, by attribute id and constraint flag or by property id; one is
// set only on a member that exists. The attribute values of a class are
// those of its features, each value in a message of its own (the real
// server may split a feature's values over several messages). Unknown ids
// fail with the server's error record (AttributeNotFound, PropertyNotFound,
// FeatureClassNotFound).
#pragma once

namespace qvo::test {

class StandinServer;
class StableFeatureClassesService;
class StableFeaturesService;

// Registers the handlers; both services must outlive the server's calls.
void install_stable_attributes(StandinServer& server, StableFeatureClassesService& classes,
                               const StableFeaturesService& features);

}  // namespace qvo::test
