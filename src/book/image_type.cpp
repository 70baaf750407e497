/*
 * Matches leading signature bytes to a type and maps that type to fixed strings.
 */
#include "book/image_type.h"

namespace pagewick {

ImageType ImageTypeOf(std::string_view bytes) {
  // substr() clamps to the length, so input shorter than a signature cannot match it.
  if (bytes.substr(0, 3) == "\xFF\xD8\xFF") return ImageType::kJpeg;
  if (bytes.substr(0, 8) == "\x89PNG\r\n\x1A\n") return ImageType::kPng;
  if (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a") return ImageType::kGif;
  return ImageType::kUnknown;
}

const char* MediaTypeOf(ImageType type) {
  switch (type) {
    case ImageType::kJpeg: return "image/jpeg";
    case ImageType::kPng: return "image/png";
    case ImageType::kGif: return "image/gif";
    case ImageType::kUnknown: break;
  }
  return "";
}

const char* FileExtensionOf(ImageType type) {
  switch (type) {
    case ImageType::kJpeg: return "jpg";
    case ImageType::kPng: return "png";
    case ImageType::kGif: return "gif";
    case ImageType::kUnknown: break;
  }
  // EpubWriter::Finish() appends this to a string even without a cover, so it must not be null.
  return "";
}

}  // namespace pagewick
