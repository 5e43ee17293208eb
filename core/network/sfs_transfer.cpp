#include "core/network/sfs_transfer.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/network/upload.h"

namespace qvo::net {
namespace {

// The order in which the lists travel.
constexpr std::array<wire::ChunkType, 3> kSfsListTypes = {wire::GeometryChunk, wire::PropertyChunk, wire::ImageData};

// In-memory data cannot fail to be produced.
struct CannotFail {};

template <class Req, class Resp>
Result<Response<Resp>, Status> upload_from_memory(ClientStream<Req, Resp> stream, typename Req::Header header,
                                                  const SfsFiles& files) {
  SfsUploadMessages<Req> messages(std::move(header), files);
  auto answer =
      send_upload(std::move(stream), [&]() -> Result<std::optional<Req>, CannotFail> { return messages.next(); });
  if (!answer) return unexpected(std::get<Status>(std::move(answer).error()));
  return std::move(*answer);
}

// The file `number` of `files`, creating it and any missing lower-numbered
// one empty. `number` is below kMaxSfsFilesPerChunkType.
SfsBytes& file_at(std::vector<SfsBytes>& files, std::size_t number) {
  if (files.size() <= number) files.resize(number + 1);
  return files[number];
}

void append(SfsBytes& to, const std::string& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

}  // namespace

const SfsBytes* SfsChunks::current_file() const {
  if (list_ == 0) return &files_->geometries[entry_];
  const auto& entry = list_ == 1 ? files_->properties[entry_] : files_->images[entry_];
  return entry ? &*entry : nullptr;
}

std::optional<wire::Buffer> SfsChunks::next() {
  while (list_ < static_cast<int>(kSfsListTypes.size())) {
    const std::size_t entries = list_ == 0   ? files_->geometries.size()
                                : list_ == 1 ? files_->properties.size()
                                             : files_->images.size();
    if (entry_ >= entries) {
      ++list_;
      entry_ = 0;
      offset_ = 0;
      continue;
    }
    const SfsBytes* file = current_file();
    if (file == nullptr || offset_ >= file->size()) {
      ++entry_;
      offset_ = 0;
      continue;
    }
    const std::size_t length = std::min(kSfsChunkBytes, file->size() - offset_);
    wire::Buffer chunk;
    chunk.set_buffer(reinterpret_cast<const char*>(file->data()) + offset_, length);
    chunk.set_chunk_type(kSfsListTypes[static_cast<std::size_t>(list_)]);
    chunk.set_chunk_id(entry_);
    offset_ += length;
    return chunk;
  }
  return std::nullopt;
}

Result<Response<wire::FeatureDescription>, Status> upload_sfs(
    ClientStream<wire::UploadNewFeatureFromSfsRequest, wire::FeatureDescription> stream,
    wire::UploadNewFeatureFromSfsRequest::Header header, const SfsFiles& files) {
  return upload_from_memory(std::move(stream), std::move(header), files);
}

Result<Response<wire::Void>, Status> upload_sfs(ClientStream<wire::UpdateFeatureFromSfsRequest, wire::Void> stream,
                                                wire::UpdateFeatureFromSfsRequest::Header header,
                                                const SfsFiles& files) {
  return upload_from_memory(std::move(stream), std::move(header), files);
}

Result<SfsPlaced, SfsDownloadRefused> SfsAssembler::add(wire::DownloadFeatureAsSfsResponse& message) {
  if (message.has_buffer()) {
    const wire::Buffer& chunk = message.buffer();
    const std::uint64_t number = chunk.has_chunk_id() ? chunk.chunk_id() : 0;
    if (number >= kMaxSfsFilesPerChunkType) {
      return unexpected(SfsDownloadRefused{"SFS download: chunk number " + std::to_string(number) +
                                           " is beyond the limit of " + std::to_string(kMaxSfsFilesPerChunkType) +
                                           " parts"});
    }
  }
  if (message.has_lock()) files_.lock = std::move(*message.mutable_lock());
  if (!message.has_buffer()) return SfsPlaced::Nothing;

  const wire::Buffer& chunk = message.buffer();
  const auto index = static_cast<std::size_t>(chunk.has_chunk_id() ? chunk.chunk_id() : 0);
  switch (chunk.chunk_type()) {
    case wire::PropertyChunk:
      append(file_at(files_.properties, index), chunk.buffer());
      return SfsPlaced::Chunk;
    case wire::ImageData:
      append(file_at(files_.images, index), chunk.buffer());
      return SfsPlaced::Chunk;
    default:  // geometry, also for a chunk type this client does not know
      break;
  }
  const bool opens = index >= files_.geometries.size();
  append(file_at(files_.geometries, index), chunk.buffer());
  return opens ? SfsPlaced::NewGeometryPart : SfsPlaced::Chunk;
}

Result<SfsDownload, SfsDownloadError> download_sfs(ServerStream<wire::DownloadFeatureAsSfsResponse> stream,
                                                   const SfsPartOpened& part_opened) {
  SfsAssembler assembler;
  for (;;) {
    auto item = stream.next();
    if (!item) return unexpected(SfsDownloadError(std::move(item).error()));
    if (!item->has_value()) return std::move(assembler).take();
    auto placed = assembler.add(**item);
    if (!placed) return unexpected(SfsDownloadError(std::move(placed).error()));
    if (*placed == SfsPlaced::NewGeometryPart && part_opened) part_opened(**item);
  }
}

}  // namespace qvo::net
