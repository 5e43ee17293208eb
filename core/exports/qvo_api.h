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
 *
 * This header is the one list of the interface's functions: the library's
 * definitions must match it to compile, and scripts/api-entries reads it
 * (names, connection kinds, argument names) for the export check and any
 * other tool that needs the list. So every function is
 * declared "QVO_API_EXPORT <type> <name>(<parameters>) QVO_API_NOEXCEPT;"
 * and every ziruz_ entry's arguments are (const uint8_t* NAME,
 * uint64_t NAME_len) pairs.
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

/* --- Attribute aliases, attributes by name, constrained attributes ------- */

/* Takes a FeatureAttributeIdentifierXfer and whether the attribute is a
 * constrained one (bool). Ok: FeatureAttributeAliasXfer. */
QVO_API_EXPORT uint64_t ziruz_get_feature_attribute_alias2(QvoClient* client, const uint8_t* attribute,
                                                           uint64_t attribute_len, const uint8_t* is_constrained,
                                                           uint64_t is_constrained_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a FeaturePropertyIdentifierXfer. Ok: PropertyAliasXfer. */
QVO_API_EXPORT uint64_t ziruz_get_feature_property_alias2(QvoClient* client, const uint8_t* property,
                                                          uint64_t property_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a feature-class id (i64). Ok: AttributeAliasMapXfer, the class's
 * own attribute aliases and those of each sub-feature kind. */
QVO_API_EXPORT uint64_t ziruz_list_feature_attribute_aliases2(QvoClient* client, const uint8_t* feature_class_id,
                                                              uint64_t feature_class_id_len,
                                                              uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a feature-class id (i64). Ok: list of PropertyAliasXfer; a web
 * access level this library does not know reads as Public. */
QVO_API_EXPORT uint64_t ziruz_list_feature_property_aliases2(QvoClient* client, const uint8_t* feature_class_id,
                                                             uint64_t feature_class_id_len,
                                                             uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the owner's name, the feature class's name and the attribute's name
 * (texts, sent unchanged). Ok: FeatureAttributeDescriptionXfer. */
QVO_API_EXPORT uint64_t ziruz_resolve_feature_attribute_by_name2(QvoClient* client, const uint8_t* owner,
                                                                 uint64_t owner_len, const uint8_t* feature_class_name,
                                                                 uint64_t feature_class_name_len,
                                                                 const uint8_t* attribute_name,
                                                                 uint64_t attribute_name_len,
                                                                 uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a FeatureAttributeIdentifierXfer and an optional
 * NewConstraintAttributeDataXfer: present, the attribute is constrained to
 * its table; absent, its constraint is removed. A key type or column role
 * Unknown is refused before anything is sent. Ok:
 * FeatureAttributeDescriptionXfer as the server stored it. An error about
 * the server's answer (such as "Panic: 'table field is set'") comes after
 * the server acted: the change may have been made. */
QVO_API_EXPORT uint64_t ziruz_update_constraint_feature_attribute2(QvoClient* client, const uint8_t* attribute,
                                                                   uint64_t attribute_len, const uint8_t* data,
                                                                   uint64_t data_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the schema, the table's name, the column's name (texts) and the
 * database id (i32). Ok: ColumnDescriptionXfer. */
QVO_API_EXPORT uint64_t ziruz_get_column_description2(QvoClient* client, const uint8_t* schema, uint64_t schema_len,
                                                      const uint8_t* table, uint64_t table_len, const uint8_t* column,
                                                      uint64_t column_len, const uint8_t* database_id,
                                                      uint64_t database_id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the schema, the table's name (texts) and the database id (i32).
 * Ok: list of ColumnDescriptionXfer, in the server's order. */
QVO_API_EXPORT uint64_t ziruz_list_columns_for_table2(QvoClient* client, const uint8_t* schema, uint64_t schema_len,
                                                      const uint8_t* table, uint64_t table_len,
                                                      const uint8_t* database_id, uint64_t database_id_len,
                                                      uint8_t** out) QVO_API_NOEXCEPT;
/* --- (end of attribute aliases and constrained attributes) */

/* --- Stable features, attribute values, locks, SFS ------------------------ */

/* Locks. Takes a feature id (i64), an optional BoundingBox to lock only
 * part of the feature and an optional safe-area width (f64).
 * Ok: LockInfoXfer of the new lock. */
QVO_API_EXPORT uint64_t ziruz_acquire_lock(QvoStableClient* client, const uint8_t* feature_id, uint64_t feature_id_len,
                                           const uint8_t* bbox, uint64_t bbox_len, const uint8_t* safe_area_width,
                                           uint64_t safe_area_width_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a lock's key (text). Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_release_lock(QvoStableClient* client, const uint8_t* lock, uint64_t lock_len,
                                           uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a feature id (i64). Ok: list of LockInfoXfer, in the server's order. */
QVO_API_EXPORT uint64_t ziruz_get_lock_infos(QvoStableClient* client, const uint8_t* feature_id,
                                             uint64_t feature_id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a lock's key (text). Ok: FeatureDescriptionXfer of the locked feature. */
QVO_API_EXPORT uint64_t ziruz_get_feature_description_for_lock(QvoStableClient* client, const uint8_t* lock,
                                                               uint64_t lock_len, uint8_t** out) QVO_API_NOEXCEPT;

/* Features. Takes a feature id (i64). Ok: FeatureDescriptionXfer. */
QVO_API_EXPORT uint64_t ziruz_get_feature_description(QvoStableClient* client, const uint8_t* feature_id,
                                                      uint64_t feature_id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a feature class id (i64). Ok: list of FeatureDescriptionXfer. */
QVO_API_EXPORT uint64_t ziruz_list_features_of_class2(QvoStableClient* client, const uint8_t* feature_class_id,
                                                      uint64_t feature_class_id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a feature id (i64). Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_delete_feature(QvoStableClient* client, const uint8_t* feature_id,
                                             uint64_t feature_id_len, uint8_t** out) QVO_API_NOEXCEPT;

/* Attribute values. Takes a feature id (i64) and an optional commit id
 * (i64). Ok: FeatureAttributesXfer. */
QVO_API_EXPORT uint64_t ziruz_get_feature_attribute_values(QvoStableClient* client, const uint8_t* feature_id,
                                                           uint64_t feature_id_len, const uint8_t* commit_id,
                                                           uint64_t commit_id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a feature id (i64), a list of FeatureAttributeInXfer and an
 * optional new feature name (text). Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_update_feature_attribute_values(QvoStableClient* client, const uint8_t* feature_id,
                                                              uint64_t feature_id_len, const uint8_t* values,
                                                              uint64_t values_len, const uint8_t* feature_name,
                                                              uint64_t feature_name_len,
                                                              uint8_t** out) QVO_API_NOEXCEPT;
/* Takes attribute ids (list of i64) and a ConstrainedAttributeTypeXfer.
 * Ok: list of ConstrainedKeyValueListXfer, one per table row. */
QVO_API_EXPORT uint64_t ziruz_get_constrained_value_map(QvoStableClient* client, const uint8_t* attribute_ids,
                                                        uint64_t attribute_ids_len, const uint8_t* attribute_type,
                                                        uint64_t attribute_type_len, uint8_t** out) QVO_API_NOEXCEPT;

/* SFS transfers. Takes a DownloadSfsRequest. Ok: DownloadSfsResponse. */
QVO_API_EXPORT uint64_t ziruz_download_feature_as_sfs(QvoStableClient* client, const uint8_t* request,
                                                      uint64_t request_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes an UploadFeatureFromSfs. Ok: FeatureDescriptionXfer of the new feature. */
QVO_API_EXPORT uint64_t ziruz_upload_new_feature_from_sfs(QvoStableClient* client, const uint8_t* request,
                                                          uint64_t request_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes an UpdateFeatureFromSfs. Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_update_feature_from_sfs(QvoStableClient* client, const uint8_t* request,
                                                      uint64_t request_len, uint8_t** out) QVO_API_NOEXCEPT;
/* --- (end of stable features) */

/* --- Stable feature classes and data tables ------------------------------ */

/* Creates an empty feature class. Takes the name (text), the spatial
 * reference id and the coordinate-system id (32-bit), the feature type
 * (FeatureTypeXfer), the new attributes (list of NewFeatureAttributeXfer),
 * the new properties (list of NewFeaturePropertyXfer), the owner id
 * (32-bit), the tags (list of FeatureClassTagXfer) and the sub-feature kinds
 * (list of SubFeatureDefinitionXfer). Ok: FeatureClassDescriptionXfer. */
QVO_API_EXPORT uint64_t ziruz_create_feature_class(
    QvoStableClient* client, const uint8_t* name, uint64_t name_len, const uint8_t* srs, uint64_t srs_len,
    const uint8_t* coordinate_system, uint64_t coordinate_system_len, const uint8_t* feature_type,
    uint64_t feature_type_len, const uint8_t* attributes, uint64_t attributes_len, const uint8_t* properties,
    uint64_t properties_len, const uint8_t* owner_id, uint64_t owner_id_len, const uint8_t* tags, uint64_t tags_len,
    const uint8_t* subfeatures, uint64_t subfeatures_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the feature-class id (64-bit). Ok: FeatureClassDescriptionXfer. */
QVO_API_EXPORT uint64_t ziruz_get_feature_class_description(QvoStableClient* client, const uint8_t* id, uint64_t id_len,
                                                            uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of SimpleFeatureClassDescriptionWithFeatureCountXfer, in the
 * server's order. */
QVO_API_EXPORT uint64_t ziruz_list_feature_classes(QvoStableClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the feature-class id (64-bit) and the new name (text). Ok: text,
 * the name the server stored. */
QVO_API_EXPORT uint64_t ziruz_rename_feature_class(QvoStableClient* client, const uint8_t* id, uint64_t id_len,
                                                   const uint8_t* new_name, uint64_t new_name_len,
                                                   uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of FeatureClassDataXfer, every feature class with its aliases
 * and number of features. */
QVO_API_EXPORT uint64_t ziruz_reset_full_model(QvoStableClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of TableDescriptionXfer. */
QVO_API_EXPORT uint64_t ziruz_list_all_tables(QvoStableClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the table (DataTableDescriptionXfer) and the wanted columns (list
 * of DataTableColumnXfer; empty: all). Ok: DataTableXfer, whose values
 * fill exactly row_count rows of its columns. */
QVO_API_EXPORT uint64_t ziruz_get_table_values(QvoStableClient* client, const uint8_t* table, uint64_t table_len,
                                               const uint8_t* columns, uint64_t columns_len,
                                               uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the table (DataTableDescriptionXfer) and the record's values (list
 * of DataTableColumnValueXfer). Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_insert_record(QvoStableClient* client, const uint8_t* table, uint64_t table_len,
                                            const uint8_t* values, uint64_t values_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the table (DataTableDescriptionXfer), the new values (list of
 * DataTableColumnValueXfer) and the key that selects the record
 * (DataTableColumnValueXfer). Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_update_table_values(QvoStableClient* client, const uint8_t* table, uint64_t table_len,
                                                  const uint8_t* values, uint64_t values_len, const uint8_t* key,
                                                  uint64_t key_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the table (DataTableDescriptionXfer) and the key that selects the
 * record (DataTableColumnValueXfer). Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_delete_record(QvoStableClient* client, const uint8_t* table, uint64_t table_len,
                                            const uint8_t* key, uint64_t key_len, uint8_t** out) QVO_API_NOEXCEPT;
/* --- (end of stable feature classes) */

/* --- Stable feature attributes and properties ---------------------------- */

/* Adding, renaming and setting an alias change the server first and then
 * convert its answer. When that answer is refused (an error of kind
 * Internal, "Panic: '...'": an unknown access level, constraint data
 * without its table) the change may have been made all the same; a WARN
 * names the id the server stored. Renaming answers with the name the
 * server stored, which may differ from the one asked for. An Unknown data
 * type, kind or column role is refused before anything is sent. */

/* Takes a feature-class id (i64) and a NewFeatureAttributeXfer.
 * Ok: FeatureAttributeDescriptionXfer of the new attribute. */
QVO_API_EXPORT uint64_t ziruz_add_feature_attribute(QvoStableClient* client, const uint8_t* feature_class_id,
                                                    uint64_t feature_class_id_len, const uint8_t* new_attribute,
                                                    uint64_t new_attribute_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes an attribute id (i64) and the new name (text).
 * Ok: FeatureAttributeDescriptionXfer as the server stored it. */
QVO_API_EXPORT uint64_t ziruz_rename_feature_attribute(QvoStableClient* client, const uint8_t* feature_attribute_id,
                                                       uint64_t feature_attribute_id_len, const uint8_t* new_name,
                                                       uint64_t new_name_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes an attribute id (i64). Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_delete_feature_attribute(QvoStableClient* client, const uint8_t* feature_attribute_id,
                                                       uint64_t feature_attribute_id_len,
                                                       uint8_t** out) QVO_API_NOEXCEPT;
/* Takes an attribute or constraint-column id (i64), the alias (text), a
 * WebAccessLevelXfer and is_constraint (bool).
 * Ok: FeatureAttributeAliasXfer as the server stored it. */
QVO_API_EXPORT uint64_t ziruz_create_update_feature_attribute_alias(
    QvoStableClient* client, const uint8_t* feature_attribute_id, uint64_t feature_attribute_id_len,
    const uint8_t* alias, uint64_t alias_len, const uint8_t* web_access_level, uint64_t web_access_level_len,
    const uint8_t* is_constraint, uint64_t is_constraint_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes an attribute or constraint-column id (i64) and is_constraint
 * (bool). Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_drop_feature_attribute_alias(QvoStableClient* client, const uint8_t* feature_attribute_id,
                                                           uint64_t feature_attribute_id_len,
                                                           const uint8_t* is_constraint, uint64_t is_constraint_len,
                                                           uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a feature-class id (i64). Ok: list of AttributesWithFeatureDataXfer,
 * one per feature (the values of a feature sent in several messages
 * joined), in the order the features first arrive. */
QVO_API_EXPORT uint64_t ziruz_get_feature_attribute_values_of_feature_class(QvoStableClient* client,
                                                                            const uint8_t* feature_class_id,
                                                                            uint64_t feature_class_id_len,
                                                                            uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a feature-class id (i64) and a NewFeaturePropertyXfer.
 * Ok: FeaturePropertyDescriptionXfer of the new property. */
QVO_API_EXPORT uint64_t ziruz_add_feature_property(QvoStableClient* client, const uint8_t* feature_class_id,
                                                   uint64_t feature_class_id_len, const uint8_t* new_property,
                                                   uint64_t new_property_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a property id (i64) and the new name (text).
 * Ok: FeaturePropertyDescriptionXfer as the server stored it. */
QVO_API_EXPORT uint64_t ziruz_rename_feature_property(QvoStableClient* client, const uint8_t* feature_property_id,
                                                      uint64_t feature_property_id_len, const uint8_t* new_name,
                                                      uint64_t new_name_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a property id (i64). Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_delete_feature_property(QvoStableClient* client, const uint8_t* feature_property_id,
                                                      uint64_t feature_property_id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a property id (i64), the alias (text) and a WebAccessLevelXfer.
 * Ok: PropertyAliasXfer as the server stored it. */
QVO_API_EXPORT uint64_t ziruz_create_update_feature_property_alias(
    QvoStableClient* client, const uint8_t* feature_property_id, uint64_t feature_property_id_len, const uint8_t* alias,
    uint64_t alias_len, const uint8_t* web_access_level, uint64_t web_access_level_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes a property id (i64). Ok: nothing. */
QVO_API_EXPORT uint64_t ziruz_drop_feature_property_alias(QvoStableClient* client, const uint8_t* feature_property_id,
                                                          uint64_t feature_property_id_len,
                                                          uint8_t** out) QVO_API_NOEXCEPT;
/* --- (end of stable feature attributes and properties) */

/* --- Stable commits, model tree and users -------------------------------- */
/* Ok: CommitDesc of the new commit (its creation time as UTC text).
 * Argument: the commit message (text). */
QVO_API_EXPORT uint64_t ziruz_create_commit(QvoStableClient* client, const uint8_t* message, uint64_t message_len,
                                            uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of CommitDesc, in the server's order. */
QVO_API_EXPORT uint64_t ziruz_list_commits(QvoStableClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of CommitDesc of one feature. Argument: the feature id (i64). */
QVO_API_EXPORT uint64_t ziruz_list_commits_by_feature(QvoStableClient* client, const uint8_t* feature_id,
                                                      uint64_t feature_id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: ElementXfer of the new element. Argument: NewElementXfer. */
QVO_API_EXPORT uint64_t ziruz_create_element(QvoStableClient* client, const uint8_t* element, uint64_t element_len,
                                             uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: nothing. Arguments: the element id (i64), the new label (text). */
QVO_API_EXPORT uint64_t ziruz_rename_element(QvoStableClient* client, const uint8_t* element_id,
                                             uint64_t element_id_len, const uint8_t* new_label, uint64_t new_label_len,
                                             uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of GetElementsResponseXfer. Argument: the owner id (optional
 * i32; absent lists every element). */
QVO_API_EXPORT uint64_t ziruz_list_elements(QvoStableClient* client, const uint8_t* owner_id, uint64_t owner_id_len,
                                            uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: NodeLinkXfer of the new link. Arguments: parent id (i64), referenced
 * id (i64), TargetTypeXfer (Unknown is refused before anything is sent),
 * owner id (i32), sibling rank (i64). */
QVO_API_EXPORT uint64_t ziruz_create_link_adjacency(QvoStableClient* client, const uint8_t* parent_id,
                                                    uint64_t parent_id_len, const uint8_t* ref_id, uint64_t ref_id_len,
                                                    const uint8_t* target_type, uint64_t target_type_len,
                                                    const uint8_t* owner_id, uint64_t owner_id_len,
                                                    const uint8_t* sibling_rank, uint64_t sibling_rank_len,
                                                    uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: nothing. Argument: the link id (i64). */
QVO_API_EXPORT uint64_t ziruz_delete_link_adjacency(QvoStableClient* client, const uint8_t* link_id,
                                                    uint64_t link_id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: ChildElementsInfoXfer, the elements and features below the link.
 * Argument: the link id (i64). */
QVO_API_EXPORT uint64_t ziruz_get_all_child_element_infos_for_node_link(QvoStableClient* client, const uint8_t* link_id,
                                                                        uint64_t link_id_len,
                                                                        uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of ZiviPropertyValueXfer below an element. Argument: the id of
 * the node link that attaches the element (i64). */
QVO_API_EXPORT uint64_t ziruz_list_zivi_property_values_recursive(QvoStableClient* client,
                                                                  const uint8_t* element_link_id,
                                                                  uint64_t element_link_id_len,
                                                                  uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: UserXfer. Argument: the user name (text). */
QVO_API_EXPORT uint64_t ziruz_get_user_by_name(QvoStableClient* client, const uint8_t* user_name,
                                               uint64_t user_name_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of UserXfer, the owners. */
QVO_API_EXPORT uint64_t ziruz_list_owners(QvoStableClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of UserXfer, every owner. */
QVO_API_EXPORT uint64_t ziruz_list_all_owners(QvoStableClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* --- (end of stable model tree) */

/* --- Stable colour maps, colour scales, query filters, spatial references - */

/* Creates a colour map from: name (text), no-data colour (ColorNoAlpha),
 * regular expression (text), web access level (WebAccessLevelXfer), no-data
 * transparent (bool), content (NewColormapSubunit). A constrained content of
 * kind Unknown is refused before anything is sent. Ok: ColormapDesc. */
QVO_API_EXPORT uint64_t ziruz_insert_colormap(QvoStableClient* client, const uint8_t* name, uint64_t name_len,
                                              const uint8_t* nodata_color, uint64_t nodata_color_len,
                                              const uint8_t* regex, uint64_t regex_len, const uint8_t* access_level,
                                              uint64_t access_level_len, const uint8_t* nodata_is_transparent,
                                              uint64_t nodata_is_transparent_len, const uint8_t* content,
                                              uint64_t content_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the colour map's id (i64). Ok: ColormapComplete. */
QVO_API_EXPORT uint64_t ziruz_get_colormap(QvoStableClient* client, const uint8_t* colormap_id,
                                           uint64_t colormap_id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of ColormapDesc, in the server's order. */
QVO_API_EXPORT uint64_t ziruz_list_colormaps(QvoStableClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the colour map's id (i64), then the six arguments of
 * ziruz_insert_colormap. Ok: ColormapDesc. */
QVO_API_EXPORT uint64_t ziruz_update_colormap(QvoStableClient* client, const uint8_t* colormap_id,
                                              uint64_t colormap_id_len, const uint8_t* name, uint64_t name_len,
                                              const uint8_t* nodata_color, uint64_t nodata_color_len,
                                              const uint8_t* regex, uint64_t regex_len, const uint8_t* access_level,
                                              uint64_t access_level_len, const uint8_t* nodata_is_transparent,
                                              uint64_t nodata_is_transparent_len, const uint8_t* content,
                                              uint64_t content_len, uint8_t** out) QVO_API_NOEXCEPT;

/* Creates a dynamic colour scale from: label (text), no-data colour (Color),
 * scale type (ScaleType), regular expression (text), no-data colour
 * dominates (bool), no-data label (text), web access level
 * (WebAccessLevelXfer), intervals (optional list of
 * NewDynamicColorValueInterval), quanta (optional list of
 * NewDynamicColorValueQuantum), constraint table (optional
 * ConstraintDynamicColorScaleInfo). The scale type Unknown is refused before
 * anything is sent. Ok: DynamicColorScale. */
QVO_API_EXPORT uint64_t ziruz_insert_dynamic_colorscale(
    QvoStableClient* client, const uint8_t* label, uint64_t label_len, const uint8_t* ndv_color, uint64_t ndv_color_len,
    const uint8_t* scale_type, uint64_t scale_type_len, const uint8_t* regex, uint64_t regex_len,
    const uint8_t* ndv_color_dominates, uint64_t ndv_color_dominates_len, const uint8_t* ndv_label,
    uint64_t ndv_label_len, const uint8_t* access_level, uint64_t access_level_len, const uint8_t* intervals,
    uint64_t intervals_len, const uint8_t* quanta, uint64_t quanta_len, const uint8_t* constraint_info,
    uint64_t constraint_info_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the scale's id (i64). Ok: DynamicColorScaleComplete. */
QVO_API_EXPORT uint64_t ziruz_get_dynamic_colorscale(QvoStableClient* client, const uint8_t* colorscale_id,
                                                     uint64_t colorscale_id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of DynamicColorScale, in the server's order. */
QVO_API_EXPORT uint64_t ziruz_list_dynamic_colorscales(QvoStableClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the scale's id (i64), then the ten arguments of
 * ziruz_insert_dynamic_colorscale. Ok: DynamicColorScale. */
QVO_API_EXPORT uint64_t ziruz_update_dynamic_colorscale(
    QvoStableClient* client, const uint8_t* colorscale_id, uint64_t colorscale_id_len, const uint8_t* label,
    uint64_t label_len, const uint8_t* ndv_color, uint64_t ndv_color_len, const uint8_t* scale_type,
    uint64_t scale_type_len, const uint8_t* regex, uint64_t regex_len, const uint8_t* ndv_color_dominates,
    uint64_t ndv_color_dominates_len, const uint8_t* ndv_label, uint64_t ndv_label_len, const uint8_t* access_level,
    uint64_t access_level_len, const uint8_t* intervals, uint64_t intervals_len, const uint8_t* quanta,
    uint64_t quanta_len, const uint8_t* constraint_info, uint64_t constraint_info_len, uint8_t** out) QVO_API_NOEXCEPT;

/* Ok: list of QueryFilterSummaryXfer, in the server's order. */
QVO_API_EXPORT uint64_t ziruz_list_query_filter_summaries(QvoStableClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the query filter's id (i64). Ok: QueryFilterXfer. */
QVO_API_EXPORT uint64_t ziruz_load_query_filter(QvoStableClient* client, const uint8_t* query_filter_id,
                                                uint64_t query_filter_id_len, uint8_t** out) QVO_API_NOEXCEPT;

/* Takes the spatial reference's id (i32). Ok: SrsDefinitionXfer. */
QVO_API_EXPORT uint64_t ziruz_get_srs_by_id(QvoStableClient* client, const uint8_t* id, uint64_t id_len,
                                            uint8_t** out) QVO_API_NOEXCEPT;
/* Stores a spatial reference from: name (text), notation (SrsTypeXfer),
 * definition (text; for Epsg the bare decimal code, one leading "+"
 * allowed), code type (text), code name (text). A malformed EPSG code is
 * refused before anything is sent. Ok: SrsDefinitionXfer as stored. */
QVO_API_EXPORT uint64_t ziruz_create_srs(QvoStableClient* client, const uint8_t* name, uint64_t name_len,
                                         const uint8_t* srs_type, uint64_t srs_type_len, const uint8_t* definition,
                                         uint64_t definition_len, const uint8_t* code_type, uint64_t code_type_len,
                                         const uint8_t* code_name, uint64_t code_name_len,
                                         uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: list of SrsDefinitionXfer, in the server's order. */
QVO_API_EXPORT uint64_t ziruz_list_srs(QvoStableClient* client, uint8_t** out) QVO_API_NOEXCEPT;
/* --- (end of stable colours) */

/* --- Feature-class administration ---------------------------------------- */

/* Each takes the feature-class id (64-bit) first, unless said otherwise,
 * and sends its arguments unchanged; what the server refuses comes back as
 * its error. An Err whose message begins with "Panic: '" came from an
 * answer the client could not read: the server may have made the change
 * all the same. Ok: nothing, unless said otherwise. */

/* Takes the id, the new owner's user id (32-bit) and the new name (text;
 * empty: the name stays). */
QVO_API_EXPORT uint64_t ziruz_chown_feature_class2(QvoClient* client, const uint8_t* id, uint64_t id_len,
                                                   const uint8_t* new_owner, uint64_t new_owner_len,
                                                   const uint8_t* new_name, uint64_t new_name_len,
                                                   uint8_t** out) QVO_API_NOEXCEPT;
QVO_API_EXPORT uint64_t ziruz_delete_feature_class2(QvoClient* client, const uint8_t* id, uint64_t id_len,
                                                    uint8_t** out) QVO_API_NOEXCEPT;
QVO_API_EXPORT uint64_t ziruz_protect_feature_class2(QvoClient* client, const uint8_t* id, uint64_t id_len,
                                                     uint8_t** out) QVO_API_NOEXCEPT;
QVO_API_EXPORT uint64_t ziruz_deprotect_feature_class2(QvoClient* client, const uint8_t* id, uint64_t id_len,
                                                       uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the id and the new tags (list of FeatureClassTagXfer, sent in this
 * order); a list holding Unknown is refused before anything is sent. */
QVO_API_EXPORT uint64_t ziruz_change_feature_class_tag2(QvoClient* client, const uint8_t* id, uint64_t id_len,
                                                        const uint8_t* tags, uint64_t tags_len,
                                                        uint8_t** out) QVO_API_NOEXCEPT;
/* A full copy of a class as a new class. Takes the snapshot's name and the
 * commit message (text each), the new owner's user id (32-bit) and, last,
 * the id of the class to copy. Ok: FeatureClassDescriptionXfer of the new
 * class. The Err "Panic: 'New fc field is always set'" means that the
 * server answered without the new class: the copy may exist all the same. */
QVO_API_EXPORT uint64_t ziruz_create_feature_class_snapshot2(QvoClient* client, const uint8_t* snapshot_name,
                                                             uint64_t snapshot_name_len, const uint8_t* commit_message,
                                                             uint64_t commit_message_len, const uint8_t* new_owner_id,
                                                             uint64_t new_owner_id_len, const uint8_t* id,
                                                             uint64_t id_len, uint8_t** out) QVO_API_NOEXCEPT;
/* Takes the id and the new spatial reference's id (32-bit); the stored
 * geometry is transformed into it. */
QVO_API_EXPORT uint64_t ziruz_change_feature_class_srs2(QvoClient* client, const uint8_t* id, uint64_t id_len,
                                                        const uint8_t* srs_id, uint64_t srs_id_len,
                                                        uint8_t** out) QVO_API_NOEXCEPT;
/* As ziruz_change_feature_class_srs2, without transforming the geometry. */
QVO_API_EXPORT uint64_t ziruz_change_feature_class_srs_without_transformations(QvoClient* client, const uint8_t* id,
                                                                               uint64_t id_len, const uint8_t* srs_id,
                                                                               uint64_t srs_id_len,
                                                                               uint8_t** out) QVO_API_NOEXCEPT;
/* Ok: FeatureDataForFeatureClassXfer, every feature of the class with its
 * attribute values and locks, in the server's order. */
QVO_API_EXPORT uint64_t ziruz_setup_feature_class_widget2(QvoClient* client, const uint8_t* id, uint64_t id_len,
                                                          uint8_t** out) QVO_API_NOEXCEPT;
/* --- (end of feature-class administration) */

#if defined(__cplusplus)
}
#endif

#endif /* QVO_API_H */
