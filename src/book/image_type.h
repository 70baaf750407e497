// The type of an image, read from its first bytes, for the book's cover.
#ifndef PAGEWICK_BOOK_IMAGE_TYPE_H_
#define PAGEWICK_BOOK_IMAGE_TYPE_H_

#include <string_view>

namespace pagewick {

enum class ImageType { kUnknown, kJpeg, kPng, kGif };

// JPEG (FF D8 FF), PNG (its eight-byte signature) or GIF ("GIF87a" or
// "GIF89a"); kUnknown for anything else, whatever the server called it.
ImageType ImageTypeOf(std::string_view bytes);

// "image/jpeg", "image/png", "image/gif"; "" for kUnknown.
const char* MediaTypeOf(ImageType type);

// "jpg", "png", "gif"; "" for kUnknown.
const char* FileExtensionOf(ImageType type);

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_IMAGE_TYPE_H_
