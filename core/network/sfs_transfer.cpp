#include "core/network/sfs_transfer.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "core/network/upload.h"

namespace qvo::net {
namespace {

struct SfsList {
  std::vector<std::optional<std::string>> SfsFiles::*entries;
  wire::ChunkType chunk_type;
};

// The order in which the lists travel.
constexpr std::array<SfsList, 3> kSfsLists = {{
    {&SfsFiles::geometries, wire::GeometryChunk},
    {&SfsFiles::properties, wire::PropertyChunk},
    {&SfsFiles::images, wire::ImageData},
}};

// In-memory data cannot fail to be produced.
struct CannotFail {};

template <class Req, class Resp>
Result<Response<Resp>, Status> upload_from_memory(ClientStream<Req, Resp> stream, typename Req::Header header,
                                                  const SfsFiles& files) {
  SfsUploadMessages<Req> messages(std::move(header), files);
  auto answer = send_upload(std::move(stream),
                            [&]() -> Result<std::optional<Req>, CannotFail> { return messages.next(); });
  if (!answer) return unexpected(std::get<Status>(std::move(answer).error()));
  return std::move(*answer);
}

// The file `number` of `files`, creating it and any missing lower-numbered
// one empty. `number` is below kMaxSfsFilesPerChunkType.
template <class File>
File& file_at(std::vector<File>& files, std::size_t number) {
  if (files.size() <= number) files.resize(number + 1);
  return files[number];
}

}  // namespace

std::optional<wire::Buffer> SfsChunks::next() {
  while (list_ < static_cast<int>(kSfsLists.size())) {
    const SfsList& list = kSfsLists[static_cast<std::size_t>(list_)];
    const auto& entries = (*files_).*list.entries;
    if (entry_ >= entries.size()) {
      ++list_;
      entry_ = 0;
      offset_ = 0;
      continue;
    }
    const auto& entry = entries[entry_];
    if (!entry || offset_ >= entry->size()) {
      ++entry_;
      offset_ = 0;
      continue;
    }
    const std::size_t length = std::min(kSfsChunkBytes, entry->size() - offset_);
    wire::Buffer chunk;
    chunk.set_buffer(entry->data() + offset_, length);
    chunk.set_chunk_type(list.chunk_type);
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

Result<Ok, SfsDownloadRefused> SfsAssembler::add(wire::DownloadFeatureAsSfsResponse message) {
  if (!message.has_buffer()) return Ok{};
  wire::Buffer& chunk = *message.mutable_buffer();
  const int chunk_type = chunk.chunk_type();
  if (!wire::ChunkType_IsValid(chunk_type)) {
    return unexpected(SfsDownloadRefused{fmt::format("SFS download: unknown chunk type {}", chunk_type)});
  }
  const std::uint64_t number = chunk.has_chunk_id() ? chunk.chunk_id() : 0;
  if (number >= kMaxSfsFilesPerChunkType) {
    return unexpected(SfsDownloadRefused{
        fmt::format("SFS download: chunk number {} of chunk type {} is beyond the limit of {} files per chunk type",
                    number, wire::ChunkType_Name(chunk.chunk_type()), kMaxSfsFilesPerChunkType)});
  }
  const auto index = static_cast<std::size_t>(number);

  switch (chunk.chunk_type()) {
    case wire::GeometryChunk: {
      SfsGeometryText& text = file_at(files_.geometries, index);
      if (geometry_opened_.size() <= index) geometry_opened_.resize(index + 1, false);
      if (!geometry_opened_[index]) {
        geometry_opened_[index] = true;
        if (message.has_lock()) text.lock = std::move(*message.mutable_lock());
        if (message.has_subfeature_kind()) text.subfeature_kind = std::move(*message.mutable_subfeature_kind());
        for (auto& value : *message.mutable_feature_attribute_values()) {
          text.feature_attribute_values.push_back(std::move(value));
        }
        if (message.has_image_metadata()) text.image_metadata = std::move(*message.mutable_image_metadata());
      }
      text.text += chunk.buffer();
      break;
    }
    case wire::PropertyChunk:
      file_at(files_.properties, index) += chunk.buffer();
      break;
    case wire::ImageData:
      file_at(files_.images, index) += chunk.buffer();
      break;
    default:
      break;  // refused above
  }
  return Ok{};
}

Result<SfsDownload, SfsDownloadError> download_sfs(ServerStream<wire::DownloadFeatureAsSfsResponse> stream) {
  SfsAssembler assembler;
  for (;;) {
    auto item = stream.next();
    if (!item) return unexpected(SfsDownloadError(std::move(item).error()));
    if (!item->has_value()) return std::move(assembler).take();
    auto added = assembler.add(std::move(**item));
    if (!added) return unexpected(SfsDownloadError(std::move(added).error()));
  }
}

}  // namespace qvo::net
