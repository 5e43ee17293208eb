// Tables of the server's databases: the tables that hold the allowed values
// of constrained attributes (with their columns), and the generic data
// tables of the stable service family (description, columns, cells and the
// rows read back).
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "bridge/enumeration.h"
#include "bridge/enumerations.h"
#include "bridge/result.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// A table that holds the allowed values of a constrained attribute.
struct TableDescriptionXfer {
  std::string table_name;
  std::string table_schema;
  std::int32_t database_id = 0;
  std::string key_column_name;
  AttributeDataTypeXfer key_datatype;

  static constexpr auto fields =
      bridgecodec::field_list<&TableDescriptionXfer::table_name, &TableDescriptionXfer::table_schema,
                              &TableDescriptionXfer::database_id, &TableDescriptionXfer::key_column_name,
                              &TableDescriptionXfer::key_datatype>{};
  bool operator==(const TableDescriptionXfer&) const = default;
};

// One column of a table of the server's databases.
struct ColumnDescriptionXfer {
  std::string column_name;
  ColumnTypeXfer column_type;
  bool is_nullable = false;

  static constexpr auto fields =
      bridgecodec::field_list<&ColumnDescriptionXfer::column_name, &ColumnDescriptionXfer::column_type,
                              &ColumnDescriptionXfer::is_nullable>{};
  bool operator==(const ColumnDescriptionXfer&) const = default;
};

// Names a data table: the argument of every data-table operation.
struct DataTableDescriptionXfer {
  std::string table_name;
  std::string schema_name;

  static constexpr auto fields =
      bridgecodec::field_list<&DataTableDescriptionXfer::table_name, &DataTableDescriptionXfer::schema_name>{};
  bool operator==(const DataTableDescriptionXfer&) const = default;
};

struct DataTableColumnXfer {
  std::string column_name;
  DbPropertyDataTypeXfer column_type;

  static constexpr auto fields =
      bridgecodec::field_list<&DataTableColumnXfer::column_name, &DataTableColumnXfer::column_type>{};
  bool operator==(const DataTableColumnXfer&) const = default;
};

// One cell value of a data table.
struct DataTableValueXfer {
  QVO3_DATA_VARIANT(String, std::string)
  QVO3_DATA_VARIANT(Int, std::int64_t)
  QVO3_DATA_VARIANT(Float64, double)
  QVO3_DATA_VARIANT(Float32, float)
  QVO3_DATA_VARIANT(Bool, bool)
  QVO3_UNIT_VARIANT(Null)
  using Variant = std::variant<String, Int, Float64, Float32, Bool, Null>;
  Variant value;
  bool operator==(const DataTableValueXfer&) const = default;
};

// One cell to insert, update or match.
struct DataTableColumnValueXfer {
  DataTableColumnXfer column;
  DataTableValueXfer value;

  static constexpr auto fields =
      bridgecodec::field_list<&DataTableColumnValueXfer::column, &DataTableColumnValueXfer::value>{};
  bool operator==(const DataTableColumnValueXfer&) const = default;
};

// The rows of a data table. `values` holds the cells row by row, one per
// column in the order of `columns`; the record carries them as the server
// sent them and does not check them against `row_count` (the reader of the
// table does).
struct DataTableXfer {
  DataTableDescriptionXfer table;
  DataTableColumnXfer primary_key_column;
  std::vector<DataTableColumnXfer> columns;
  std::vector<DataTableValueXfer> values;
  std::uint64_t row_count = 0;

  static constexpr auto fields =
      bridgecodec::field_list<&DataTableXfer::table, &DataTableXfer::primary_key_column, &DataTableXfer::columns,
                              &DataTableXfer::values, &DataTableXfer::row_count>{};
  bool operator==(const DataTableXfer&) const = default;
};

using Result_DataTableXfer_SerializableError = Result<DataTableXfer>;
using Result_ColumnDescriptionXfer_SerializableError = Result<ColumnDescriptionXfer>;
using Result_Vec_ColumnDescriptionXfer_SerializableError = Result<std::vector<ColumnDescriptionXfer>>;
using Result_Vec_TableDescriptionXfer_SerializableError = Result<std::vector<TableDescriptionXfer>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec data_tables_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_DATA_TABLES_CODEC_TYPES(X)                       \
  X(QVO3::TableDescriptionXfer)                               \
  X(QVO3::ColumnDescriptionXfer)                              \
  X(QVO3::DataTableDescriptionXfer)                           \
  X(QVO3::DataTableColumnXfer)                                \
  X(QVO3::DataTableValueXfer)                                 \
  X(QVO3::DataTableColumnValueXfer)                           \
  X(QVO3::DataTableXfer)                                      \
  X(QVO3::Result_DataTableXfer_SerializableError)             \
  X(QVO3::Result_ColumnDescriptionXfer_SerializableError)     \
  X(QVO3::Result_Vec_ColumnDescriptionXfer_SerializableError) \
  X(QVO3::Result_Vec_TableDescriptionXfer_SerializableError)
QVO3_DATA_TABLES_CODEC_TYPES(BRIDGECODEC_EXTERN)
