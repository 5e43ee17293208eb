// Data tables on the stable connection: listing the tables, reading a
// table's cells, inserting, updating and deleting records, with the
// conversions of data-table records between the wire and the bridge.
#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/base/conversion_fault.h"
#include "core/client/feature_class_records.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/stable_operation.h"
#include "core/network/wire/stubs/qvo_stable_data_table_api.stubs.h"

namespace qvo::client {
namespace records {

QVO3::DbPropertyDataTypeXfer db_property_data_type_from_wire(std::int32_t code) {
  return same_index_or_unknown<QVO3::DbPropertyDataTypeXfer>(code, kStableTypesTarget,
                                                             "Unknown enum variant for DbPropertyDataTypeXfer");
}

wire::DbPropertyDataType db_property_data_type_to_wire(const QVO3::DbPropertyDataTypeXfer& type) {
  return static_cast<wire::DbPropertyDataType>(sendable_index(type));
}

wire::DataTableDescription to_wire(QVO3::DataTableDescriptionXfer&& table) {
  wire::DataTableDescription out;
  out.set_table_name(std::move(table.table_name));
  out.set_schema_name(std::move(table.schema_name));
  return out;
}

static QVO3::DataTableDescriptionXfer from_wire(wire::DataTableDescription&& table) {
  QVO3::DataTableDescriptionXfer out;
  out.table_name = std::move(*table.mutable_table_name());
  out.schema_name = std::move(*table.mutable_schema_name());
  return out;
}

QVO3::DataTableColumnXfer from_wire(wire::DataTableColumn&& column) {
  QVO3::DataTableColumnXfer out;
  out.column_name = std::move(*column.mutable_column_name());
  out.column_type = db_property_data_type_from_wire(column.column_type());
  return out;
}

wire::DataTableColumn to_wire(QVO3::DataTableColumnXfer&& column) {
  wire::DataTableColumn out;
  out.set_column_type(db_property_data_type_to_wire(column.column_type));
  out.set_column_name(std::move(column.column_name));
  return out;
}

// The two sides number the kinds of a cell differently: the conversion goes
// by kind.
QVO3::DataTableValueXfer from_wire(wire::DataTableValue&& value) {
  using V = QVO3::DataTableValueXfer;
  V out;
  switch (value.value_case()) {
    case wire::DataTableValue::kBool:
      out.value = V::Bool{value.bool_()};
      break;
    case wire::DataTableValue::kInt:
      out.value = V::Int{value.int_()};
      break;
    case wire::DataTableValue::kFloat64:
      out.value = V::Float64{value.float64()};
      break;
    case wire::DataTableValue::kString:
      out.value = V::String{std::move(*value.mutable_string())};
      break;
    case wire::DataTableValue::kFloat32:
      out.value = V::Float32{value.float32()};
      break;
    case wire::DataTableValue::VALUE_NOT_SET:
      out.value = V::Null{};
      break;
  }
  return out;
}

wire::DataTableValue to_wire(QVO3::DataTableValueXfer&& value) {
  using V = QVO3::DataTableValueXfer;
  wire::DataTableValue out;
  std::visit(
      [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, V::String>) out.set_string(std::move(v.value));
        if constexpr (std::is_same_v<T, V::Int>) out.set_int_(v.value);
        if constexpr (std::is_same_v<T, V::Float64>) out.set_float64(v.value);
        if constexpr (std::is_same_v<T, V::Float32>) out.set_float32(v.value);
        if constexpr (std::is_same_v<T, V::Bool>) out.set_bool_(v.value);
        // Null: no case set.
      },
      value.value);
  return out;
}

QVO3::DataTableColumnValueXfer from_wire(wire::DataTableColumnValue&& column_value) {
  QVO3::DataTableColumnValueXfer out;
  if (!column_value.has_column()) throw ConversionFault("column field is set");
  out.column = from_wire(std::move(*column_value.mutable_column()));
  if (!column_value.has_value()) throw ConversionFault("value field is set");
  out.value = from_wire(std::move(*column_value.mutable_value()));
  return out;
}

wire::DataTableColumnValue to_wire(QVO3::DataTableColumnValueXfer&& column_value) {
  wire::DataTableColumnValue out;
  *out.mutable_column() = to_wire(std::move(column_value.column));
  // Always present, an empty message for a null cell.
  *out.mutable_value() = to_wire(std::move(column_value.value));
  return out;
}

QVO3::DataTableXfer from_wire(wire::DataTable&& table) {
  if (!table.has_table()) throw ConversionFault("table field is set");
  if (!table.has_primary_key_column()) throw ConversionFault("primary_key_column field is set");
  // The cells are read as row_count rows of one cell per column: an answer
  // with more or fewer cells cannot be read that way and is refused rather
  // than handed on to readers that would index past its end.
  const std::uint64_t rows = table.row_count();
  const auto columns = static_cast<std::uint64_t>(table.columns_size());
  const auto cells = static_cast<std::uint64_t>(table.values_size());
  const bool fits = columns == 0
                        ? cells == 0
                        : rows <= std::numeric_limits<std::uint64_t>::max() / columns && rows * columns == cells;
  if (!fits) {
    throw ConversionFault(fmt::format("Table answer holds {} values, but {} rows of {} columns need rows x columns",
                                      cells, rows, columns));
  }
  QVO3::DataTableXfer out;
  out.table = from_wire(std::move(*table.mutable_table()));
  out.primary_key_column = from_wire(std::move(*table.mutable_primary_key_column()));
  out.columns.reserve(columns);  // already in memory
  for (auto& c : *table.mutable_columns()) out.columns.push_back(from_wire(std::move(c)));
  out.values.reserve(cells);
  for (auto& v : *table.mutable_values()) out.values.push_back(from_wire(std::move(v)));
  out.row_count = rows;
  return out;
}

}  // namespace records

// --- Operations ----------------------------------------------------------------

Outcome<std::vector<QVO3::TableDescriptionXfer>> QvoStableClient::list_all_tables() {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_all_tables");
  return stable::collect(data_table_api().list_all_tables(wire::Void()),
                         [](wire::TableDescription&& t) { return records::from_wire(std::move(t)); });
}

Outcome<QVO3::DataTableXfer> QvoStableClient::get_table_values(QVO3::DataTableDescriptionXfer table,
                                                               std::vector<QVO3::DataTableColumnXfer> columns) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_table_values");
  wire::GetTableValuesRequest request;
  for (auto& c : columns) *request.add_columns() = records::to_wire(std::move(c));
  *request.mutable_table() = records::to_wire(std::move(table));
  return stable::unary(data_table_api().get_table_values(request),
                       [](wire::DataTable&& t) { return records::from_wire(std::move(t)); });
}

Outcome<Ok> QvoStableClient::insert_record(QVO3::DataTableDescriptionXfer table,
                                           std::vector<QVO3::DataTableColumnValueXfer> values) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "insert_record");
  wire::InsertRecordRequest request;
  for (auto& v : values) *request.add_values() = records::to_wire(std::move(v));
  *request.mutable_table() = records::to_wire(std::move(table));
  return stable::unary(data_table_api().insert_record(request));
}

Outcome<Ok> QvoStableClient::update_table_values(QVO3::DataTableDescriptionXfer table,
                                                 std::vector<QVO3::DataTableColumnValueXfer> values,
                                                 QVO3::DataTableColumnValueXfer key) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "update_table_values");
  wire::UpdateTableValuesRequest request;
  // The values first, then the key: a value that cannot be sent is the one
  // reported.
  for (auto& v : values) *request.add_values() = records::to_wire(std::move(v));
  *request.mutable_key() = records::to_wire(std::move(key));
  *request.mutable_table() = records::to_wire(std::move(table));
  return stable::unary(data_table_api().update_table_values(request));
}

Outcome<Ok> QvoStableClient::delete_record(QVO3::DataTableDescriptionXfer table, QVO3::DataTableColumnValueXfer key) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "delete_record");
  wire::DeleteRecordRequest request;
  *request.mutable_key() = records::to_wire(std::move(key));
  *request.mutable_table() = records::to_wire(std::move(table));
  return stable::unary(data_table_api().delete_record(request));
}

}  // namespace qvo::client
