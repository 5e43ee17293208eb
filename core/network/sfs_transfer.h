// Features as SFS simple-feature text, moved in chunks: the uploads that
// create or update a feature (UploadNewFeatureFromSfs, UpdateFeatureFromSfs)
// and the download (DownloadFeatureAsSfs).
//
// An SFS transfer carries three lists of files: geometry texts, property
// files and image files. Every chunk names its list by chunk type and its
// file by chunk number, the file's position in its list counted from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/network/call_layer.h"
#include "core/base/status.h"
#include "core/network/wire/buffers.pb.h"
#include "core/network/wire/common.pb.h"
#include "core/network/wire/features.pb.h"
#include "core/network/wire/transfers.pb.h"

namespace qvo::net {

// Largest chunk of one file in an upload.
inline constexpr std::size_t kSfsChunkBytes = 1'000'000;

// Most files of one chunk type that a download may number (0 to 65,535).
// A chunk number makes the client create every lower-numbered file, so the
// server's number alone must not decide how much is allocated. A feature's
// subfeatures stay far below this; the empty geometry texts it permits
// take about 13 MB at most.
inline constexpr std::uint64_t kMaxSfsFilesPerChunkType = 65'536;

// The data of an SFS upload. An absent entry and an empty one both send
// nothing, but keep their position, so the chunk numbers after them do not
// shift.
struct SfsFiles {
  std::vector<std::optional<std::string>> geometries;  // GeometryChunk
  std::vector<std::optional<std::string>> properties;  // PropertyChunk
  std::vector<std::optional<std::string>> images;      // ImageData
};

// The chunks of `files` in sending order: every geometry text, then every
// property file, then every image file, each cut into chunks of at most
// kSfsChunkBytes. `files` must outlive the cutter.
class SfsChunks {
 public:
  explicit SfsChunks(const SfsFiles& files) : files_(&files) {}
  explicit SfsChunks(SfsFiles&&) = delete;
  std::optional<wire::Buffer> next();

 private:
  const SfsFiles* files_;
  int list_ = 0;
  std::size_t entry_ = 0;
  std::size_t offset_ = 0;
};

// The request messages of one SFS upload: the header, then one `buffer`
// per chunk. `Req` is UploadNewFeatureFromSfsRequest or
// UpdateFeatureFromSfsRequest.
template <class Req>
class SfsUploadMessages {
 public:
  SfsUploadMessages(typename Req::Header header, const SfsFiles& files)
      : header_(std::move(header)), chunks_(files) {}
  SfsUploadMessages(typename Req::Header, SfsFiles&&) = delete;

  std::optional<Req> next() {
    Req message;
    if (header_) {
      *message.mutable_header() = std::move(*header_);
      header_.reset();
      return message;
    }
    auto chunk = chunks_.next();
    if (!chunk) return std::nullopt;
    *message.mutable_buffer() = std::move(*chunk);
    return message;
  }

 private:
  std::optional<typename Req::Header> header_;
  SfsChunks chunks_;
};

// Uploads `files` under `header` on a started UploadNewFeatureFromSfs or
// UpdateFeatureFromSfs call; the answer is the new feature's description
// or Void. The data are in memory, so only the call can fail.
Result<Response<wire::FeatureDescription>, Status> upload_sfs(
    ClientStream<wire::UploadNewFeatureFromSfsRequest, wire::FeatureDescription> stream,
    wire::UploadNewFeatureFromSfsRequest::Header header, const SfsFiles& files);
Result<Response<wire::Void>, Status> upload_sfs(
    ClientStream<wire::UpdateFeatureFromSfsRequest, wire::Void> stream,
    wire::UpdateFeatureFromSfsRequest::Header header, const SfsFiles& files);

// One downloaded geometry text with what the message that opened it said
// about it.
struct SfsGeometryText {
  std::string text;
  std::optional<std::string> lock;
  std::optional<std::string> subfeature_kind;
  std::vector<wire::FeatureAttributeValue> feature_attribute_values;
  std::optional<wire::AttachedImageMetadata> image_metadata;
};

struct SfsDownload {
  std::vector<SfsGeometryText> geometries;
  std::vector<std::string> properties;
  std::vector<std::string> images;
};

// A download this client gave up on because a chunk broke the rules of
// the transfer. Kept apart from Status: no server sent it.
struct SfsDownloadRefused {
  std::string message;
};

using SfsDownloadError = std::variant<Status, SfsDownloadRefused>;

// Puts the chunks of a download together, in arrival order. Each chunk is
// appended to the file of its chunk type and number; the first chunk of a
// number creates that file and any lower-numbered one still missing
// (empty), so files may interleave while the chunks of one file arrive in
// order. An absent chunk number counts as 0; a message without `buffer`
// carries no chunk and is passed over.
class SfsAssembler {
 public:
  // The refusal when the chunk cannot be placed: a chunk number of
  // kMaxSfsFilesPerChunkType or more, or a chunk type this client does
  // not know. Nothing of a refused message is kept.
  Result<Ok, SfsDownloadRefused> add(wire::DownloadFeatureAsSfsResponse message);

  const SfsDownload& files() const { return files_; }
  SfsDownload take() && { return std::move(files_); }

 private:
  SfsDownload files_;
  // Whether a chunk of each geometry number has arrived: a text created
  // empty below a higher number still takes its details from the first
  // message that carries its own number.
  std::vector<bool> geometry_opened_;
};

// Reads a DownloadFeatureAsSfs answer to its end and assembles it. A
// status that ends the stream is the outcome, whatever came before it; on
// a refusal the rest of the answer is abandoned.
Result<SfsDownload, SfsDownloadError> download_sfs(ServerStream<wire::DownloadFeatureAsSfsResponse> stream);

}  // namespace qvo::net
