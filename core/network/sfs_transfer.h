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
#include <functional>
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

using SfsBytes = std::vector<std::uint8_t>;

// Largest chunk of one file in an upload.
inline constexpr std::size_t kSfsChunkBytes = 1'000'000;

// Most files of one chunk type that a download may number (0 to 65,535).
// A chunk number makes the client create every lower-numbered file, so the
// server's number alone must not decide how much is allocated. A feature's
// subfeatures stay far below this; the empty geometry texts it permits
// take about 13 MB at most.
inline constexpr std::uint64_t kMaxSfsFilesPerChunkType = 65'536;

// The data of an SFS upload, in the shape the upload records hold it. An
// empty geometry text, an absent or empty property or image file send
// nothing, but keep their position, so the chunk numbers after them do not
// shift.
struct SfsFiles {
  std::vector<SfsBytes> geometries;                 // GeometryChunk
  std::vector<std::optional<SfsBytes>> properties;  // PropertyChunk
  std::vector<std::optional<SfsBytes>> images;      // ImageData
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
  // The file at entry_ of list_, or nullptr where the entry is absent.
  const SfsBytes* current_file() const;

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
  SfsUploadMessages(typename Req::Header header, const SfsFiles& files) : header_(std::move(header)), chunks_(files) {}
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
Result<Response<wire::Void>, Status> upload_sfs(ClientStream<wire::UpdateFeatureFromSfsRequest, wire::Void> stream,
                                                wire::UpdateFeatureFromSfsRequest::Header header,
                                                const SfsFiles& files);

// The files of a download, numbered as the chunks numbered them, and the
// last lock any message carried.
struct SfsDownload {
  std::vector<SfsBytes> geometries;
  std::vector<SfsBytes> properties;
  std::vector<SfsBytes> images;
  std::optional<std::string> lock;
};

// A download this client gave up on because a chunk broke the rules of
// the transfer. Kept apart from Status: no server sent it.
struct SfsDownloadRefused {
  std::string message;
};

using SfsDownloadError = std::variant<Status, SfsDownloadRefused>;

// What placing one message did.
enum class SfsPlaced : std::uint8_t {
  Nothing,         // no chunk in the message
  Chunk,           // appended to a file
  NewGeometryPart  // appended to a geometry text this message opened
};

// Puts the chunks of a download together, in arrival order. A message's
// lock replaces the one before it, chunk or not. Each chunk is appended to
// the file of its chunk type and number; the first chunk of a number past
// the end of its list creates that file and any lower-numbered one still
// missing (empty), so files may interleave while the chunks of one file
// arrive in order. An absent chunk number counts as 0; a message without
// `buffer` carries no chunk. A chunk type this client does not know is
// read as geometry.
class SfsAssembler {
 public:
  // The refusal when the chunk number is kMaxSfsFilesPerChunkType or more;
  // nothing of a refused message is kept. A geometry part is opened by the
  // chunk that extends the geometry list: the message then still holds its
  // details (sub-feature kind, attribute values, image metadata) for the
  // caller.
  Result<SfsPlaced, SfsDownloadRefused> add(wire::DownloadFeatureAsSfsResponse& message);

  const SfsDownload& files() const { return files_; }
  SfsDownload take() && { return std::move(files_); }

 private:
  SfsDownload files_;
};

// Reads a DownloadFeatureAsSfs answer to its end and assembles it, handing
// each message that opens a geometry part to `part_opened` as it arrives.
// A status that ends the stream is the outcome, whatever came before it;
// on a refusal the rest of the answer is abandoned.
using SfsPartOpened = std::function<void(wire::DownloadFeatureAsSfsResponse&)>;
Result<SfsDownload, SfsDownloadError> download_sfs(ServerStream<wire::DownloadFeatureAsSfsResponse> stream,
                                                   const SfsPartOpened& part_opened = {});

}  // namespace qvo::net
