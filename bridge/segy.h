// SEG-Y records of the bridge: the headers a local header parse returns
// (tape label, binary file header, trace headers and what the reader derived
// from them), the reader settings a caller sends, the coded header values as
// enumerations, and the keys of the SEG-Y information attached to a
// geometry. Field order is the wire order; widths and signedness are those of
// the SEG-Y header fields they mirror.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/enumeration.h"
#include "bridge/result.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// ---------------------------------------------------------------------------
// Coded header values. Unit variants in wire order; like-named enumerations of
// the trace header and the binary header stay separate types because their
// orders differ (BinaryGainRecovered has Yes before No, the two correlation
// enumerations No before Yes).

// Trace identification code: the variant at index i is the standard's code
// i - 1; Invalid stands for every code the standard does not define.
#define QVO3_TRACE_ID_CODE_VARIANTS(X)                                                                                \
  X(Other)                                                                                                            \
  X(Unknown) X(TimeDomainSeismic) X(Dead) X(Dummy) X(TimeBreak) X(Uphole) X(Sweep) X(Timing) X(Waterbreak)            \
      X(NearFieldGunSig) X(FarFieldGunSig) X(SeismicPressureSensor) X(MulticomponentVertical)                         \
          X(MulticomponentCrossLine) X(MulticomponentInLine) X(RotatedVertical) X(RotatedTransverse) X(RotatedRadial) \
              X(VibratorReactionMass) X(VibratorBaseplate) X(VibratorEstimatedGroundForce) X(VibratorReference)       \
                  X(TimeVelocityPairs) X(TimeDepthPairs) X(DepthVelocityPairs) X(DepthDomainSeismic)                  \
                      X(GravityPotential) X(EFVertical) X(EFCrossLine) X(EFInLine) X(RotatedEFVertical)               \
                          X(RotatedEFTransverse) X(RotatedEFRadial) X(MFVertical) X(MFCrossLine) X(MFInLine)          \
                              X(RotatedMFVertical) X(RotatedMFTransverse) X(RotatedMFRadial) X(RotatedSensorPitch)    \
                                  X(RotatedSensorRoll) X(RotatedSensorYaw) X(Invalid)
struct TraceIdCode {
  QVO3_UNIT_ENUMERATION(TraceIdCode, QVO3_TRACE_ID_CODE_VARIANTS)
};

#define QVO3_TIME_BASIS_CODE_VARIANTS(X) \
  X(Unspecified) X(Local) X(GreenwichGMT) X(Other) X(CoordinatedUTC) X(GlobalGPS) X(Invalid)
struct TimeBasisCode {
  QVO3_UNIT_ENUMERATION(TimeBasisCode, QVO3_TIME_BASIS_CODE_VARIANTS)
};

#define QVO3_TAPER_TYPE_VARIANTS(X) X(Unspecified) X(Linear) X(Cosine2) X(Other) X(Invalid)
struct TaperType {
  QVO3_UNIT_ENUMERATION(TaperType, QVO3_TAPER_TYPE_VARIANTS)
};

#define QVO3_GAIN_TYPE_VARIANTS(X) X(Unspecified) X(Fixed) X(Binary) X(FloatingPoint) X(Invalid)
struct GainType {
  QVO3_UNIT_ENUMERATION(GainType, QVO3_GAIN_TYPE_VARIANTS)
};

#define QVO3_AMPLITUDE_RECOVERY_METHOD_VARIANTS(X) \
  X(Unspecified) X(None) X(SphericalDivergence) X(Agc) X(Other) X(Invalid)
struct AmplitudeRecoveryMethod {
  QVO3_UNIT_ENUMERATION(AmplitudeRecoveryMethod, QVO3_AMPLITUDE_RECOVERY_METHOD_VARIANTS)
};

#define QVO3_BINARY_GAIN_RECOVERED_VARIANTS(X) X(Unspecified) X(Yes) X(No) X(Invalid)
struct BinaryGainRecovered {
  QVO3_UNIT_ENUMERATION(BinaryGainRecovered, QVO3_BINARY_GAIN_RECOVERED_VARIANTS)
};

#define QVO3_COORDINATE_UNITS_VARIANTS(X) \
  X(Unspecified) X(Length) X(SecondsOfArc) X(DegreesDecimal) X(DegreesMinutesSeconds) X(Invalid)
struct CoordinateUnits {
  QVO3_UNIT_ENUMERATION(CoordinateUnits, QVO3_COORDINATE_UNITS_VARIANTS)
};

#define QVO3_CORRELATED_VARIANTS(X) X(Unspecified) X(No) X(Yes) X(Invalid)
struct Correlated {
  QVO3_UNIT_ENUMERATION(Correlated, QVO3_CORRELATED_VARIANTS)
};

struct CorrelatedDataTraces {
  QVO3_UNIT_ENUMERATION(CorrelatedDataTraces, QVO3_CORRELATED_VARIANTS)
};

#define QVO3_DATA_USE_VARIANTS(X) X(Unspecified) X(Production) X(Test) X(Invalid)
struct DataUse {
  QVO3_UNIT_ENUMERATION(DataUse, QVO3_DATA_USE_VARIANTS)
};

#define QVO3_IMPULSE_SIGNAL_POLARITY_VARIANTS(X) \
  X(Unspecified) X(IncreasePressureMinus) X(IncreasePressurePlus) X(Invalid)
struct ImpulseSignalPolarity {
  QVO3_UNIT_ENUMERATION(ImpulseSignalPolarity, QVO3_IMPULSE_SIGNAL_POLARITY_VARIANTS)
};

#define QVO3_MEASUREMENT_SYSTEM_VARIANTS(X) X(Unspecified) X(Meters) X(Feet) X(Invalid)
struct MeasurementSystem {
  QVO3_UNIT_ENUMERATION(MeasurementSystem, QVO3_MEASUREMENT_SYSTEM_VARIANTS)
};

#define QVO3_OVER_TRAVEL_VARIANTS(X) X(Unspecified) X(Up) X(Down) X(Invalid)
struct OverTravel {
  QVO3_UNIT_ENUMERATION(OverTravel, QVO3_OVER_TRAVEL_VARIANTS)
};

// Fixed length trace flag: no unspecified and no invalid value.
#define QVO3_FIXED_LENGTH_TRACES_VARIANTS(X) X(Yes) X(No)
struct FixedLengthTraces {
  QVO3_UNIT_ENUMERATION(FixedLengthTraces, QVO3_FIXED_LENGTH_TRACES_VARIANTS)
};

#define QVO3_SAMPLE_FORMAT_CODE_VARIANTS(X)                                                                     \
  X(IbmFloat32)                                                                                                 \
  X(Int32) X(Int16) X(FixPoint32) X(Float32) X(Float64) X(Int24) X(Int8) X(Int64) X(UInt32) X(UInt16) X(UInt64) \
      X(UInt24) X(UInt8)
struct SampleFormatCode {
  QVO3_UNIT_ENUMERATION(SampleFormatCode, QVO3_SAMPLE_FORMAT_CODE_VARIANTS)
};

#define QVO3_TRACE_SORTING_CODE_VARIANTS(X)                                                          \
  X(Other)                                                                                           \
  X(Unknown) X(AsRec) X(CDPEnsemble) X(SingleFoldContinuous) X(HorizontalStack) X(CommonSourcePoint) \
      X(CommonReceiverPoint) X(CommonOffsetPoint) X(CommonMidPoint) X(CommonConversionPoint) X(Invalid)
struct TraceSortingCode {
  QVO3_UNIT_ENUMERATION(TraceSortingCode, QVO3_TRACE_SORTING_CODE_VARIANTS)
};

#define QVO3_SWEEP_TYPE_VARIANTS(X) X(Unspecified) X(Linear) X(Parabolic) X(Exponential) X(Other) X(Invalid)
// The binary header's sweep type code.
struct SweepTypeCode {
  QVO3_UNIT_ENUMERATION(SweepTypeCode, QVO3_SWEEP_TYPE_VARIANTS)
};
// The trace header's sweep type.
struct SweepType {
  QVO3_UNIT_ENUMERATION(SweepType, QVO3_SWEEP_TYPE_VARIANTS)
};

// Phase ranges of the vibratory polarity, named by their lower bound in degrees.
#define QVO3_VIBRATORY_POLARITY_CODE_VARIANTS(X) \
  X(Unspecified) X(From338) X(From23) X(From68) X(From113) X(From158) X(From203) X(From248) X(From293) X(Invalid)
struct VibratoryPolarityCode {
  QVO3_UNIT_ENUMERATION(VibratoryPolarityCode, QVO3_VIBRATORY_POLARITY_CODE_VARIANTS)
};

#define QVO3_MEASUREMENT_UNIT_VARIANTS(X)                                                                           \
  X(Other)                                                                                                          \
  X(Unknown) X(Pascal) X(Volts) X(Millivolts) X(Amperes) X(Meters) X(MetersPerSecond) X(MetersPerSecond2) X(Newton) \
      X(Watt) X(Invalid)
struct TraceValueUnit {
  QVO3_UNIT_ENUMERATION(TraceValueUnit, QVO3_MEASUREMENT_UNIT_VARIANTS)
};
struct TransductionUnits {
  QVO3_UNIT_ENUMERATION(TransductionUnits, QVO3_MEASUREMENT_UNIT_VARIANTS)
};

#define QVO3_SOURCE_TYPE_VARIANTS(X)                                                                       \
  X(Unknown)                                                                                               \
  X(VibratoryVertical) X(VibratoryCrossLine) X(VibratoryInLine) X(ImpulsiveVertical) X(ImpulsiveCrossLine) \
      X(ImpulsiveInLine) X(DistributedImpulsiveVertical) X(DistributedImpulsiveCrossLine)                  \
          X(DistributedImpulsiveInLine) X(Invalid)
struct SourceType {
  QVO3_UNIT_ENUMERATION(SourceType, QVO3_SOURCE_TYPE_VARIANTS)
};

#define QVO3_SOURCE_MEASUREMENT_UNIT_VARIANTS(X) \
  X(Other) X(Unknown) X(Joule) X(KiloWatt) X(Pascal) X(Bar) X(BarMeter) X(Newton) X(Kilograms) X(Invalid)
struct SourceMeasurementUnit {
  QVO3_UNIT_ENUMERATION(SourceMeasurementUnit, QVO3_SOURCE_MEASUREMENT_UNIT_VARIANTS)
};

// Reader settings.
#define QVO3_DIMENSIONALITY_VARIANTS(X) X(TwoD) X(ThreeD) X(FourD)
struct Dimensionality {
  QVO3_UNIT_ENUMERATION(Dimensionality, QVO3_DIMENSIONALITY_VARIANTS)
};

#define QVO3_ORDER_TRACE_BY_VARIANTS(X) \
  X(Default) X(TraceSequenceOnLine) X(TraceSequenceInFile) X(FieldRecordNo) X(TraceNo) X(TraceNoInEnsemble)
struct OrderTraceBy {
  QVO3_UNIT_ENUMERATION(OrderTraceBy, QVO3_ORDER_TRACE_BY_VARIANTS)
};

// Keys of the SEG-Y information attached to a geometry. A file has any
// number of extended textual headers, so their key carries the header's
// number (counted from 0).
struct SegyAttributeKey {
  QVO3_UNIT_VARIANT(SampleInterval)
  QVO3_UNIT_VARIANT(MaxTraceLength)
  QVO3_UNIT_VARIANT(TextHeader)
  QVO3_UNIT_VARIANT(BinaryHeader)
  QVO3_UNIT_VARIANT(VolumeLabel)
  QVO3_UNIT_VARIANT(SegySettings)
  QVO3_DATA_VARIANT(ExtraTextHeader, std::uint16_t)
  using Variant = std::variant<SampleInterval, MaxTraceLength, TextHeader, BinaryHeader, VolumeLabel, SegySettings,
                               ExtraTextHeader>;
  Variant value;
  bool operator==(const SegyAttributeKey&) const = default;
};

// ---------------------------------------------------------------------------
// Header records

// The storage unit label in front of a tape file: 106 bytes on the wire. The
// text fields hold the label's characters as they stand in the file.
struct TapeLabel {
  std::array<std::uint8_t, 4> storage_unit_seq_no{};
  std::array<std::uint8_t, 5> segy_revision_no{};
  std::array<std::uint8_t, 6> storage_unit_structure{};
  std::array<std::uint8_t, 4> binding_number{};
  std::uint32_t max_block_size = 0;  // the label's ten digits as a number
  std::array<std::uint8_t, 10> producing_organisation_code{};
  std::array<std::uint8_t, 11> creation_date{};
  std::array<std::uint8_t, 12> serial_number{};
  std::array<std::uint8_t, 12> external_label{};
  std::array<std::uint8_t, 24> recording_entity{};
  std::array<std::uint8_t, 14> extra{};

  static constexpr auto fields =
      bridgecodec::field_list<&TapeLabel::storage_unit_seq_no, &TapeLabel::segy_revision_no,
                              &TapeLabel::storage_unit_structure, &TapeLabel::binding_number,
                              &TapeLabel::max_block_size, &TapeLabel::producing_organisation_code,
                              &TapeLabel::creation_date, &TapeLabel::serial_number, &TapeLabel::external_label,
                              &TapeLabel::recording_entity, &TapeLabel::extra>{};
  bool operator==(const TapeLabel&) const = default;
};

// The binary file header (bytes 3201 to 3600 of a file), its fields in the
// standard's order.
struct BinHeader {
  std::uint32_t job_id = 0;
  std::uint32_t line_number = 0;
  std::uint32_t reel_number = 0;
  std::uint16_t no_traces = 0;
  std::uint16_t no_aux_traces = 0;
  std::uint16_t sample_interval = 0;
  std::uint16_t sample_interval_original = 0;
  std::uint16_t no_samples = 0;
  std::uint16_t no_samples_original = 0;
  SampleFormatCode sample_format_code;
  std::uint16_t ensemble_fold = 0;
  TraceSortingCode sorting_code;
  std::uint16_t vertical_sum = 0;
  std::uint16_t sweep_frequency_start = 0;
  std::uint16_t sweep_frequency_end = 0;
  std::uint16_t sweep_length = 0;
  SweepTypeCode sweep_type;
  std::uint16_t sweep_channel_trace_no = 0;
  std::uint16_t sweep_taper_at_start = 0;
  std::uint16_t sweep_taper_at_end = 0;
  TaperType taper_type;
  CorrelatedDataTraces correlated_traces;
  BinaryGainRecovered binary_gain_recovered;
  AmplitudeRecoveryMethod amplitude_recovery_method;
  MeasurementSystem measurement_system;
  ImpulseSignalPolarity impulse_signal_polarity;
  VibratoryPolarityCode vibratory_polarity_code;
  std::array<std::uint8_t, 2> segy_revision_number{};  // major, minor
  FixedLengthTraces fixed_length_trace_flag;
  std::uint32_t extended_header_count = 0;
  TimeBasisCode time_basis_code;
  bool binary_flag_direction_is_le = false;  // the file's binary values are little-endian

  static constexpr auto fields = bridgecodec::field_list<
      &BinHeader::job_id, &BinHeader::line_number, &BinHeader::reel_number, &BinHeader::no_traces,
      &BinHeader::no_aux_traces, &BinHeader::sample_interval, &BinHeader::sample_interval_original,
      &BinHeader::no_samples, &BinHeader::no_samples_original, &BinHeader::sample_format_code,
      &BinHeader::ensemble_fold, &BinHeader::sorting_code, &BinHeader::vertical_sum, &BinHeader::sweep_frequency_start,
      &BinHeader::sweep_frequency_end, &BinHeader::sweep_length, &BinHeader::sweep_type,
      &BinHeader::sweep_channel_trace_no, &BinHeader::sweep_taper_at_start, &BinHeader::sweep_taper_at_end,
      &BinHeader::taper_type, &BinHeader::correlated_traces, &BinHeader::binary_gain_recovered,
      &BinHeader::amplitude_recovery_method, &BinHeader::measurement_system, &BinHeader::impulse_signal_polarity,
      &BinHeader::vibratory_polarity_code, &BinHeader::segy_revision_number, &BinHeader::fixed_length_trace_flag,
      &BinHeader::extended_header_count, &BinHeader::time_basis_code, &BinHeader::binary_flag_direction_is_le>{};
  bool operator==(const BinHeader&) const = default;
};

// The 240-byte header of one trace, its fields in the standard's order: the
// 4-byte fields signed, the 2-byte fields unsigned except the elevation and
// coordinate scalars. 266 bytes on the wire.
struct TraceHeader {
  std::int32_t trace_sequence_on_line = 0;
  std::int32_t trace_sequence_in_file = 0;
  std::int32_t field_record_no = 0;
  std::int32_t trace_no = 0;
  std::int32_t energy_source_point_no = 0;
  std::int32_t ensemble_no = 0;
  std::int32_t trace_no_in_ensemble = 0;
  TraceIdCode trace_identification_code;
  std::uint16_t no_v_summed_traces = 0;
  std::uint16_t no_h_stacked_traces = 0;
  DataUse data_use;
  std::int32_t source_to_receiver_distance = 0;
  std::int32_t elevation_of_receiver_group = 0;
  std::int32_t surface_elevation_of_source = 0;
  std::int32_t source_depth = 0;
  std::int32_t datum_elevation_of_receiver_group = 0;
  std::int32_t datum_elevation_of_source = 0;
  std::int32_t water_column_height_at_source = 0;
  std::int32_t water_column_height_at_group = 0;
  std::int16_t elevation_scalar = 0;
  std::int16_t coordinate_scalar = 0;
  std::int32_t source_x = 0;
  std::int32_t source_y = 0;
  std::int32_t receiver_group_x = 0;
  std::int32_t receiver_group_y = 0;
  CoordinateUnits coordinate_units;
  std::uint16_t weathing_velocity = 0;
  std::uint16_t sub_weathering_velocity = 0;
  std::uint16_t uphole_time_at_source = 0;
  std::uint16_t uphole_time_at_group = 0;
  std::uint16_t source_static_correction = 0;
  std::uint16_t group_static_correction = 0;
  std::uint16_t total_static_applied = 0;
  std::uint16_t lag_time_a = 0;
  std::uint16_t lag_time_b = 0;
  std::uint16_t delay_recording_time = 0;
  std::uint16_t mute_time_start = 0;
  std::uint16_t mute_time_end = 0;
  std::uint16_t no_samples_in_trace = 0;
  std::uint16_t sample_interval_of_trace = 0;
  GainType gain_type;
  std::uint16_t instrument_gain_constant = 0;
  std::uint16_t instrument_initial_gain = 0;
  Correlated correlated;
  std::uint16_t sweep_frequency_at_start = 0;
  std::uint16_t sweep_frequency_at_end = 0;
  std::uint16_t sweep_length = 0;
  SweepType sweep_type;
  std::uint16_t sweep_trace_taper_length_at_start = 0;
  std::uint16_t sweep_trace_taper_length_at_end = 0;
  TaperType taper_type;
  std::uint16_t alias_filter_frequency = 0;
  std::uint16_t alias_filter_slope = 0;
  std::uint16_t notch_filter_frequency = 0;
  std::uint16_t notch_filter_slope = 0;
  std::uint16_t low_cut_frequency = 0;
  std::uint16_t high_cut_frequency = 0;
  std::uint16_t low_cut_slope = 0;
  std::uint16_t high_cut_slope = 0;
  std::uint16_t year_recorded = 0;
  std::uint16_t day_of_year = 0;
  std::uint16_t hour_of_day = 0;
  std::uint16_t minute_of_hour = 0;
  std::uint16_t second_of_minute = 0;
  TimeBasisCode time_base_code;
  std::uint16_t trace_weighting_factor = 0;
  std::uint16_t geophone_group_number_roll_pos1 = 0;
  std::uint16_t geophone_group_number_first_trace_orig_field = 0;
  std::uint16_t geophone_group_number_last_trace_orig_field = 0;
  std::uint16_t gap_size = 0;
  OverTravel over_travel;
  std::int32_t x_ensemble = 0;
  std::int32_t y_ensemble = 0;
  std::int32_t inline_no = 0;
  std::int32_t crossline_no = 0;
  std::int32_t shot_point_no = 0;
  std::uint16_t shot_point_scalar = 0;  // unsigned, unlike the two coordinate scalars
  TraceValueUnit trace_value_measurement_unit;
  std::int32_t transduction_constant_mantissa = 0;
  std::uint16_t transduction_constant_power = 0;
  TransductionUnits transduction_units;
  std::uint16_t trace_identifier = 0;
  std::uint16_t time_scalar_trace_header = 0;
  SourceType source_type;
  std::uint16_t source_energy_direction_v = 0;
  std::uint16_t source_energy_direction_il = 0;
  std::uint16_t source_energy_direction_xl = 0;
  std::int32_t source_measurement_mantissa = 0;
  std::uint16_t source_measurement_exponent = 0;
  SourceMeasurementUnit source_measurement_unit;
  std::array<std::uint8_t, 8> trace_name{};

  static constexpr auto fields = bridgecodec::field_list<
      &TraceHeader::trace_sequence_on_line, &TraceHeader::trace_sequence_in_file, &TraceHeader::field_record_no,
      &TraceHeader::trace_no, &TraceHeader::energy_source_point_no, &TraceHeader::ensemble_no,
      &TraceHeader::trace_no_in_ensemble, &TraceHeader::trace_identification_code, &TraceHeader::no_v_summed_traces,
      &TraceHeader::no_h_stacked_traces, &TraceHeader::data_use, &TraceHeader::source_to_receiver_distance,
      &TraceHeader::elevation_of_receiver_group, &TraceHeader::surface_elevation_of_source, &TraceHeader::source_depth,
      &TraceHeader::datum_elevation_of_receiver_group, &TraceHeader::datum_elevation_of_source,
      &TraceHeader::water_column_height_at_source, &TraceHeader::water_column_height_at_group,
      &TraceHeader::elevation_scalar, &TraceHeader::coordinate_scalar, &TraceHeader::source_x, &TraceHeader::source_y,
      &TraceHeader::receiver_group_x, &TraceHeader::receiver_group_y, &TraceHeader::coordinate_units,
      &TraceHeader::weathing_velocity, &TraceHeader::sub_weathering_velocity, &TraceHeader::uphole_time_at_source,
      &TraceHeader::uphole_time_at_group, &TraceHeader::source_static_correction, &TraceHeader::group_static_correction,
      &TraceHeader::total_static_applied, &TraceHeader::lag_time_a, &TraceHeader::lag_time_b,
      &TraceHeader::delay_recording_time, &TraceHeader::mute_time_start, &TraceHeader::mute_time_end,
      &TraceHeader::no_samples_in_trace, &TraceHeader::sample_interval_of_trace, &TraceHeader::gain_type,
      &TraceHeader::instrument_gain_constant, &TraceHeader::instrument_initial_gain, &TraceHeader::correlated,
      &TraceHeader::sweep_frequency_at_start, &TraceHeader::sweep_frequency_at_end, &TraceHeader::sweep_length,
      &TraceHeader::sweep_type, &TraceHeader::sweep_trace_taper_length_at_start,
      &TraceHeader::sweep_trace_taper_length_at_end, &TraceHeader::taper_type, &TraceHeader::alias_filter_frequency,
      &TraceHeader::alias_filter_slope, &TraceHeader::notch_filter_frequency, &TraceHeader::notch_filter_slope,
      &TraceHeader::low_cut_frequency, &TraceHeader::high_cut_frequency, &TraceHeader::low_cut_slope,
      &TraceHeader::high_cut_slope, &TraceHeader::year_recorded, &TraceHeader::day_of_year, &TraceHeader::hour_of_day,
      &TraceHeader::minute_of_hour, &TraceHeader::second_of_minute, &TraceHeader::time_base_code,
      &TraceHeader::trace_weighting_factor, &TraceHeader::geophone_group_number_roll_pos1,
      &TraceHeader::geophone_group_number_first_trace_orig_field,
      &TraceHeader::geophone_group_number_last_trace_orig_field, &TraceHeader::gap_size, &TraceHeader::over_travel,
      &TraceHeader::x_ensemble, &TraceHeader::y_ensemble, &TraceHeader::inline_no, &TraceHeader::crossline_no,
      &TraceHeader::shot_point_no, &TraceHeader::shot_point_scalar, &TraceHeader::trace_value_measurement_unit,
      &TraceHeader::transduction_constant_mantissa, &TraceHeader::transduction_constant_power,
      &TraceHeader::transduction_units, &TraceHeader::trace_identifier, &TraceHeader::time_scalar_trace_header,
      &TraceHeader::source_type, &TraceHeader::source_energy_direction_v, &TraceHeader::source_energy_direction_il,
      &TraceHeader::source_energy_direction_xl, &TraceHeader::source_measurement_mantissa,
      &TraceHeader::source_measurement_exponent, &TraceHeader::source_measurement_unit, &TraceHeader::trace_name>{};
  bool operator==(const TraceHeader&) const = default;
};

// Positions in the trace list (counted from 0) of the traces with the
// smallest and with the largest value of one header field, in that order.
using TraceIndexRange = std::pair<std::uint64_t, std::uint64_t>;

// What a local SEG-Y header parse returns. The index ranges are positions
// in `trace_data` as the reader found them; a consumer checks them against
// the list before it indexes with them.
struct QvoSegyHeader {
  std::optional<TapeLabel> tape_label;
  std::string text_header;  // the textual file header, its lines joined by "\n"
  BinHeader bin_header;
  std::vector<std::string> extended_text_headers;
  std::vector<TraceHeader> trace_data;  // in file order
  std::optional<TraceIndexRange> xline_min_max_idx;
  std::optional<TraceIndexRange> inline_min_max_idx;
  std::optional<TraceIndexRange> x_ensemble_min_max_idx;
  std::optional<TraceIndexRange> y_ensemble_min_max_idx;
  // The grid's in-plane vectors (v from one inline to the next, u from one
  // crossline to the next); zero, and `recalculated_origin` absent, when the
  // reader could not derive the grid from the traces.
  Point_f64 v;
  Point_f64 u;
  std::optional<Point_f64> recalculated_origin;
  std::string bin_header_text;  // the binary header as readable text
  std::string property_name;    // where the trace samples are stored ("trace_data")

  static constexpr auto fields =
      bridgecodec::field_list<&QvoSegyHeader::tape_label, &QvoSegyHeader::text_header, &QvoSegyHeader::bin_header,
                              &QvoSegyHeader::extended_text_headers, &QvoSegyHeader::trace_data,
                              &QvoSegyHeader::xline_min_max_idx, &QvoSegyHeader::inline_min_max_idx,
                              &QvoSegyHeader::x_ensemble_min_max_idx, &QvoSegyHeader::y_ensemble_min_max_idx,
                              &QvoSegyHeader::v, &QvoSegyHeader::u, &QvoSegyHeader::recalculated_origin,
                              &QvoSegyHeader::bin_header_text, &QvoSegyHeader::property_name>{};
  bool operator==(const QvoSegyHeader&) const = default;
};

// The SEG-Y reader's settings; everything but the kind of data set and the
// trace order may be left to the reader. Byte indices point into the 240-byte
// trace header.
struct SegySettingsXfer {
  Dimensionality dimensionality;
  std::optional<double> override_default_ztime_unit;
  std::optional<std::string> navigation_file;  // of a 2-D line
  OrderTraceBy order_trace_by;
  std::optional<bool> override_to_le;  // the binary values are little-endian when true
  std::optional<SampleFormatCode> override_trace_format;
  std::optional<SampleFormatCode> override_coordinate_format;
  std::optional<TraceIdCode> override_z_axis_domain;
  std::optional<MeasurementSystem> override_trace_depth_unit;
  std::optional<MeasurementSystem> override_coordinate_unit;
  std::optional<double> override_coordinate_scaling;
  std::optional<std::uint32_t> inline_no_bidx;
  std::optional<std::uint32_t> crossline_no_bidx;
  std::optional<std::uint32_t> x_ensemble_bidx;
  std::optional<std::uint32_t> y_ensemble_bidx;
  std::optional<std::uint32_t> step_by;  // read every n-th trace
  std::optional<std::array<std::int32_t, 2>> inline_min_max;
  std::optional<std::array<std::int32_t, 2>> crossline_min_max;
  std::optional<std::array<double, 3>> override_origin;
  std::optional<std::int32_t> override_dim_x;
  std::optional<std::int32_t> override_dim_y;
  std::optional<std::int32_t> override_dim_z;
  std::optional<std::array<double, 3>> override_u;
  std::optional<std::array<double, 3>> override_v;
  std::optional<double> override_sample_interval;

  static constexpr auto fields = bridgecodec::field_list<
      &SegySettingsXfer::dimensionality, &SegySettingsXfer::override_default_ztime_unit,
      &SegySettingsXfer::navigation_file, &SegySettingsXfer::order_trace_by, &SegySettingsXfer::override_to_le,
      &SegySettingsXfer::override_trace_format, &SegySettingsXfer::override_coordinate_format,
      &SegySettingsXfer::override_z_axis_domain, &SegySettingsXfer::override_trace_depth_unit,
      &SegySettingsXfer::override_coordinate_unit, &SegySettingsXfer::override_coordinate_scaling,
      &SegySettingsXfer::inline_no_bidx, &SegySettingsXfer::crossline_no_bidx, &SegySettingsXfer::x_ensemble_bidx,
      &SegySettingsXfer::y_ensemble_bidx, &SegySettingsXfer::step_by, &SegySettingsXfer::inline_min_max,
      &SegySettingsXfer::crossline_min_max, &SegySettingsXfer::override_origin, &SegySettingsXfer::override_dim_x,
      &SegySettingsXfer::override_dim_y, &SegySettingsXfer::override_dim_z, &SegySettingsXfer::override_u,
      &SegySettingsXfer::override_v, &SegySettingsXfer::override_sample_interval>{};
  bool operator==(const SegySettingsXfer&) const = default;
};

using Result_QvoSegyHeader_SerializableError = Result<QvoSegyHeader>;

}  // namespace QVO3

// The records and enumerations of this header whose codec segy_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_SEGY_CODEC_TYPES(X)   \
  X(QVO3::TraceIdCode)             \
  X(QVO3::TimeBasisCode)           \
  X(QVO3::TaperType)               \
  X(QVO3::GainType)                \
  X(QVO3::AmplitudeRecoveryMethod) \
  X(QVO3::BinaryGainRecovered)     \
  X(QVO3::CoordinateUnits)         \
  X(QVO3::Correlated)              \
  X(QVO3::CorrelatedDataTraces)    \
  X(QVO3::DataUse)                 \
  X(QVO3::ImpulseSignalPolarity)   \
  X(QVO3::MeasurementSystem)       \
  X(QVO3::OverTravel)              \
  X(QVO3::FixedLengthTraces)       \
  X(QVO3::SampleFormatCode)        \
  X(QVO3::TraceSortingCode)        \
  X(QVO3::SweepTypeCode)           \
  X(QVO3::SweepType)               \
  X(QVO3::VibratoryPolarityCode)   \
  X(QVO3::TraceValueUnit)          \
  X(QVO3::TransductionUnits)       \
  X(QVO3::SourceType)              \
  X(QVO3::SourceMeasurementUnit)   \
  X(QVO3::Dimensionality)          \
  X(QVO3::OrderTraceBy)            \
  X(QVO3::SegyAttributeKey)        \
  X(QVO3::TapeLabel)               \
  X(QVO3::BinHeader)               \
  X(QVO3::TraceHeader)             \
  X(QVO3::QvoSegyHeader)           \
  X(QVO3::SegySettingsXfer)        \
  X(QVO3::Result_QvoSegyHeader_SerializableError)
QVO3_SEGY_CODEC_TYPES(BRIDGECODEC_EXTERN)
